#pragma once
// An open file descriptor with the transfer rules of both programs: EINTR is
// retried, short transfers are continued, and every failure is raised with
// its failure number at the caller's site.
#include <cstddef>
#include <cstdint>
#include <source_location>
#include <string>

namespace tvx {

class File {
 public:
  File() = default;
  File(int fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes quietly if still open

  // Opens an existing file for reading and writing. A file none of whose
  // write permission bits is set counts as read-only and does not open,
  // whoever runs the program. Returns the errno on failure, 0 on success.
  static int TryOpenReadWrite(const std::string& path, File& out);
  static File OpenReadOnly(const std::string& path,
                           std::source_location where = std::source_location::current());

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

  // Reads until count bytes are in or the end of the file; returns how many.
  size_t ReadUpTo(void* buffer, size_t count,
                  std::source_location where = std::source_location::current());
  // Writes all count bytes; a write that stores nothing is a full disk.
  void WriteAll(const void* buffer, size_t count,
                std::source_location where = std::source_location::current());
  void Seek(uint64_t offset, std::source_location where = std::source_location::current());
  uint64_t Size(std::source_location where = std::source_location::current());
  void Sync(std::source_location where = std::source_location::current());
  void Close(std::source_location where = std::source_location::current());

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace tvx
