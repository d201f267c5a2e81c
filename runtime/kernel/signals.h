#pragma once
// All of the programs' signal handling:
// - SIGINT sets the break flag, which the console acts on; it also ends a
//   system call that is blocked, so a break is never held up.
// - SIGWINCH sets the resize flag for the full-screen terminal.
// - Both write a byte to a wake pipe, so a terminal waiting for input (on
//   the pipe too) sees them even when they arrive just before the wait.
// - SIGTERM, SIGHUP, SIGQUIT and the crash signals remove the pending
//   temporary file and put the terminal back, then end the process by the
//   same signal; after the commit point (EnterCommitted) the first three
//   are let pass, so that a run whose screen is in place finishes.
// - SIGTSTP puts the terminal back and stops; SIGCONT takes it again and
//   asks for a full repaint (the resize flag).
// A signal that was ignored when the program started stays ignored, so
// that nohup and the like protect a run.
#include <csignal>
#include <type_traits>

namespace tvx {

void InstallBreakHandler();
bool BreakRequested();
void RequestBreak();
void ClearBreak();

void InstallResizeHandler();
// Whether the window changed (or the program was continued) since the
// last call; clears the flag.
bool TakeResize();
// A descriptor that becomes readable when a break or a resize arrives, or
// -1 before InstallResizeHandler. DrainWake empties it.
int WakeDescriptor();
void DrainWake();

void InstallTerminationHandlers();

// Everything a program's start sets up, with the signals blocked until
// all is in place: the break, the terminations, the write signals.
void InstallProgramHandlers();

// SIGPIPE and SIGXFSZ ignored: a closed output pipe and the file-size limit
// are then failed writes (EPIPE, EFBIG) that the program answers itself,
// instead of deaths that would leave a temporary file behind.
void IgnoreWriteSignals();

// Async-signal-safe functions that put the terminal back and take it again
// (raw mode); nullptr for none. Called on termination, stop and continue.
using TerminalFunction = void (*)();
void SetTerminalHandlers(TerminalFunction restore, TerminalFunction resume);

namespace detail {
bool ScanGuardingBusErrors(void (*scan)(void* context), void* context);
}  // namespace detail

// Runs scan() with SIGBUS caught: a file cut short while it is mapped
// raises SIGBUS on its pages beyond the new end, and the handler jumps back
// here (siglongjmp). Returns false when that happened.
//
// The jump skips every frame between this call and the fault without
// running destructors, so scan and all it calls must hold nothing that needs
// one: plain pointers, counters and views only, no strings, no containers,
// no locks. Whatever needs releasing (the mapping) belongs to the caller,
// which releases it after this returns either way.
template <typename Scan>
bool ScanGuardingBusErrors(const Scan& scan) {
  static_assert(std::is_trivially_destructible_v<Scan>,
                "a scan cut short by SIGBUS is never destroyed: it may hold plain values only");
  return detail::ScanGuardingBusErrors(
      [](void* context) { (*static_cast<const Scan*>(context))(); },
      const_cast<void*>(static_cast<const void*>(&scan)));
}

// The temporary files to remove if the process is killed, a few at once
// (a run's new screen and the files for its web site): each a name
// (shorter than 64 bytes) in the folder open as folder, removed relative
// to the folder, so the folder's path may be of any length. AddPendingFile
// returns the slot to drop it by, or -1 when none is free.
inline constexpr int kMaxPendingFiles = 8;
int AddPendingFile(int folder, const char* name);
void DropPendingFile(int slot);

// The commit point of a run: from here on the new screen is (or is being
// written) in place, and SIGTERM, SIGHUP and SIGQUIT no longer end the
// process: the run finishes, with the status it would have had. Before
// it, they end the run and leave the previous screen. A break (SIGINT) is
// let pass alike, one not yet acted on included, so that status 0 means
// exactly that the new screen is in place; before it, a break ends the
// run with 255 at its next console line.
void EnterCommitted();

// Blocks the terminating signals for its lifetime, so that a file is never
// created or renamed without the pending name being in step with it.
class TerminationBlock {
 public:
  TerminationBlock();
  ~TerminationBlock();
  TerminationBlock(const TerminationBlock&) = delete;
  TerminationBlock& operator=(const TerminationBlock&) = delete;

 private:
  sigset_t previous_;
};

}  // namespace tvx
