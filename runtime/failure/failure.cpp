/*
 * Raises the exceptions that end a run and words their report. The Fail overloads and FailErrno
 * reduce the call site to a Location, fill a Failure and throw it, so none of them returns.
 * FailureCause and FatalReportLine read a Failure that has been caught, one for the cause in words
 * and one for the fixed-format line.
 */
#include "runtime/failure/failure.h"

#include <cstdio>
#include <string_view>

#include "runtime/failure/error_number.h"

namespace tvx {

Location Location::Of(const CallSite& where) {
  // FNV-1a of the file's base name, folded to 16 bits: independent of the
  // build directory, stable from build to build.
  std::string_view name = where.file;
  // A name without a slash is hashed whole. Files with the same base name in different folders
  // share a number.
  if (const auto slash = name.rfind('/'); slash != std::string_view::npos) {
    name.remove_prefix(slash + 1);
  }
  uint32_t hash = 2166136261u;
  for (const char c : name) {
    hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
  }
  return {static_cast<uint16_t>((hash >> 16) ^ (hash & 0xFFFF)), static_cast<uint16_t>(where.line)};
}

void Fail(int number, CallSite where) { throw Failure(number, Location::Of(where)); }

void Fail(int number, std::string subject, std::string reason, CallSite where) {
  throw Failure(number, Location::Of(where), std::move(subject), std::move(reason));
}

void Fail(ExitStatus status, std::string subject, std::string reason,
          std::vector<std::string> notes, CallSite where) {
  Failure failure(Code(status), Location::Of(where), std::move(subject), std::move(reason));
  for (std::string& line : notes) failure.Note(std::move(line));
  throw failure;
}

void FailErrno(int err, const std::string& path, std::vector<std::string> notes, CallSite where) {
  Failure failure(ErrorNumber(err), Location::Of(where), path, ErrorText(err));
  for (std::string& line : notes) failure.Note(std::move(line));
  throw failure;
}

std::string FailureCause(const Failure& failure) {
  std::string reason = failure.reason();
  // A reason given at the throw wins; the general wording serves failures raised by number alone.
  if (reason.empty()) {
    switch (failure.number()) {
      case Code(ExitStatus::kShortRecord):
        reason = "a record could not be read whole";
        break;
      case Code(ExitStatus::kDiskFull):
        reason = "the disk is full";
        break;
      case Code(ExitStatus::kNoMemory):
        reason = "out of memory";
        break;
      default:
        reason = "failure " + std::to_string(failure.number());
        break;
    }
  }
  return failure.subject().empty() ? reason : failure.subject() + ": " + reason;
}

std::string FatalReportLine(const Failure& failure) {
  char line[64];
  // The remainder holds the number to three digits, so 1002 prints as 002. With a number of 0 or
  // more the line is 33 characters, well inside the buffer.
  std::snprintf(line, sizeof line, "Runtime error %03d at %04X:%04X.\r\n", failure.number() % 1000,
                failure.where().file, failure.where().line);
  return line;
}

}  // namespace tvx
