#include "generator/census.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "generator/record_reader.h"
#include "runtime/accounts/access_messages.h"
#include "runtime/failure/cures.h"
#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/signals.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {
namespace {

// How the scan keeps ahead of the pages it reads. A list cached in small
// pages is mapped by the kernel a 64 KiB block at a time (blocks aligned in
// the address space), when a byte of the block is first read, and a
// prefetch into a block not yet mapped is dropped. So the scan reads one
// byte of each block, counted from the block that holds the window's first
// record, before the scan is kFaultLead from it, and asks for both lines
// it reads of a record (phone and status) kAhead records before it gets
// there: 48 records are 115 KB, which keeps each prefetch at least one
// block inside the lead.
//
// Found by measurement (bench/census_run.sh: interleaved pairs against
// bench/census_floor, 100,000 and 1,000,000 users, as written and read
// back): the lead counted from the first record rather than from its
// block left only 64 to 128 KiB mapped ahead at times, 1.22 to 1.38 times
// the floor as written; a lead of 128 to 384 KiB from the block measured
// alike (1.02 to 1.05), and 192 KiB is kept. Read back, in 2 MiB pages,
// the wait is for memory: at 1,000,000 users, 16 records ahead took 1.10
// times as long as 48, and 32 records 1.05; 48 is kept.
constexpr uintptr_t kFaultBlock = 64 << 10;
constexpr uintptr_t kFaultLead = 192 << 10;
constexpr size_t kAhead = 48;
static_assert(kAhead * kUserRecordSize + kStatusOffset + kFaultBlock <= kFaultLead);

// Counts count records from first on into census: the scan of a window.
// The counts are kept in locals while it runs, so that they stay in
// registers (a count in memory could be the by-code table's, and would be
// read again after each of its increments), and the window's counts are
// added at its end; by code only when kByCode, which leaves its test out
// of the scan otherwise.
template <bool kByCode>
void CountRecords(const uint8_t* first, size_t count, AreaPrefix area, Census& census) {
  Census tally;
  tally.by_code = kByCode ? census.by_code : nullptr;
  const uint8_t* const last = first + count * kUserRecordSize;
  // The records that have a record kAhead after them in the window.
  const uint8_t* const last_ahead = count > kAhead ? last - kAhead * kUserRecordSize : first;
  const auto end = reinterpret_cast<uintptr_t>(last);
  // The block that holds the first record is touched at that record, which
  // may come after the block's start; the rest at their starts.
  if (count > 0) (void)*static_cast<const volatile uint8_t*>(first);
  uintptr_t touch = (reinterpret_cast<uintptr_t>(first) & ~(kFaultBlock - 1)) + kFaultBlock;
  for (const uint8_t* record = first; record != last; record += kUserRecordSize) {
    const uintptr_t lead = std::min(reinterpret_cast<uintptr_t>(record) + kFaultLead, end);
    for (; touch < lead; touch += kFaultBlock) {
      (void)*reinterpret_cast<const volatile uint8_t*>(touch);
    }
    if (record < last_ahead) {
      const uint8_t* const next = record + kAhead * kUserRecordSize;
      __builtin_prefetch(next + kPhoneOffset);
      __builtin_prefetch(next + kStatusOffset);
    }
    tally.Count(record, area);
  }
  // Every user counted is local or long-distance: the total is their sum,
  // which spares the scan a count of its own.
  census.LocalCount += tally.LocalCount;
  census.DistantCount += tally.DistantCount;
  census.TotalUsers += tally.LocalCount + tally.DistantCount;
}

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
    const AreaPrefix area(area_code);
    const bool whole = ScanGuardingBusErrors([first, count, area, counted] {
      if (counted->by_code != nullptr) {
        CountRecords<true>(first, count, area, *counted);
      } else {
        CountRecords<false>(first, count, area, *counted);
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
    const AreaPrefix area(area_code);
    while (!reader.AtEnd()) census.Count(reader.Next(), area);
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
  const uint64_t first = length;
  bool changed = false;  // during the wait: the board writing it
  for (int tries = 1;; ++tries) {
    if (length % kUserRecordSize == 0) {
      Census census = CountOnce(user_list, length, area_code, windows, by_code);
      const uint64_t after = user_list.Size();
      if (after == length) return census;  // the same list from start to end
      changed = true;
      length = after;
    }
    if (tries == kListTries) break;
    const timespec pause{0, kListPauseMs * 1000 * 1000};
    RetryInterrupted([&] { return Sys().nanosleep(&pause, nullptr); });
    length = user_list.Size();
    changed = changed || length != first;
  }
  if (length % kUserRecordSize != 0 && !changed) {
    // It stood still for the whole wait: a crash mid-write, or a list of
    // another record size. Running again cannot help; keeping the whole
    // records can.
    const uint64_t whole = length - length % kUserRecordSize;
    Fail(ExitStatus::kShortRecord, user_list.name(),
         "ends in a partial record, and stood still for a second: " +
             std::to_string(length % kUserRecordSize) + " bytes past its last whole record (" +
             std::to_string(whole / kUserRecordSize) + " records of " +
             std::to_string(kUserRecordSize) + " bytes)",
         {CureText<Cure::kTruncateUserList>(std::to_string(whole), ShellWord(user_list.name()))});
  }
  Fail(ExitStatus::kShortRecord, user_list.name(),
       length % kUserRecordSize != 0
           ? "ends in a partial record, and kept changing for a second: the board may be "
             "writing it; run again"
           : "kept changing for a second while it was read: the board may be writing it; run "
             "again");
}

}  // namespace tvx
