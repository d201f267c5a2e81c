#include "runtime/kernel/signals.h"

#include <fcntl.h>
#include <ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstring>

namespace tvx {
namespace {

volatile std::sig_atomic_t g_break = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_committed = 0;
int g_wake[2] = {-1, -1};
TerminalFunction g_restore = nullptr;
TerminalFunction g_resume = nullptr;
struct PendingFile {
  int folder = -1;
  char name[64] = {};  // "" when the slot is free
};
PendingFile g_pending[kMaxPendingFiles];

constexpr int kTerminating[] = {SIGTERM, SIGHUP, SIGQUIT};
constexpr int kCrashing[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void Wake() {
  const int saved = errno;
  if (g_wake[1] >= 0) {
    const char byte = 0;
    (void)!::write(g_wake[1], &byte, 1);
  }
  errno = saved;
}

void OnBreak(int) {
  // From the commit point on a break is let pass, as the terminations are:
  // the new files are in place, and the run ends as it would have.
  if (g_committed) return;
  g_break = 1;
  Wake();
}

void OnResize(int) {
  g_resized = 1;
  Wake();
}

void OnTerminate(int sig) {
  if (g_committed) return;  // only the terminating signals come here then
  // Not through the table: see system_calls.h.
  for (const PendingFile& pending : g_pending) {
    if (pending.name[0] != '\0') ::unlinkat(pending.folder, pending.name, 0);
  }
  if (g_restore != nullptr) g_restore();
  std::signal(sig, SIG_DFL);
  sigset_t mask;
  sigemptyset(&mask);
  sigaddset(&mask, sig);
  sigprocmask(SIG_UNBLOCK, &mask, nullptr);
  std::raise(sig);
}

void OnCrash(int sig) {
  g_committed = 0;  // a crash ends the run, committed or not
  OnTerminate(sig);
}

// One call for each signal: set, and the handler before it learned from
// the same call; one that was ignored is put back (nohup's protection).
// InstallProgramHandlers blocks the signals meanwhile, so none finds the
// handler in between: setting SIG_IGN again discards one that came.
void InstallAction(int sig, struct sigaction& action) {
  sigemptyset(&action.sa_mask);
  for (const int s : kTerminating) sigaddset(&action.sa_mask, s);
  struct sigaction before {};
  if (sigaction(sig, &action, &before) == 0 && before.sa_handler == SIG_IGN) {
    sigaction(sig, &before, nullptr);
  }
}

void Install(int sig, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  InstallAction(sig, action);
}

sigjmp_buf g_bus_jump;
volatile std::sig_atomic_t g_bus_armed = 0;
bool g_bus_installed = false;

// Installed once for the run. In a guarded scan, jumps back to it with
// the signal mask as it was before the signal (the jump itself saves
// none, which would cost a call each scan).
void OnBusError(int sig, siginfo_t*, void* context) {
  if (g_bus_armed) {
    g_bus_armed = 0;
    sigprocmask(SIG_SETMASK, &static_cast<ucontext_t*>(context)->uc_sigmask, nullptr);
    siglongjmp(g_bus_jump, 1);
  }
  OnCrash(sig);  // not from a guarded scan: a crash
}

void InstallBusHandler() {
  struct sigaction action {};
  action.sa_sigaction = OnBusError;
  action.sa_flags = SA_SIGINFO;
  InstallAction(SIGBUS, action);
  g_bus_installed = true;
}

void OnStop(int) {
  const int saved = errno;
  if (g_restore != nullptr) g_restore();
  ::raise(SIGSTOP);
  // Running again: SIGCONT has been delivered; take the terminal back and
  // repaint it whole, as after a resize.
  if (g_resume != nullptr) g_resume();
  OnResize(SIGWINCH);
  errno = saved;
}

}  // namespace

void InstallBreakHandler() {
  Install(SIGINT, OnBreak, 0);  // no SA_RESTART: a blocked call ends with EINTR
}
bool BreakRequested() { return g_break != 0; }
void RequestBreak() { g_break = 1; }
void ClearBreak() { g_break = 0; }

void InstallResizeHandler() {
  // Only a program that waits for keys needs the wake pipe; a signal
  // before it exists has set its flag, which the wait looks at first.
  if (g_wake[0] < 0 && ::pipe2(g_wake, O_CLOEXEC | O_NONBLOCK) != 0) g_wake[0] = g_wake[1] = -1;
  Install(SIGWINCH, OnResize, SA_RESTART);
}

bool TakeResize() {
  const bool resized = g_resized != 0;
  g_resized = 0;
  return resized;
}

int WakeDescriptor() { return g_wake[0]; }

void DrainWake() {
  char bytes[64];
  if (g_wake[0] < 0) return;
  while (::read(g_wake[0], bytes, sizeof bytes) > 0) {
  }
}

void InstallTerminationHandlers() {
  g_committed = 0;  // a run starts before its commit point
  for (const int sig : kTerminating) Install(sig, OnTerminate, 0);
  for (const int sig : kCrashing) {
    if (sig != SIGBUS) Install(sig, OnCrash, SA_RESETHAND);
  }
  InstallBusHandler();
  Install(SIGTSTP, OnStop, SA_RESTART);
}

void InstallProgramHandlers() {
  sigset_t all;
  sigset_t previous;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &previous);
  InstallBreakHandler();
  InstallTerminationHandlers();
  IgnoreWriteSignals();
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void IgnoreWriteSignals() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

bool detail::ScanGuardingBusErrors(void (*scan)(void* context), void* context) {
  if (!g_bus_installed) InstallBusHandler();  // a program that installed no handlers
  volatile bool completed = false;
  if (sigsetjmp(g_bus_jump, 0) == 0) {
    g_bus_armed = 1;
    scan(context);
    g_bus_armed = 0;
    completed = true;
  }
  return completed;
}

void SetTerminalHandlers(TerminalFunction restore, TerminalFunction resume) {
  g_restore = restore;
  g_resume = resume;
}

int AddPendingFile(int folder, const char* name) {
  if (std::strlen(name) >= sizeof g_pending[0].name) return -1;
  for (int slot = 0; slot < kMaxPendingFiles; ++slot) {
    if (g_pending[slot].name[0] != '\0') continue;
    g_pending[slot].folder = folder;
    std::strcpy(g_pending[slot].name, name);
    return slot;
  }
  return -1;
}

void DropPendingFile(int slot) {
  if (slot >= 0 && slot < kMaxPendingFiles) g_pending[slot].name[0] = '\0';
}

void EnterCommitted() {
  g_committed = 1;
  g_break = 0;  // one that came before and was not acted on yet, too
}

TerminationBlock::TerminationBlock() {
  sigset_t mask;
  sigemptyset(&mask);
  for (const int s : kTerminating) sigaddset(&mask, s);
  sigprocmask(SIG_BLOCK, &mask, &previous_);
}

TerminationBlock::~TerminationBlock() { sigprocmask(SIG_SETMASK, &previous_, nullptr); }

}  // namespace tvx
