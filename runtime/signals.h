#pragma once
// Process signals: the break flag set by SIGINT, and the clean-up done on
// SIGTERM, SIGHUP, SIGQUIT and crash signals before the default action.
#include <csignal>

namespace tvx {

// SIGINT only sets the break flag; the console acts on it.
void InstallBreakHandler();
bool BreakRequested();
void RequestBreak();
void ClearBreak();

// On a terminating or crash signal: remove the pending temporary file, run
// the terminal restore, then die of the same signal.
void InstallTerminationHandlers();

// An async-signal-safe function that puts the terminal back; or nullptr.
using RestoreFunction = void (*)();
void SetTerminalRestore(RestoreFunction restore);

// The temporary file to remove if the process is killed; nullptr for none.
// The name must be shorter than 1024 bytes to be registered.
void SetPendingFile(const char* path);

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
