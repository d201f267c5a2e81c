/*
 * Chains three start-up steps, so that a program needs one call before its own work.
 */
#include "runtime/process/program_start.h"

#include "runtime/kernel/signals.h"
#include "runtime/output/diagnostics.h"
#include "runtime/process/standard_descriptors.h"

namespace tvx {

void StartProgram(const char* name) {
  OpenMissingStandardDescriptors();
  SetProgramName(name);
  InstallProgramHandlers();
}

}  // namespace tvx
