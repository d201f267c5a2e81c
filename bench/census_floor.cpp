// The floor a whole run of tvx is measured against (bench/census_run.sh):
// the least a single-threaded scan can do that reads what the census reads,
// then the same durable write. USER.LST is mapped in the census's windows
// (16 MiB, starting on 2 MiB boundaries, advised alike), and of each record
// the two cache lines the census reads (the phone's, the status's) are
// read, one byte of each, into registers and no further: of the scans
// tried, the fastest read back (summing the bytes took 1.13 to 1.20 times
// as long, counting them as the census does 1.05 to 1.13 times). Ahead of
// the scan, one byte of each 64 KiB block is read LEAD KiB before the scan
// gets there, so that the kernel maps the block, and both lines are
// prefetched AHEAD records before they are read; 192 and 48 measured best
// here too.
// Then the template replaces the screen durably, and, with a fourth file,
// a line of figures replaces that one too (TVX_JSON's second write).
//
//   census_floor [--lead KIB] [--ahead RECORDS] USER.LST TEMPLATE SCREEN [JSON]
//
// Linked statically: it loads nothing and looks up nothing.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/durable_replace.h"
#include "generator/census.h"

namespace {

// The record and the windows as the census has them; only the block, which
// is the kernel's, is the floor's own.
constexpr size_t kRecord = tvx::kUserRecordSize;
constexpr size_t kPhone = tvx::kPhoneOffset;
constexpr size_t kStatus = tvx::kStatusOffset;
constexpr size_t kWindow = tvx::CensusWindows{}.size;
constexpr size_t kAlignment = tvx::CensusWindows{}.alignment;
constexpr uintptr_t kBlock = 64 << 10;

struct Scan {
  size_t lead = 192 << 10;
  size_t ahead = 48;
};

// Reads the census's two lines of count records from first on.
void ReadRecords(const uint8_t* first, size_t count, Scan scan) {
  const uintptr_t begin = reinterpret_cast<uintptr_t>(first);
  const uintptr_t end = begin + count * kRecord;
  uintptr_t touch = begin & ~(kBlock - 1);  // the block that holds the first record
  for (size_t i = 0; i < count; ++i) {
    const uint8_t* const record = first + i * kRecord;
    while (touch < end && touch < reinterpret_cast<uintptr_t>(record) + scan.lead) {
      (void)*reinterpret_cast<const volatile uint8_t*>(std::max(touch, begin));
      touch += kBlock;
    }
    if (i + scan.ahead < count) {
      __builtin_prefetch(record + scan.ahead * kRecord + kPhone);
      __builtin_prefetch(record + scan.ahead * kRecord + kStatus);
    }
    // Loaded, and used by nothing: the compiler must read them all the same.
    asm volatile("" ::"r"(record[kPhone]), "r"(record[kStatus]));
  }
}

bool ReadList(const char* path, Scan scan, uint64_t& records) {
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return false;
  const auto length = static_cast<uint64_t>(st.st_size);
  uint64_t from = kRecord;  // record 0 belongs to no user
  while (from + kRecord <= length) {
    const uint64_t start = from / kAlignment * kAlignment;
    const auto span = static_cast<size_t>(std::min<uint64_t>(kWindow, length - start));
    void* const window = mmap(nullptr, span, PROT_READ, MAP_PRIVATE, fd, static_cast<off_t>(start));
    if (window == MAP_FAILED) return false;
    if (span >= kAlignment) {
      madvise(window, span, MADV_SEQUENTIAL);
      madvise(window, span, MADV_HUGEPAGE);
    }
    const auto skip = static_cast<size_t>(from - start);
    const size_t count = (span - skip) / kRecord;
    ReadRecords(static_cast<const uint8_t*>(window) + skip, count, scan);
    records += count;
    munmap(window, span);
    from += count * kRecord;
  }
  close(fd);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Scan scan;
  int i = 1;
  for (; i + 1 < argc && std::strncmp(argv[i], "--", 2) == 0; i += 2) {
    const auto value = static_cast<size_t>(std::strtoul(argv[i + 1], nullptr, 10));
    if (std::strcmp(argv[i], "--lead") == 0) {
      scan.lead = value << 10;
    } else if (std::strcmp(argv[i], "--ahead") == 0) {
      scan.ahead = value;
    } else {
      return 2;
    }
  }
  if (argc - i != 3 && argc - i != 4) {
    std::fputs(
        "usage: census_floor [--lead KIB] [--ahead RECORDS] USER.LST TEMPLATE SCREEN [JSON]\n",
        stderr);
    return 2;
  }
  uint64_t records = 0;
  if (!ReadList(argv[i], scan, records)) {
    std::perror(argv[i]);
    return 1;
  }
  char buffer[65536];
  const int in = open(argv[i + 1], O_RDONLY | O_CLOEXEC);
  const ssize_t n = in < 0 ? -1 : read(in, buffer, sizeof buffer);
  if (n < 0 || !DurableReplace(argv[i + 2], buffer, static_cast<size_t>(n))) return 1;
  if (argc - i == 4) {
    char figures[64];
    const int size = std::snprintf(figures, sizeof figures, "{\"records\": %llu}\n",
                                   static_cast<unsigned long long>(records));
    if (!DurableReplace(argv[i + 3], figures, static_cast<size_t>(size))) return 1;
  }
  std::printf("%llu\n", static_cast<unsigned long long>(records));
  return 0;
}
