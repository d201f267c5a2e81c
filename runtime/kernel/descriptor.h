#pragma once
// A file descriptor that is closed when it goes, through the call table;
// or one borrowed from its owner (AT_FDCWD, a folder a walk started from),
// which is never closed.
#include <fcntl.h>

#include <utility>

namespace tvx {

class Descriptor {
 public:
  Descriptor() = default;
  explicit Descriptor(int fd) : fd_(fd) {}
  static Descriptor Borrowed(int fd) {
    Descriptor d(fd);
    d.owned_ = false;
    return d;
  }
  Descriptor(Descriptor&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), owned_(std::exchange(other.owned_, true)) {}
  Descriptor& operator=(Descriptor&& other) noexcept {
    if (this != &other) {
      Reset();
      fd_ = std::exchange(other.fd_, -1);
      owned_ = std::exchange(other.owned_, true);
    }
    return *this;
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() { Reset(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0 || fd_ == AT_FDCWD; }
  void Reset();
  // Gives the descriptor up to the caller, who closes it.
  int Release() { return std::exchange(fd_, -1); }

 private:
  int fd_ = -1;
  bool owned_ = true;
};

}  // namespace tvx
