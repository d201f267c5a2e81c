/*
 * Puts a table of macro-built wrappers in place of the system calls in force. Each wrapper calls
 * Before, which finds the live object through g_hooks, and then makes the saved call from g_inner.
 */
#include "tests/support/call_hooks.h"

namespace tvx::testing {
namespace {

CallHooks* g_hooks = nullptr;
SystemCalls g_inner{};

template <Op op, auto member>
struct Hooked;

template <Op op, typename R, typename... A, R (*SystemCalls::*member)(A...)>
struct Hooked<op, member> {
  static R Call(A... args) {
    CallHooks::Before(op);
    return (g_inner.*member)(args...);
  }
};

const SystemCalls kHooked = {
#define TVX_HOOKED_CALL(name, result, parameters) \
  .name = Hooked<Op::name, &SystemCalls::name>::Call,
    TVX_SYSTEM_CALLS(TVX_HOOKED_CALL)
#undef TVX_HOOKED_CALL
};

}  // namespace

CallHooks::CallHooks(Hook before) : before_(std::move(before)) {
  // Saved before the wrappers go in: taken afterwards, it would make each wrapper call itself.
  g_inner = Sys();
  g_hooks = this;
  hooked_.emplace(kHooked);
}

CallHooks::~CallHooks() {
  hooked_.reset();
  g_hooks = nullptr;
}

void CallHooks::Before(Op op) {
  CallHooks* self = g_hooks;
  if (self == nullptr || self->inside_) return;
  self->inside_ = true;
  self->before_(op, ++self->calls_);
  self->inside_ = false;
}

}  // namespace tvx::testing
