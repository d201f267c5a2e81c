#include "tests/support/fault_injector.h"

#include <cerrno>
#include <functional>

namespace tvx::testing {
namespace {

FaultInjector* g_active = nullptr;
std::array<int, kOpCount>* g_counts = nullptr;
bool* g_fired = nullptr;

const SystemCalls& Real() { return RealSystemCalls(); }

// A faulted call: -1 with errno, or for short transfers the real call on
// fewer bytes.
template <typename Call>
auto Faulted(Op op, Call real) -> decltype(real()) {
  if (FaultInjector::Hit(op)) {
    errno = FaultInjector::fault().err;
    return -1;
  }
  return real();
}

ssize_t ShortOr(Op op, size_t count, const std::function<ssize_t(size_t)>& real) {
  if (FaultInjector::Hit(op)) {
    if (FaultInjector::fault().err != 0) {
      errno = FaultInjector::fault().err;
      return -1;
    }
    return real(count > 1 ? count / 2 : count);  // fewer bytes, no error
  }
  return real(count);
}

const SystemCalls kFaulty = {
    [](const char* p, int f, mode_t m) { return Faulted(Op::kOpen, [&] { return Real().open(p, f, m); }); },
    [](int fd, void* b, size_t n) {
      return ShortOr(Op::kRead, n, [&](size_t k) { return Real().read(fd, b, k); });
    },
    [](int fd, const void* b, size_t n) {
      return ShortOr(Op::kWrite, n, [&](size_t k) { return Real().write(fd, b, k); });
    },
    [](int fd, off_t o, int w) { return Faulted(Op::kLseek, [&] { return Real().lseek(fd, o, w); }); },
    [](int fd) { return Faulted(Op::kFsync, [&] { return Real().fsync(fd); }); },
    [](int fd) {
      // A failed close still releases the descriptor, as on Linux.
      if (FaultInjector::Hit(Op::kClose)) {
        Real().close(fd);
        errno = FaultInjector::fault().err;
        return -1;
      }
      return Real().close(fd);
    },
    [](int fd, struct stat* st) { return Faulted(Op::kFstat, [&] { return Real().fstat(fd, st); }); },
    [](const char* p, struct stat* st) { return Faulted(Op::kStat, [&] { return Real().stat(p, st); }); },
    [](int fd, mode_t m) { return Faulted(Op::kFchmod, [&] { return Real().fchmod(fd, m); }); },
    [](const char* a, const char* b) { return Faulted(Op::kRename, [&] { return Real().rename(a, b); }); },
    [](const char* p) { return Real().unlink(p); },
};

}  // namespace

const char* OpName(Op op) {
  static const char* const names[] = {"open", "read",  "write", "lseek",  "fsync",
                                      "close", "fstat", "stat", "fchmod", "rename"};
  return names[static_cast<int>(op)];
}

FaultInjector::FaultInjector(Fault fault) : fault_(fault) {
  g_active = this;
  g_counts = &counts_;
  g_fired = &fired_;
  Sys() = kFaulty;
}

FaultInjector::~FaultInjector() {
  Sys() = RealSystemCalls();
  g_active = nullptr;
}

bool FaultInjector::Hit(Op op) {
  if (g_active == nullptr) return false;
  const int n = ++(*g_counts)[static_cast<int>(op)];
  const Fault& f = g_active->fault_;
  if (f.nth == 0 || f.op != op || f.nth != n) return false;
  *g_fired = true;
  return true;
}

const Fault& FaultInjector::fault() { return g_active->fault_; }

}  // namespace tvx::testing
