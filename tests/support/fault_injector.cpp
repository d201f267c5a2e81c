#include "tests/support/fault_injector.h"

#include <cerrno>
#include <csignal>

namespace tvx::testing {
namespace {

FaultInjector* g_active = nullptr;

const SystemCalls& Real() { return RealSystemCalls(); }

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

// A failed close still releases the descriptor, as on Linux.
int Close(int fd) {
  if (FaultInjector::Hit(Op::kClose)) {
    Real().close(fd);
    errno = FaultInjector::fault().err;
    return -1;
  }
  return Real().close(fd);
}

const SystemCalls kFaulty = {
    .open = Wrap<Op::kOpen, &SystemCalls::open>::Call,
    .read = Transfer<Op::kRead, void*, &SystemCalls::read>,
    .write = Transfer<Op::kWrite, const void*, &SystemCalls::write>,
    .lseek = Wrap<Op::kLseek, &SystemCalls::lseek>::Call,
    .fsync = Wrap<Op::kFsync, &SystemCalls::fsync>::Call,
    .close = Close,
    .fstat = Wrap<Op::kFstat, &SystemCalls::fstat>::Call,
    .stat = Wrap<Op::kStat, &SystemCalls::stat>::Call,
    .lstat = Wrap<Op::kLstat, &SystemCalls::lstat>::Call,
    .realpath = Wrap<Op::kRealpath, &SystemCalls::realpath>::Call,
    .faccessat = Wrap<Op::kFaccessat, &SystemCalls::faccessat>::Call,
    .fchmod = Wrap<Op::kFchmod, &SystemCalls::fchmod>::Call,
    .rename = Wrap<Op::kRename, &SystemCalls::rename>::Call,
    .unlink = Wrap<Op::kUnlink, &SystemCalls::unlink>::Call,
    .mkostemp = Wrap<Op::kMkostemp, &SystemCalls::mkostemp>::Call,
};

}  // namespace

const char* OpName(Op op) {
  static const char* const names[kOpCount] = {
      "open",  "read",     "write",     "lseek",  "fsync",  "close",  "fstat",   "stat",
      "lstat", "realpath", "faccessat", "fchmod", "rename", "unlink", "mkostemp"};
  return names[static_cast<int>(op)];
}

FaultInjector::FaultInjector(Fault fault, Fault second) : faults_{fault, second} {
  g_active = this;
  Sys() = kFaulty;
}

FaultInjector::~FaultInjector() {
  Sys() = RealSystemCalls();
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
      }
      continue;
    }
    if (f.op != op || f.nth != n) continue;
    self.fired_ = true;
    self.hit_ = &f;
    return true;
  }
  return false;
}

const Fault& FaultInjector::fault() { return *g_active->hit_; }

}  // namespace tvx::testing
