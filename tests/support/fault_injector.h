#pragma once
// Replaces the system call table so that the n-th call of one operation
// fails with a chosen errno, is interrupted once (EINTR), or moves fewer
// bytes than asked; or so that a signal is raised just before the n-th
// call of any operation. It wraps the table in force when it is made, so a
// test may put in calls of its own first.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/kernel/system_calls.h"

namespace tvx::testing {

// One operation for each call of the table, named as the call.
enum class Op {
#define TVX_FAULT_OP(name, result, parameters) name,
  TVX_SYSTEM_CALLS(TVX_FAULT_OP)
#undef TVX_FAULT_OP
};
inline constexpr int kOpCount = kSystemCallCount;
const char* OpName(Op op);

// What the chosen call does instead: fail with err, or (err 0) transfer
// fewer bytes than asked. With signal set, op is not used: the signal is
// raised before the nth call of any operation, which then runs, or with err
// set fails with err (EINTR: as a call blocked when the signal came).
struct Fault {
  Op op = Op::openat;
  int nth = 0;  // 0: no fault, only counting; -1: every call of op
  int err = 0;
  int signal = 0;
};

class FaultInjector {
 public:
  // Installs itself; a second fault, if given, acts as well.
  explicit FaultInjector(Fault fault, Fault second = {});
  ~FaultInjector();  // puts the wrapped table back
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  int calls(Op op) const { return counts_[static_cast<int>(op)]; }
  int total_calls() const { return total_; }
  // Every call so far, in order.
  const std::vector<Op>& trace() const { return trace_; }
  // The place in that order of the call being made now (1 for the first),
  // for a table that the injector wraps; 0 when no injector is active.
  static int Position();
  bool fired() const { return fired_; }

  // For the wrappers: whether this call is the one to fault.
  static bool Hit(Op op);
  static const Fault& fault();

 private:
  std::array<int, kOpCount> counts_{};
  int total_ = 0;
  std::vector<Op> trace_;
  Fault faults_[2];
  const Fault* hit_ = nullptr;
  bool fired_ = false;
  std::optional<ScopedSystemCalls> faulty_;  // the wrapping table, in force for its lifetime
};

// What a body run under a fault came to, ended as a program ends it: its
// status (a Stop's, or a Failure's number), a failure's reason and notes,
// and the calls it made.
struct Injected {
  int status = 0;
  std::string reason;
  std::vector<std::string> notes;
  bool fired = false;
  std::array<int, kOpCount> calls{};
  std::vector<Op> trace;  // every call, in order
};

// Runs body with fault (and second) in force; a break it left is cleared.
Injected RunInjected(Fault fault, Fault second, const std::function<void()>& body);

}  // namespace tvx::testing
