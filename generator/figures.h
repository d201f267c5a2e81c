#pragma once
// The run's figures beyond the screen, for a board's web page: a JSON file
// (TVX_JSON) that the run replaces as it replaces the screen, and a line of
// CSV appended to a history (TVX_HISTORY). Pure text here; the run writes
// them.
//
// The JSON, format version 1, one object:
//   {"version":1,"time":"2026-12-26T07:45:00+01:00","users":50,"local":30,
//    "distant":20,"local_percent":60,"distant_percent":40,"area_code":"609",
//    "area_codes":{"215":12,"609":30}}
// users, local and distant are the screen's |TU, |LC and |LD; the two
// percentages its |LP and |DP, as integers; area_code is TVX.CFG's, as a
// string (code page 437 as UTF-8); area_codes the users counted by the
// three digits their phone number starts with, codes with none left out,
// in ascending order.
#include <ctime>
#include <string>
#include <string_view>

#include "generator/census.h"

namespace tvx {

inline constexpr int kFiguresVersion = 1;

// ISO 8601 local time with its offset from UTC: 2026-12-26T07:45:00+01:00.
std::string IsoTime(std::time_t when);

std::string FiguresJson(const Census& census, const AreaCodeCounts& codes,
                        std::string_view area_code, const std::string& time);

// The history's first line, and a run's line:
// time,users,local,distant,local_percent,distant_percent
inline constexpr char kHistoryHeader[] = "time,users,local,distant,local_percent,distant_percent\n";
std::string HistoryLine(const Census& census, const std::string& time);

}  // namespace tvx
