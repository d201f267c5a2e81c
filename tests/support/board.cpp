#include "tests/support/board.h"

#include <sys/stat.h>

namespace tvx::testing {
namespace {

constexpr size_t kHostRecord = 8865;
constexpr size_t kUserRecord = 2389;

void Put(std::string& record, size_t at, const std::string& text) {
  record[at] = static_cast<char>(text.size());
  record.replace(at + 1, text.size(), text);
}

}  // namespace

std::string ConfigBytes(const std::string& output, const std::string& templ,
                        const std::string& area) {
  std::string bytes(30, '\0');
  Put(bytes, 0, output);
  Put(bytes, 13, templ);
  Put(bytes, 26, area);
  return bytes;
}

std::string UserListBytes(const std::vector<User>& users) {
  std::string all;
  for (const User& user : users) {
    std::string record(kUserRecord, '\0');
    Put(record, 72, user.phone);
    record[271] = static_cast<char>(static_cast<uint16_t>(user.status) & 0xFF);
    record[272] = static_cast<char>(static_cast<uint16_t>(user.status) >> 8);
    all += record;
  }
  return all;
}

Board::Board() {
  for (const char* sub : {"bbs", "data", "screens"}) ::mkdir((dir_ / sub).c_str(), 0755);
  SetHostDirs(dir_ / "data/", dir_ / "screens/");
  SetConfig("TVX.ANS", "TVXFRAME.ANS", "609");
  SetUsers({{"609-555-0100", 1}});
  SetTemplate("|TU users\r\n");
}

void Board::SetHostDirs(const std::string& data_dir, const std::string& screen_dir) {
  std::string record(kHostRecord, '\0');
  Put(record, 326, data_dir);
  Put(record, 569, screen_dir);
  WriteAll(dir_ / "bbs/CONFIG.BBS", record);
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
  options.environment["NO_COLOR"] = std::nullopt;
  return options;
}

RunResult Board::Run(const std::string& program) const { return Run(program, DefaultOptions()); }

RunResult Board::Run(const std::string& program, RunOptions options) const {
  return RunProgram(program, options);
}

}  // namespace tvx::testing
