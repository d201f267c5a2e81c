#pragma once
// The one place where a run's end is turned into an exit status: a Stop
// gives its status, a Failure the fatal error report on standard output.
// Exhausted memory is failure 203; any other exception from the standard
// library (std::random_device, say) is the general failure, 162.
#include <functional>

namespace tvx {

// How a program reports a failure: tvx and tvxcfg with the failure's
// number as the status and the report line on standard output; tvxshow,
// a viewer, with one status for every failure and its lines on standard
// error only.
struct ReportRules {
  int failure_status = -1;  // -1: the failure's number
  bool report_line = true;
};

// Runs body; close_console flushes and puts back the console before any
// report is written. Returns the exit status.
int RunReported(const std::function<void()>& body, const std::function<void()>& close_console,
                ReportRules rules = {});

}  // namespace tvx
