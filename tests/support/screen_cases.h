#pragma once
// Byte sequences of ANSI screens and the cells a caller's PC shows for
// each: the one table that the model, the page, the picture, the terminal
// preview and DOSBox are all held to.
#include <cstdint>
#include <string>
#include <vector>

#include "console/screen.h"

namespace tvx::testing {

// Text placed from (col, row) on, in one attribute, wrapping at column 80.
struct CellRun {
  int col;
  int row;
  std::string text;
  uint8_t attr;
};

struct ScreenCase {
  const char* name;
  std::string bytes;
  std::vector<CellRun> cells;  // over a blank screen in light grey on black
  // DOSBox's own console shows it so too; the other rows are where the PC
  // console's driver lacks a code or departs from callers' terminals
  // (docs/screen.md says which and why).
  bool dosbox;
};

const std::vector<ScreenCase>& ScreenCases();

// The cells of a case's runs.
CellMemory ExpectedCells(const ScreenCase& c);

// Cells as rows of text, for a failure's message: the rows that differ.
std::string DescribeDifference(const CellMemory& expected, const CellMemory& actual);

}  // namespace tvx::testing
