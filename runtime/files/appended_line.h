#pragma once
// A line appended to a file (the figures' history), so that a killed or
// failed run leaves whole lines only: the file is locked (within the
// bound), a last line that a power loss left partial is cut back first
// (and the cut synced), the line goes in one write to a file opened for
// appending, a short write is cut back to where the file ended, and the
// file is synced. A new file gets a header line first, in the same write,
// and its folder is synced after it is made, so that it stays. The file is
// the one the walk opened (Walker::OpenFile with kAppendFlags, or
// kPlanFlags for a plan), or, when it is not there, made relative to the
// walk's folder; one made meanwhile by another run is appended to as that
// run left it. One with other hard links must be the run's own in a folder
// no other account may write (hard_link_rule.h).
#include <fcntl.h>

#include <string>
#include <string_view>

#include "runtime/failure/call_site.h"
#include "runtime/files/path_walk.h"

namespace tvx {

// Read too: the last line is looked at before the append.
inline constexpr int kAppendFlags = O_RDWR | O_APPEND;
inline constexpr int kPlanFlags = O_RDONLY;

// The lock AppendLine takes, taken now on a file that is there, so that a
// run holds every lock before it writes anything; kept with the walk's
// descriptor.
void LockForAppend(const Walked& target, CallSite where = CallSite());

void AppendLine(Walked& target, std::string_view header, std::string_view line,
                CallSite where = CallSite());

// What AppendLine checks before its write, and room for what it would add
// (the line, after the header when the file is new or empty): so that a
// run finds a file it cannot append to before it writes anything.
void CheckAppend(const Walked& target, std::string_view header, std::string_view line,
                 CallSite where = CallSite());

// For tvx --check: what AppendLine would do, failing as it would where it
// can be asked without writing (a missing folder, not a regular file, no
// write access, a foreign hard link, its lock held, no room).
std::string PlanAppend(const Walked& target, std::string_view header, std::string_view line,
                       CallSite where = CallSite());

}  // namespace tvx
