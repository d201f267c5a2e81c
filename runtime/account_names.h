#pragma once
// Account and group names for messages, looked up through the call table;
// "uid N" or "gid N" when there is no entry or the look-up fails.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>

namespace tvx {

std::string AccountName(uid_t uid);
std::string GroupName(gid_t gid);

// Why the run's account may not open a file as st describes it for
// writing ("the run is bbs's and the file root's, mode 0644"), for the line
// after a refused open of a record file.
std::string WhyNotWritable(const struct stat& st);

}  // namespace tvx
