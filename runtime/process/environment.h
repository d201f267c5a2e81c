#pragma once
// Every environment variable the programs read, and which program reads
// it: the names the code looks up, and the table a test checks each
// program's --help and manual page's ENVIRONMENT against.
#include <cstdlib>

namespace tvx {

inline constexpr char kBbsDirVariable[] = "BBSDIR";
inline constexpr char kDriveVariablePrefix[] = "TVX_DRIVE_";  // and the drive's letter
inline constexpr char kNoColorVariable[] = "NO_COLOR";
inline constexpr char kTermVariable[] = "TERM";
inline constexpr char kColorTermVariable[] = "COLORTERM";
inline constexpr char kJsonVariable[] = "TVX_JSON";
inline constexpr char kHistoryVariable[] = "TVX_HISTORY";
inline constexpr char kPageVariable[] = "TVX_PAGE";
inline constexpr char kPictureVariable[] = "TVX_PICTURE";
inline constexpr char kChartVariable[] = "TVX_CHART";
inline constexpr char kChartScreenVariable[] = "TVX_CHART_SCREEN";
// Set by systemd for a unit's process.
inline constexpr char kInvocationIdVariable[] = "INVOCATION_ID";

// Whether this process is a systemd unit's: its cures then name the
// unit's settings file.
inline bool RunByUnit() {
  const char* id = std::getenv(kInvocationIdVariable);
  return id != nullptr && *id != '\0';
}

struct EnvironmentRow {
  const char* name;  // a prefix when it ends in "_": TVX_DRIVE_ with a letter
  bool tvx;
  bool tvxcfg;
};

inline constexpr EnvironmentRow kEnvironment[] = {
    {kBbsDirVariable, true, false},      {kDriveVariablePrefix, true, false},
    {kNoColorVariable, true, false},     {kTermVariable, true, true},
    {kColorTermVariable, false, true},   {kJsonVariable, true, false},
    {kHistoryVariable, true, false},     {kPageVariable, true, false},
    {kPictureVariable, true, false},     {kChartVariable, true, false},
    {kChartScreenVariable, true, false}, {kInvocationIdVariable, true, false},
};

}  // namespace tvx
