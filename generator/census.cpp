#include "generator/census.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>

#include "runtime/dos/record_reader.h"
#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/signals.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {
namespace {

// How many records ahead the scan asks for the two cache lines it reads:
// records are 2,389 bytes apart, too far for the processor to guess.
constexpr size_t kAhead = 16;

// A list cached in small pages is mapped by the kernel 64 KiB at a time,
// when a block is first touched, and a prefetch into a block not yet mapped
// is dropped. So the scan reads one byte of each block 128 KiB before it
// gets there: the prefetches, 38 KB ahead, then fall on mapped pages.
constexpr size_t kFaultBlock = 64 << 10;
constexpr size_t kFaultAhead = 2 * kFaultBlock;

// Counts whole records from byte offset from on, a window at a time. Each
// window starts at the alignment boundary at or before its first record,
// whose bytes before from are skipped, and ends after its last whole
// record, so a record never straddles a window's end. Returns where
// counting stopped: length, or the first record of a window that could
// not be mapped.
uint64_t CountMapped(File& list, uint64_t from, uint64_t length, std::string_view area_code,
                     CensusWindows windows, Census& census) {
  while (from < length) {
    const uint64_t start = from / windows.alignment * windows.alignment;
    const auto span = static_cast<size_t>(std::min<uint64_t>(windows.size, length - start));
    void* const window =
        Sys().mmap(nullptr, span, PROT_READ, MAP_PRIVATE, list.fd(), static_cast<off_t>(start));
    if (window == MAP_FAILED) return from;
    // Advice only: a kernel that takes none reads the list as before.
    if (span >= windows.advised_from) {
      Sys().madvise(window, span, MADV_SEQUENTIAL);
      Sys().madvise(window, span, MADV_HUGEPAGE);
    }
    const auto skip = static_cast<size_t>(from - start);
    const size_t count = (span - skip) / kUserRecordSize;
    // Plain pointers and counters only: a jump out on SIGBUS skips the
    // frames of the scan (signals.h).
    const uint8_t* const first = static_cast<const uint8_t*>(window) + skip;
    Census* const counted = &census;
    const bool whole = ScanGuardingBusErrors([first, count, area_code, counted] {
      const size_t bytes = count * kUserRecordSize;
      size_t touched = 0;  // offset of the next byte to touch
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* const record = first + i * kUserRecordSize;
        if (touched < bytes && touched < i * kUserRecordSize + kFaultAhead) {
          (void)*static_cast<const volatile uint8_t*>(first + touched);
          touched += kFaultBlock;
        }
        if (i + kAhead < count) {
          const uint8_t* const next = record + kAhead * kUserRecordSize;
          __builtin_prefetch(next + kPhoneOffset);
          __builtin_prefetch(next + kStatusOffset);
        }
        counted->Count(record, area_code);
      }
    });
    if (RetryInterrupted([&] { return Sys().munmap(window, span); }) != 0) {
      FailErrno(errno, list.name().c_str());
    }
    if (!whole) Fail(ExitStatus::kShortRecord, list.name(), "cut short while it was read");
    if (count == 0) return from;
    from += count * kUserRecordSize;
  }
  return from;
}

}  // namespace

// One census of the first length bytes of the list.
Census CountOnce(File& user_list, uint64_t length, std::string_view area_code,
                 CensusWindows windows, AreaCodeCounts* by_code) {
  Census census;
  census.by_code = by_code;
  if (by_code != nullptr) *by_code = AreaCodeCounts();
  // Record 0 belongs to no user.
  const uint64_t mapped_to =
      CountMapped(user_list, kUserRecordSize, length, area_code, windows, census);
  if (mapped_to < length) {
    user_list.Seek(mapped_to);
    RecordReader reader(user_list, kUserRecordSize, mapped_to);
    while (!reader.AtEnd()) census.Count(reader.Next(), area_code);
  }
  return census;
}

Census CountUsers(File& user_list, std::string_view area_code, CensusWindows windows,
                  AreaCodeCounts* by_code) {
  // The first look is the open's own (no fstat more); every later look,
  // the one after the census among them, asks again.
  uint64_t length = user_list.size_at_open().value_or(0);
  if (!user_list.size_at_open()) length = user_list.Size();
  // Empty: no record 0, nothing to wait for.
  if (length == 0)
    Fail(ExitStatus::kShortRecord, user_list.name(), "empty: not even its first record is there");
  for (int tries = 1;; ++tries) {
    if (length % kUserRecordSize == 0) {
      Census census = CountOnce(user_list, length, area_code, windows, by_code);
      const uint64_t after = user_list.Size();
      if (after == length) return census;  // the same list from start to end
      length = after;
    }
    if (tries == kListTries) break;
    const timespec pause{0, kListPauseMs * 1000 * 1000};
    RetryInterrupted([&] { return Sys().nanosleep(&pause, nullptr); });
    length = user_list.Size();
  }
  Fail(ExitStatus::kShortRecord, user_list.name(),
       length % kUserRecordSize != 0
           ? "ends in a partial record, and kept changing for a second: the board may be "
             "writing it; run again"
           : "kept changing for a second while it was read: the board may be writing it; run "
             "again");
}

}  // namespace tvx
