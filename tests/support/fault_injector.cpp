#include "tests/support/fault_injector.h"

#include <cerrno>
#include <csignal>

#include <sys/mman.h>

namespace tvx::testing {
namespace {

FaultInjector* g_active = nullptr;
SystemCalls g_base;  // the table the injector wraps, put back when it goes

const SystemCalls& Real() { return g_base; }

template <typename R>
R FailedResult() {
  if constexpr (std::is_pointer_v<R>) {
    return nullptr;
  } else {
    return -1;
  }
}

// The wrapper of one call: the real call, unless this is the one to fault.
template <Op op, auto member>
struct Wrap;

template <Op op, typename R, typename... A, R (*SystemCalls::*member)(A...)>
struct Wrap<op, member> {
  static R Call(A... args) {
    if (FaultInjector::Hit(op)) {
      errno = FaultInjector::fault().err;
      return FailedResult<R>();
    }
    return (Real().*member)(args...);
  }
};

// Reads and writes may also move fewer bytes than asked.
template <Op op, typename Buffer, ssize_t (*SystemCalls::*member)(int, Buffer, size_t)>
ssize_t Transfer(int fd, Buffer buffer, size_t count) {
  if (FaultInjector::Hit(op)) {
    if (FaultInjector::fault().err != 0) {
      errno = FaultInjector::fault().err;
      return -1;
    }
    count = count > 1 ? count / 2 : count;
  }
  return (Real().*member)(fd, buffer, count);
}

// A failed close still releases the descriptor (or the folder), as on Linux.
template <Op op, typename Handle, int (*SystemCalls::*member)(Handle)>
int Close(Handle handle) {
  if (FaultInjector::Hit(op)) {
    (Real().*member)(handle);
    errno = FaultInjector::fault().err;
    return -1;
  }
  return (Real().*member)(handle);
}

// A failed readdir returns null with errno set; the end of the folder
// returns null with errno unchanged.
dirent* Readdir(DIR* dir) {
  if (FaultInjector::Hit(Op::kReaddir)) {
    errno = FaultInjector::fault().err;
    return nullptr;
  }
  return Real().readdir(dir);
}

// A failed mmap returns MAP_FAILED, not null.
void* Mmap(void* address, size_t length, int protection, int flags, int fd, off_t offset) {
  if (FaultInjector::Hit(Op::kMmap)) {
    errno = FaultInjector::fault().err;
    return MAP_FAILED;
  }
  return Real().mmap(address, length, protection, flags, fd, offset);
}

const SystemCalls kFaulty = {
    .open = Wrap<Op::kOpen, &SystemCalls::open>::Call,
    .read = Transfer<Op::kRead, void*, &SystemCalls::read>,
    .write = Transfer<Op::kWrite, const void*, &SystemCalls::write>,
    .lseek = Wrap<Op::kLseek, &SystemCalls::lseek>::Call,
    .fsync = Wrap<Op::kFsync, &SystemCalls::fsync>::Call,
    .close = Close<Op::kClose, int, &SystemCalls::close>,
    .fstat = Wrap<Op::kFstat, &SystemCalls::fstat>::Call,
    .stat = Wrap<Op::kStat, &SystemCalls::stat>::Call,
    .lstat = Wrap<Op::kLstat, &SystemCalls::lstat>::Call,
    .readlink = Wrap<Op::kReadlink, &SystemCalls::readlink>::Call,
    .faccessat = Wrap<Op::kFaccessat, &SystemCalls::faccessat>::Call,
    .fchmod = Wrap<Op::kFchmod, &SystemCalls::fchmod>::Call,
    .fchown = Wrap<Op::kFchown, &SystemCalls::fchown>::Call,
    .ftruncate = Wrap<Op::kFtruncate, &SystemCalls::ftruncate>::Call,
    .flock = Wrap<Op::kFlock, &SystemCalls::flock>::Call,
    .rename = Wrap<Op::kRename, &SystemCalls::rename>::Call,
    .unlink = Wrap<Op::kUnlink, &SystemCalls::unlink>::Call,
    .mkostemp = Wrap<Op::kMkostemp, &SystemCalls::mkostemp>::Call,
    .opendir = Wrap<Op::kOpendir, &SystemCalls::opendir>::Call,
    .readdir = Readdir,
    .closedir = Close<Op::kClosedir, DIR*, &SystemCalls::closedir>,
    .mmap = Mmap,
    .munmap = Wrap<Op::kMunmap, &SystemCalls::munmap>::Call,
};

}  // namespace

const char* OpName(Op op) {
  static const char* const names[kOpCount] = {
      "open",   "read",    "write",   "lseek",   "fsync",    "close",  "fstat",
      "stat",   "lstat",   "readlink", "faccessat", "fchmod", "fchown", "ftruncate",
      "flock",  "rename",  "unlink",  "mkostemp", "opendir", "readdir", "closedir",
      "mmap",   "munmap"};
  return names[static_cast<int>(op)];
}

FaultInjector::FaultInjector(Fault fault, Fault second) : faults_{fault, second} {
  g_active = this;
  g_base = Sys();
  Sys() = kFaulty;
}

FaultInjector::~FaultInjector() {
  Sys() = g_base;
  g_active = nullptr;
}

bool FaultInjector::Hit(Op op) {
  if (g_active == nullptr) return false;
  FaultInjector& self = *g_active;
  const int n = ++self.counts_[static_cast<int>(op)];
  ++self.total_;
  for (const Fault& f : self.faults_) {
    if (f.nth == 0) continue;
    if (f.signal != 0) {
      if (self.total_ == f.nth) {
        self.fired_ = true;
        std::raise(f.signal);
        // With err set, the call fails as one interrupted while blocked.
        if (f.err != 0) {
          self.hit_ = &f;
          return true;
        }
      }
      continue;
    }
    if (f.op != op || (f.nth != n && f.nth >= 0)) continue;
    self.fired_ = true;
    self.hit_ = &f;
    return true;
  }
  return false;
}

const Fault& FaultInjector::fault() { return *g_active->hit_; }

}  // namespace tvx::testing
