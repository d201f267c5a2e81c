#pragma once
// Room runtime/failure/: what ends a run, its failure number and exit
// status, its cause, where it was raised and its cure (cures.h). It
// includes no other room; every room and program may include it.

// The cause of a run's end, carried to main, which reports it in one place.
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "runtime/failure/call_site.h"
#include "runtime/failure/exit_status.h"

namespace tvx {

// Where a failure was raised: a number for the source file and the line.
// Fixed for each call site, so that reports are reproducible.
struct Location {
  uint16_t file = 0;
  uint16_t line = 0;
  static Location Of(const CallSite& where);
};

// A failed operation that ends the program through the fatal error report.
// It also says what failed and why, for the line on standard error: the
// file (or "" when none is concerned) and the system's reason.
class Failure : public std::exception {
 public:
  Failure(int number, Location where, std::string subject = "", std::string reason = "")
      : number_(number), where_(where), subject_(std::move(subject)), reason_(std::move(reason)) {}
  int number() const { return number_; }
  Location where() const { return where_; }
  const std::string& subject() const { return subject_; }
  const std::string& reason() const { return reason_; }
  // Lines on standard error after the cause: more of why, and last what
  // to do about it.
  const std::vector<std::string>& notes() const { return notes_; }
  Failure& Note(std::string line) {
    notes_.push_back(std::move(line));
    return *this;
  }
  const char* what() const noexcept override { return "runtime failure"; }

 private:
  int number_;
  Location where_;
  std::string subject_;
  std::string reason_;
  std::vector<std::string> notes_;
};

// An end that the program has already explained itself (a not-found
// message, a break): only the exit status remains.
class Stop : public std::exception {
 public:
  explicit Stop(int status) : status_(status) {}
  explicit Stop(ExitStatus status) : status_(Code(status)) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "stop"; }

 private:
  int status_;
};

[[noreturn]] void Fail(int number, CallSite where = CallSite());
[[noreturn]] void Fail(int number, std::string subject, std::string reason,
                       CallSite where = CallSite());
[[noreturn]] inline void Fail(ExitStatus status, std::string subject, std::string reason,
                              CallSite where = CallSite()) {
  Fail(Code(status), std::move(subject), std::move(reason), where);
}

// A failure with the lines that follow its cause (Failure::notes).
[[noreturn]] void Fail(ExitStatus status, std::string subject, std::string reason,
                       std::vector<std::string> notes, CallSite where = CallSite());
[[noreturn]] void FailErrno(int err, const std::string& path, std::vector<std::string> notes,
                            CallSite where = CallSite());

// The line on standard error that goes with the report: "FILE: REASON", or
// the reason alone, or a general one from the number.
std::string FailureCause(const Failure& failure);

// The report line: "Runtime error NNN at XXXX:XXXX." and CR LF.
std::string FatalReportLine(const Failure& failure);

}  // namespace tvx
