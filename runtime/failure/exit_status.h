#pragma once
// Every exit status of the programs, named, with where each is documented:
// the one table that the failure sites use, and that a test checks the
// README's status table, both manual pages' EXIT STATUS and --help against.
// A new status is one name here, one row below, and its documentation.
namespace tvx {

enum class ExitStatus : int {
  kDone = 0,
  kFileNotFound = 2,
  kPathNotFound = 3,
  kTooManyFiles = 4,
  kAccessDenied = 5,
  kUsage = 64,  // as sysexits.h's EX_USAGE
  kShortRecord = 100,
  kDiskFull = 101,
  kDeviceError = 150,  // 150 + n for device error n
  kGeneralFailure = 162,
  kNoMemory = 203,
  kStopped = 255,  // a required input's not-found message, a refusal, or a break
};

constexpr int Code(ExitStatus status) { return static_cast<int>(status); }

struct ExitStatusRow {
  ExitStatus status;
  const char* written;  // as the documentation writes it: "2", "150 + n"
  bool tvx;             // a status of tvx's,
  bool tvxcfg;          // of tvxcfg's
};

// The statuses each program documents, in the order of their tables.
inline constexpr ExitStatusRow kExitStatuses[] = {
    {ExitStatus::kDone, "0", true, true},
    {ExitStatus::kStopped, "255", true, true},
    {ExitStatus::kFileNotFound, "2", true, true},
    {ExitStatus::kPathNotFound, "3", true, false},
    {ExitStatus::kTooManyFiles, "4", true, false},
    {ExitStatus::kAccessDenied, "5", true, true},
    {ExitStatus::kShortRecord, "100", true, true},
    {ExitStatus::kDiskFull, "101", true, true},
    {ExitStatus::kDeviceError, "150 + n", true, true},
    {ExitStatus::kNoMemory, "203", true, true},
    {ExitStatus::kUsage, "64", true, true},
};

}  // namespace tvx
