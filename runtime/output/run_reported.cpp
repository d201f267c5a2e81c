#include "runtime/output/run_reported.h"

#include <unistd.h>

#include <new>
#include <string>

#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/output/diagnostics.h"
#include "runtime/output/write_out.h"

namespace tvx {
namespace {

// The cause on standard error, then the report line on standard output,
// which logs and callers read as they always have.
// Under -q, what the run said before it failed.
void Release() {
  ReleaseHeldOutput(std::string(ProgramName()) +
                    ": (the earlier lines of this run were not kept)\n");
}

int Report(const Failure& failure, const std::function<void()>& close_console,
           const ReportRules& rules) {
  close_console();
  Release();
  Diagnose(FailureCause(failure));
  for (const std::string& line : failure.notes()) Diagnose(line);
  if (rules.report_line) WriteOut(STDOUT_FILENO, FatalReportLine(failure));
  return rules.failure_status >= 0 ? rules.failure_status : failure.number();
}

}  // namespace

int RunReported(const std::function<void()>& body, const std::function<void()>& close_console,
                ReportRules rules) {
  try {
    body();
    close_console();
    DropHeldOutput();  // a success says nothing under -q
    return 0;
  } catch (const Stop& stop) {
    close_console();
    Release();
    return stop.status();
  } catch (const Failure& failure) {
    return Report(failure, close_console, rules);
  } catch (const std::bad_alloc&) {
    return Report(
        Failure(Code(ExitStatus::kNoMemory), Location::Of(CallSite()), "", "out of memory"),
        close_console, rules);
  } catch (const std::exception& e) {
    return Report(Failure(kGeneralFailure, Location::Of(CallSite()), "", e.what()), close_console,
                  rules);
  }
}

}  // namespace tvx
