#pragma once
// Writes text to a terminal or standard output: interrupted and short
// writes are continued, and a descriptor that takes nothing more is given
// up on quietly, since there is nowhere left to report that. A write held
// up by a full pipe is given up on a break, which the console then reports.
#include <string_view>

namespace tvx {

void WriteOut(int fd, std::string_view bytes);

// tvx -q: from HoldOutput on, what WriteOut is given is kept back, in
// order, and written out only if the run fails (ReleaseHeldOutput); a run
// that succeeds drops it. Kept in a fixed buffer: a run says a few lines;
// past the buffer the earliest are dropped, so that the last ones, which
// say why the run failed and what to do, always come out. A line longer
// than a quarter of the buffer is kept cut in its middle, with a mark, so
// that no one line pushes out the failure before it.
void HoldOutput();
// Writes out what is held, after note_if_cut on standard error when the
// earliest lines had to be dropped; returns false then.
bool ReleaseHeldOutput(std::string_view note_if_cut = {});
void DropHeldOutput();

}  // namespace tvx
