#pragma once
// The names in a folder, read with getdents64 through the call table into
// a fixed buffer: one call for each buffer of entries (and a last, empty
// one), where opendir's stream adds an fstat, two fcntl and a heap buffer.
#include <cstddef>
#include <string_view>

namespace tvx {

class FolderListing {
 public:
  // fd is a folder opened for reading (not O_PATH); not owned.
  explicit FolderListing(int fd) : fd_(fd) {}
  // The next name, "." and ".." among them; false at the end or on a
  // failure, which error() then gives (0 at the end). An interrupted read
  // is made again, or ends the run on a break (RetryInterrupted).
  bool Next(std::string_view& name);
  int error() const { return error_; }

 private:
  int fd_;
  alignas(8) char buffer_[8192];
  size_t used_ = 0;
  size_t at_ = 0;
  int error_ = 0;
};

}  // namespace tvx
