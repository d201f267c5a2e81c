// Tells how a file sits in the page cache: how much of it is resident
// (mincore), and how much of it a read-only mapping advised for huge pages
// maps by PMD, in 2 MiB pieces (FilePmdMapped), which only large folios
// allow. Reads nothing that is not already cached.
//
//   page_state FILE
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: page_state FILE\n", stderr);
    return 2;
  }
  const int fd = open(argv[1], O_RDONLY);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_size == 0) {
    std::perror(argv[1]);
    return 1;
  }
  const auto size = static_cast<size_t>(st.st_size);
  // Aligned on 2 MiB, so that a PMD can map the file's first piece.
  const size_t huge = 2 << 20;
  void* area = mmap(nullptr, size + huge, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  auto* aligned =
      reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(area) + huge - 1) & ~(huge - 1));
  void* map = mmap(aligned, size, PROT_READ, MAP_PRIVATE | MAP_FIXED, fd, 0);
  if (map == MAP_FAILED) {
    std::perror("mmap");
    return 1;
  }
  madvise(map, size, MADV_HUGEPAGE);
  const long page = sysconf(_SC_PAGESIZE);
  std::vector<unsigned char> resident((size + page - 1) / page);
  mincore(map, size, resident.data());
  size_t in_cache = 0;
  for (const unsigned char r : resident) in_cache += r & 1;
  // Touch the resident pages only, so nothing is read in.
  volatile uint8_t sink = 0;
  for (size_t i = 0; i < resident.size(); ++i) {
    if (resident[i] & 1) sink = sink + static_cast<const uint8_t*>(map)[i * page];
  }
  long pmd_kib = 0;
  std::ifstream smaps("/proc/self/smaps_rollup");
  for (std::string line; std::getline(smaps, line);) {
    if (line.rfind("FilePmdMapped:", 0) == 0) pmd_kib = std::stol(line.substr(14));
  }
  std::printf("resident %zu of %zu KiB, mapped by PMD %ld KiB\n",
              in_cache * static_cast<size_t>(page) / 1024, size / 1024, pmd_kib);
  return 0;
}
