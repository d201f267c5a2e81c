#pragma once
// A small host board in a temporary folder, for running tvx on it.
//
//   ROOT/TVX.CFG            the configuration, in the folder tvx runs in
//   ROOT/bbs/CONFIG.BBS     found through BBSDIR=ROOT/bbs/
//   ROOT/data/USER.LST
//   ROOT/screens/           the template and the generated screen
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/run_program.h"
#include "tests/support/temp_dir.h"

namespace tvx::testing {

struct User {
  std::string phone;
  int16_t status = 1;
};

std::string ConfigBytes(const std::string& output, const std::string& templ,
                        const std::string& area);
std::string UserListBytes(const std::vector<User>& users);  // record 0 first

class Board {
 public:
  Board();

  std::string root() const { return dir_.path(); }
  std::string Path(const std::string& name) const { return dir_ / name; }
  std::string Screen(const std::string& name) const { return dir_ / ("screens/" + name); }
  std::vector<std::string> ScreenFiles() const { return dir_.List("screens"); }

  void SetHostDirs(const std::string& data_dir, const std::string& screen_dir);
  void SetConfig(const std::string& output, const std::string& templ, const std::string& area);
  void SetUsers(const std::vector<User>& users);
  void SetTemplate(const std::string& bytes, const std::string& name = "TVXFRAME.ANS");

  RunResult Run(const std::string& program) const;
  RunResult Run(const std::string& program, RunOptions options) const;
  RunOptions DefaultOptions() const;

 private:
  TempDir dir_;
};

}  // namespace tvx::testing
