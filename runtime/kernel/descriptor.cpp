/*
 * Closes an owned descriptor and leaves the object empty, reusable.
 */
#include "runtime/kernel/descriptor.h"

#include "runtime/kernel/system_calls.h"

namespace tvx {

void Descriptor::Reset() {
  if (fd_ >= 0 && owned_) Sys().close(fd_);
  fd_ = -1;
  owned_ = true;
}

}  // namespace tvx
