#pragma once
// A standalone web page of a screen's cells: 80 columns, each cell a box
// one character wide holding its code page 437 glyph in Unicode, in the 16
// colours of the PC (and its bright backgrounds); text a reader can select
// and copy, a line for each row.
#include <string>

#include "console/screen.h"

namespace tvx {

std::string HtmlPage(const CellMemory& cells, const std::string& title);

}  // namespace tvx
