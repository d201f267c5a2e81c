#include "tests/support/fault_injector.h"

#include <sys/mman.h>

#include <cerrno>
#include <csignal>
#include <type_traits>

#include "runtime/failure/failure.h"
#include "runtime/kernel/signals.h"

namespace tvx::testing {
namespace {

FaultInjector* g_active = nullptr;
SystemCalls g_base;  // the table the injector wraps, put back when it goes

// The wrapper of one call: the wrapped call, unless this is the one to
// fault. Faulted, a call fails as the system's does:
// - reads and writes with err 0 move fewer bytes than asked;
// - a failed close still releases the descriptor;
// - a failed mmap returns MAP_FAILED, other pointers null.
template <Op op, auto member>
struct Wrap;

template <Op op, typename R, typename... A, R (*SystemCalls::*member)(A...)>
struct Wrap<op, member> {
  static R Call(A... args) {
    if (!FaultInjector::Hit(op)) return (g_base.*member)(args...);
    const int err = FaultInjector::fault().err;
    if constexpr (op == Op::read || op == Op::write) {
      if (err == 0) return Halved(args...);
    }
    if constexpr (op == Op::close) (g_base.*member)(args...);
    errno = err;
    if constexpr (op == Op::mmap) {
      return MAP_FAILED;
    } else if constexpr (std::is_pointer_v<R>) {
      return nullptr;
    } else {
      return -1;
    }
  }
  template <typename Buffer>
  static R Halved(int fd, Buffer buffer, size_t count) {
    return (g_base.*member)(fd, buffer, count > 1 ? count / 2 : count);
  }
};

const SystemCalls kFaulty = {
#define TVX_FAULTY_CALL(name, result, parameters) .name = Wrap<Op::name, &SystemCalls::name>::Call,
    TVX_SYSTEM_CALLS(TVX_FAULTY_CALL)
#undef TVX_FAULTY_CALL
};

}  // namespace

const char* OpName(Op op) {
  static const char* const names[kOpCount] = {
#define TVX_OP_NAME(name, result, parameters) #name,
      TVX_SYSTEM_CALLS(TVX_OP_NAME)
#undef TVX_OP_NAME
  };
  return names[static_cast<int>(op)];
}

FaultInjector::FaultInjector(Fault fault, Fault second) : faults_{fault, second} {
  g_active = this;
  g_base = Sys();
  faulty_.emplace(kFaulty);
}

FaultInjector::~FaultInjector() {
  faulty_.reset();
  g_active = nullptr;
}

bool FaultInjector::Hit(Op op) {
  if (g_active == nullptr) return false;
  FaultInjector& self = *g_active;
  const int n = ++self.counts_[static_cast<int>(op)];
  ++self.total_;
  self.trace_.push_back(op);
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

int FaultInjector::Position() { return g_active == nullptr ? 0 : g_active->total_; }

Injected RunInjected(Fault fault, Fault second, const std::function<void()>& body) {
  Injected outcome;
  {
    FaultInjector injector(fault, second);
    try {
      body();
    } catch (const Stop& stop) {
      outcome.status = stop.status();
    } catch (const Failure& failure) {
      outcome.status = failure.number();
      outcome.reason = failure.reason();
      outcome.notes = failure.notes();
    }
    outcome.fired = injector.fired();
    outcome.trace = injector.trace();
    for (int op = 0; op < kOpCount; ++op) outcome.calls[op] = injector.calls(static_cast<Op>(op));
  }
  ClearBreak();
  return outcome;
}

}  // namespace tvx::testing
