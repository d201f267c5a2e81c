/*
 * Ordinary code leaves a flag, a path and a function pointer in globals for the handlers, which
 * may only use such plain state and async-signal-safe calls.
 */
#include "runtime/signals.h"

#include <unistd.h>

#include <cstring>

namespace tvx {
namespace {

volatile std::sig_atomic_t g_break = 0;
RestoreFunction g_restore = nullptr;
char g_pending[1024] = {};

constexpr int kTerminating[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashing[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void OnBreak(int) { g_break = 1; }

void OnTerminate(int sig) {
  if (g_pending[0] != '\0') ::unlink(g_pending);
  if (g_restore != nullptr) g_restore();
  // A signal is blocked while its own handler runs, so it is unblocked after the default action is
  // back; raise then ends the process, and the parent sees the signal as the cause.
  std::signal(sig, SIG_DFL);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, sig);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  std::raise(sig);
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction action{};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Holds off the other terminating signals while a handler runs, so that a second one cannot cut
  // into the clean-up.
  for (const int s : kTerminating) sigaddset(&action.sa_mask, s);
  action.sa_flags = flags;
  sigaction(sig, &action, nullptr);
}

}  // namespace

void InstallBreakHandler() { Install(SIGINT, OnBreak, SA_RESTART); }
bool BreakRequested() { return g_break != 0; }
void RequestBreak() { g_break = 1; }
void ClearBreak() { g_break = 0; }

void InstallTerminationHandlers() {
  for (const int sig : kTerminating) Install(sig, OnTerminate, 0);
  for (const int sig : kCrashing) Install(sig, OnTerminate, SA_RESETHAND);
}

void SetTerminalRestore(RestoreFunction restore) { g_restore = restore; }

void SetPendingFile(const char* path) {
  if (path == nullptr || std::strlen(path) >= sizeof g_pending) {
    g_pending[0] = '\0';
    return;
  }
  std::strcpy(g_pending, path);
}

TerminationBlock::TerminationBlock() {
  sigset_t mask;
  sigemptyset(&mask);
  for (const int s : kTerminating) sigaddset(&mask, s);
  sigprocmask(SIG_BLOCK, &mask, &previous_);
}

// Puts back the saved mask instead of unblocking, so an inner block leaves the signals blocked for
// an outer one.
TerminationBlock::~TerminationBlock() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace tvx
