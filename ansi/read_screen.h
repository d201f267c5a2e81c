#pragma once
// A screen read into the model from a file the program opened and
// checked, through a fixed buffer up to its first Ctrl-Z: memory does not
// grow with the file, however large, and it is read up to the size it had
// when it was opened, however fast another process grows it.
#include "ansi/pc_screen.h"
#include "runtime/files/file.h"

namespace tvx {

void ReadScreen(File& file, PcScreen& screen);

}  // namespace tvx
