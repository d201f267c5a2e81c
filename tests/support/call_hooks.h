#pragma once
// Wraps the system-call table in force so that a test's hook runs just
// before each call, with the call's operation and its place in the run's
// order (1 for the first): to look at the disk as each call finds it.
#include <functional>
#include <optional>

#include "runtime/kernel/system_calls.h"
#include "tests/support/fault_injector.h"

namespace tvx::testing {

class CallHooks {
 public:
  using Hook = std::function<void(Op op, int position)>;
  explicit CallHooks(Hook before);
  ~CallHooks();
  CallHooks(const CallHooks&) = delete;
  CallHooks& operator=(const CallHooks&) = delete;
  int calls() const { return calls_; }

  // For the wrappers.
  static void Before(Op op);

 private:
  Hook before_;
  int calls_ = 0;
  bool inside_ = false;  // the hook's own calls are not hooked
  std::optional<ScopedSystemCalls> hooked_;
};

}  // namespace tvx::testing
