/*
 * Lays out the files of a small host board in a temporary folder and runs programs against them.
 * The constructor makes the folders, then writes a default for each file through the same setters
 * a test calls later, so a setter replaces the whole file and the last call before a run counts.
 * The folder lasts as long as the Board.
 */
#include "tests/support/board.h"

#include <sys/stat.h>

#include "tools/board_records.h"

namespace tvx::testing {

std::string ConfigBytes(const std::string& output, const std::string& templ,
                        const std::string& area) {
  return records::ConfigBytes(output, templ, area);
}

std::string UserListBytes(const std::vector<User>& users) {
  std::string all;
  for (const User& user : users) all += records::UserRecordBytes(user.phone, user.status);
  return all;
}

Board::Board() {
  // The folders come first: WriteAll creates files but no folders, and would throw for a missing
  // one.
  for (const char* sub : {"bbs", "data", "screens"}) ::mkdir((dir_ / sub).c_str(), 0755);
  SetHostDirs(dir_ / "data/", dir_ / "screens/");
  SetConfig("TVX.ANS", "TVXFRAME.ANS", "609");
  SetUsers({{"609-555-0100", 1}});
  SetTemplate("|TU users\r\n");
}

void Board::SetHostDirs(const std::string& data_dir, const std::string& screen_dir) {
  WriteAll(dir_ / "bbs/CONFIG.BBS", records::HostConfigBytes(data_dir, screen_dir));
}

void Board::SetConfig(const std::string& output, const std::string& templ,
                      const std::string& area) {
  WriteAll(dir_ / "TVX.CFG", ConfigBytes(output, templ, area));
}

void Board::SetUsers(const std::vector<User>& users) {
  WriteAll(dir_ / "data/USER.LST", UserListBytes(users));
}

void Board::SetTemplate(const std::string& bytes, const std::string& name) {
  WriteAll(Screen(name), bytes);
}

RunOptions Board::DefaultOptions() const {
  RunOptions options;
  options.directory = dir_.path();
  options.environment["BBSDIR"] = dir_ / "bbs/";
  options.environment["TERM"] = "xterm";
  // A nullopt entry unsets the variable in the child, so a NO_COLOR in the tester's own
  // environment cannot change the output.
  options.environment["NO_COLOR"] = std::nullopt;
  return options;
}

RunResult Board::Run(const std::string& program) const { return Run(program, DefaultOptions()); }

RunResult Board::Run(const std::string& program, RunOptions options) const {
  return RunProgram(program, options);
}

}  // namespace tvx::testing
