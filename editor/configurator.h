#pragma once
// Room editor/: tvxcfg, the configuration editor. It may include config/,
// console/ and every room of runtime/; nothing includes it but its main
// and the tests.

// The configuration editor's whole run: load TVX.CFG, the menu loop with
// its prompts, and the write-back when something changed.
#include <functional>

#include "config/config_record.h"
#include "console/console.h"
#include "runtime/files/path_walk.h"

namespace tvx {

// Runs in the current directory. loaded is called once TVX.CFG has been
// read, before anything is drawn. trust is what the walk to TVX.CFG
// accepts (kRootOnly: a run that stays root). Returns after "Quit"; every
// other end is a Stop or a Failure.
void ConfiguratorRun(Console& console, const std::function<void()>& loaded = {},
                     Trust trust = Trust::kOwnAndRoot);

}  // namespace tvx
