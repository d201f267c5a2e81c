#pragma once
// The cause of a run's end, carried to main, which reports it in one place.
#include <cstdint>
#include <exception>
#include <string>

#include "runtime/call_site.h"

namespace tvx {

// Where a failure was raised: a number for the source file and the line.
// Fixed for each call site, so that reports are reproducible.
struct Location {
  uint16_t file = 0;
  uint16_t line = 0;
  static Location Of(const CallSite& where);
};

// A failed operation that ends the program through the fatal error report.
class Failure : public std::exception {
 public:
  Failure(int number, Location where) : number_(number), where_(where) {}
  int number() const { return number_; }
  Location where() const { return where_; }
  const char* what() const noexcept override { return "runtime failure"; }

 private:
  int number_;
  Location where_;
};

// An end that the program has already explained itself (a not-found
// message, a break): only the exit status remains.
class Stop : public std::exception {
 public:
  explicit Stop(int status) : status_(status) {}
  int status() const { return status_; }
  const char* what() const noexcept override { return "stop"; }

 private:
  int status_;
};

[[noreturn]] void Fail(int number,
                       CallSite where = CallSite());

// The report line: "Runtime error NNN at XXXX:XXXX." and CR LF.
std::string FatalReportLine(const Failure& failure);

}  // namespace tvx
