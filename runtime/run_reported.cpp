/*
 * Runs a body and turns the way it ends into an exit status: 0, the status of a Stop, or a
 * failure's number. The console is closed before the report line is written.
 */
#include "runtime/run_reported.h"

#include <unistd.h>

#include <new>
#include <string>

#include "runtime/error_number.h"
#include "runtime/failure.h"
#include "runtime/write_out.h"

namespace tvx {
namespace {

int Report(const Failure& failure, const std::function<void()>& close_console) {
  close_console();
  WriteOut(STDOUT_FILENO, FatalReportLine(failure));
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
    // This handler must stand before the one for std::exception, which would otherwise take
    // bad_alloc as a general failure.
    return Report(Failure(203, Location::Of(CallSite())), close_console);
  } catch (const std::exception&) {
    return Report(Failure(kGeneralFailure, Location::Of(CallSite())), close_console);
  }
}

}  // namespace tvx
