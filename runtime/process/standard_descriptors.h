#pragma once
// Descriptors 0, 1 and 2 that a caller left closed (cron, a service
// manager, a shell's >&-) are opened on /dev/null, before any other file is
// opened: otherwise the first file opened would become standard output,
// and console lines and reports would be written into it.
namespace tvx {

void OpenMissingStandardDescriptors();

}  // namespace tvx
