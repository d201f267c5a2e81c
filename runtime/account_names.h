#pragma once
// Account and group names for messages, looked up through the call table;
// "uid N" or "gid N" when there is no entry or the look-up fails.
#include <sys/types.h>

#include <string>

namespace tvx {

std::string AccountName(uid_t uid);
std::string GroupName(gid_t gid);

}  // namespace tvx
