#pragma once
// The files a run writes besides the screen (the JSON, the history, the
// page, the picture): what each is called, where its walk ended, the bytes
// it will hold and its replacement; and the rule that no two files the run
// writes may be one.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "console/console.h"
#include "runtime/files/path_walk.h"
#include "runtime/files/replacement_file.h"

namespace tvx {

// A file the run writes besides the screen, walked and checked before
// anything is written; role is what messages call it, what what --check
// calls it. The bytes it will hold are made before any file is written.
struct Output {
  const char* role;
  const char* what;
  const char* noun;  // what the replacement's messages call it
  std::optional<Walked> walked;
  std::string bytes;
  size_t length = 0;  // of the bytes before any padding
  std::optional<ReplacementFile> file;
};

// No two files the run writes may be one: those that are there are
// compared by identity (with the inputs), those that are not there yet by
// the folder their walks ended in (its device and inode) and the name in
// it, so that two spellings of one folder are one. Refused with a line and
// 255 (Stop).
void CheckNewNames(Console& console, const Walked& screen,
                   const std::vector<const Output*>& outputs);

}  // namespace tvx
