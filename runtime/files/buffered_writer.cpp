/*
 * Empties the buffer before writing it out, so bytes whose write fails are not sent again.
 */
#include "runtime/files/buffered_writer.h"

namespace tvx {

void BufferedWriter::Flush() {
  if (used_ == 0) return;
  const size_t count = used_;
  used_ = 0;
  file_.WriteAll(buffer_.data(), count);
}

}  // namespace tvx
