#pragma once
// The screen's cells for a UTF-8 terminal: 25 rows made room for below the
// cursor, then each row placed at its own position from their top (saved
// with DECSC), never by the terminal's wrap at column 80; each cell as its code page 437
// glyph in the PC's 16 colours on its 16 backgrounds (SGR 30 to 37 and 90
// to 97, 40 to 47 and 100 to 107). Nothing of the screen's own escapes
// reaches the terminal, so it shows what a caller's PC shows whatever it
// does at column 80, with a TAB or a move off the margin; and the screen
// cannot set the window's title, the clipboard, or make the terminal
// answer. The colours are reset at the end, on a line of its own.
#include <string>

#include "console/screen.h"

namespace tvx {

std::string TerminalView(const CellMemory& cells);

}  // namespace tvx
