#pragma once
// Writes text to a terminal or standard output: interrupted and short
// writes are continued, and a descriptor that takes nothing more is given
// up on quietly, since there is nowhere left to report that. A write held
// up by a full pipe is given up on a break, which the console then reports.
#include <string_view>

namespace tvx {

void WriteOut(int fd, std::string_view bytes);

}  // namespace tvx
