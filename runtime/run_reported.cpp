#include "runtime/run_reported.h"

#include <unistd.h>

#include <cerrno>
#include <new>
#include <string>

#include "runtime/failure.h"

namespace tvx {
namespace {

void WriteStdout(const std::string& text) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

int Report(const Failure& failure, const std::function<void()>& close_console) {
  close_console();
  WriteStdout(FatalReportLine(failure));
  return failure.number();
}

}  // namespace

int RunReported(const std::function<void()>& body, const std::function<void()>& close_console) {
  try {
    body();
    close_console();
    return 0;
  } catch (const Stop& stop) {
    close_console();
    return stop.status();
  } catch (const Failure& failure) {
    return Report(failure, close_console);
  } catch (const std::bad_alloc&) {
    return Report(Failure(203, Location::Of(CallSite())), close_console);
  }
}

}  // namespace tvx
