/*
 * Fills closed descriptors 0 to 2 first, since a later open takes the lowest free number.
 */
#include "runtime/program_start.h"

#include "runtime/diagnostics.h"
#include "runtime/signals.h"
#include "runtime/standard_descriptors.h"

namespace tvx {

void StartProgram(const char* name) {
  OpenMissingStandardDescriptors();
  SetProgramName(name);
  InstallProgramHandlers();
}

}  // namespace tvx
