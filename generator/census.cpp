#include "generator/census.h"

#include <sys/mman.h>

#include <algorithm>
#include <cerrno>

#include "generator/host_files.h"
#include "runtime/error_number.h"
#include "runtime/failure.h"
#include "runtime/record_reader.h"
#include "runtime/signals.h"
#include "runtime/system_calls.h"

namespace tvx {

void Census::Count(const uint8_t* record, std::string_view area_code) {
  if (UserStatus(record) <= 0) return;
  ++TotalUsers;
  // The prefix is the phone's first three characters, or the whole phone
  // when it is shorter; local when it equals the area code exactly. Compared
  // by hand: a library call per record costs more than the three bytes.
  const std::string_view phone = UserPhone(record);
  const size_t length = std::min<size_t>(phone.size(), 3);
  bool local = length == area_code.size();
  for (size_t i = 0; local && i < length; ++i) local = phone[i] == area_code[i];
  if (local) {
    ++LocalCount;
  } else {
    ++DistantCount;
  }
}

namespace {

constexpr uint64_t kPage = 4096;

// One window's records to count. Plain data only, so that a jump out of the
// scan on SIGBUS skips nothing that needs destroying (signals.h).
struct ScanJob {
  const uint8_t* first;
  size_t count;
  std::string_view area_code;
  Census* census;
};

void ScanRecords(void* context) {
  const auto* job = static_cast<const ScanJob*>(context);
  for (size_t i = 0; i < job->count; ++i) {
    job->census->Count(job->first + i * kUserRecordSize, job->area_code);
  }
}

// Counts whole records from byte offset from on, a window at a time; each
// window starts at the page that holds its first record, so a record never
// straddles a window's end. Returns where counting stopped: length, or the
// first record of a window that could not be mapped.
uint64_t CountMapped(File& list, uint64_t from, uint64_t length, std::string_view area_code,
                     Census& census) {
  while (from < length) {
    const uint64_t start = from / kPage * kPage;
    const auto span = static_cast<size_t>(std::min<uint64_t>(kCensusWindow, length - start));
    void* const window = Sys().mmap(nullptr, span, PROT_READ, MAP_PRIVATE, list.fd(),
                                    static_cast<off_t>(start));
    if (window == MAP_FAILED) return from;
    const auto skip = static_cast<size_t>(from - start);
    ScanJob job{static_cast<const uint8_t*>(window) + skip, (span - skip) / kUserRecordSize,
                area_code, &census};
    const bool whole = ScanGuardingBusErrors(ScanRecords, &job);
    if (RetryInterrupted([&] { return Sys().munmap(window, span); }) != 0) {
      FailErrno(errno, list.name().c_str());
    }
    if (!whole) Fail(100, list.name(), "cut short while it was read");
    if (job.count == 0) return from;
    from += job.count * kUserRecordSize;
  }
  return from;
}

}  // namespace

Census CountUsers(File& user_list, std::string_view area_code) {
  Census census;
  const uint64_t length = user_list.Size();
  // Empty (no record 0) or ending in a partial record.
  if (length == 0) Fail(100, user_list.name(), "empty: not even its first record is there");
  if (length % kUserRecordSize != 0) Fail(100, user_list.name(), "ends in a partial record");
  // Record 0 belongs to no user.
  const uint64_t mapped_to = CountMapped(user_list, kUserRecordSize, length, area_code, census);
  if (mapped_to < length) {
    user_list.Seek(mapped_to);
    RecordReader reader(user_list, kUserRecordSize, mapped_to);
    while (!reader.AtEnd()) census.Count(reader.Next(), area_code);
  }
  return census;
}

}  // namespace tvx
