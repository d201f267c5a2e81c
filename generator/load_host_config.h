#pragma once
#include <string_view>

#include "console/console.h"
#include "generator/host_files.h"
#include "generator/host_paths.h"
#include "runtime/files/file.h"
#include "runtime/files/path_walk.h"
#include "runtime/process/account_switch.h"

namespace tvx {

// The run's first line on the console.
inline constexpr char kBanner[] = "Tolvane v1.50 by Darvik of <Zelk>";

// Reads the first record of CONFIG.BBS in the board's folder, opened
// relative to its descriptor. When the file cannot be opened it writes its
// message on the console and stops the run with 255.
HostDirectories LoadHostConfig(Console& console, HostPaths& paths, const BoardFolder& board,
                               const Walker& walker,
                               File::Access access = File::Access::kOpenForWriting);

// A BBSDIR that holds another setting ("C:BBSTVX_FOLDER=/srv/bbs"): a
// settings file read as a shell reads it joins the next line to a line
// that ends in a backslash, as a DOS path written without quotes does.
// Refused before anything is opened, as CONFIG.BBS not found (255), with
// the cause and the cure: the DOS path in single quotes.
void RefuseJoinedBbsDir(Console& console, std::string_view bbs_dir);

}  // namespace tvx
