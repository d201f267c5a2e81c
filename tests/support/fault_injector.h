#pragma once
// Replaces the system call table so that the n-th call of one operation
// fails with a chosen errno, is interrupted once (EINTR), or moves fewer
// bytes than asked.
#include <array>
#include <string>

#include "runtime/system_calls.h"

namespace tvx::testing {

enum class Op { kOpen, kRead, kWrite, kLseek, kFsync, kClose, kFstat, kStat, kFchmod, kRename };
inline constexpr int kOpCount = 10;
const char* OpName(Op op);

// What the chosen call does instead: fail with err, or (err 0) transfer
// fewer bytes than asked.
struct Fault {
  Op op = Op::kOpen;
  int nth = 0;  // 0: no fault, only counting
  int err = 0;
};

class FaultInjector {
 public:
  explicit FaultInjector(Fault fault);  // installs itself
  ~FaultInjector();                     // puts the real calls back
  FaultInjector(const FaultInjector&) = delete;
  FaultInjector& operator=(const FaultInjector&) = delete;

  int calls(Op op) const { return counts_[static_cast<int>(op)]; }
  bool fired() const { return fired_; }

  // For the wrappers: whether this call is the one to fault.
  static bool Hit(Op op);
  static const Fault& fault();

 private:
  std::array<int, kOpCount> counts_{};
  Fault fault_;
  bool fired_ = false;
};

}  // namespace tvx::testing
