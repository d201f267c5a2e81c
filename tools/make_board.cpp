// make_board: lays out a board for tests, the demo and the benchmark.
//
//   make_board DIR [--users N] [--seed S] [--area CODE] [--template FILE]
//              [--emulator lower|upper] [--data-dir PATH] [--screen-dir PATH]
//              [--history DAYS]
//
// DIR gets CONFIG.BBS, DATA/USER.LST with record 0 and N users of mixed
// phone styles and statuses (reproducible from the seed), SCREENS/ with the
// template, and TVX.CFG. Prints the census the generator should find.
//
// With --emulator, DIR is drive C: of a DOS emulator and the board is laid
// out as the emulator keeps it: DIR/BBS/ holds CONFIG.BBS, which names the
// DOS folders C:\BBS\DATA\ and C:\BBS\SCREENS\, and TVX.CFG; every name
// the emulator made is in lower case (as dosemu makes them) or upper case
// (as DOSBox does). Run tvx in DIR/BBS (or bbs) with BBSDIR set to it.
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tools/board_records.h"

namespace {

bool WriteFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

struct Options {
  std::string dir;
  long users = 40;
  unsigned seed = 1;
  std::string area = "609";
  std::string template_path;
  std::string emulator;  // "", "lower" or "upper"
  std::string data_dir;  // what CONFIG.BBS names, when not the layout's own
  std::string screen_dir;
  long history_days = 0;  // a history of that many days' hourly runs
};

bool Parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--users" && has_value) {
      o.users = std::strtol(argv[++i], nullptr, 10);
    } else if (arg == "--seed" && has_value) {
      o.seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else if (arg == "--area" && has_value) {
      o.area = argv[++i];
    } else if (arg == "--template" && has_value) {
      o.template_path = argv[++i];
    } else if (arg == "--emulator" && has_value) {
      o.emulator = argv[++i];
    } else if (arg == "--data-dir" && has_value) {
      o.data_dir = argv[++i];
    } else if (arg == "--screen-dir" && has_value) {
      o.screen_dir = argv[++i];
    } else if (arg == "--history" && has_value) {
      o.history_days = std::strtol(argv[++i], nullptr, 10);
    } else if (o.dir.empty() && arg[0] != '-') {
      o.dir = arg;
    } else {
      return false;
    }
  }
  return !o.dir.empty() && o.users >= 0 && o.area.size() <= 3 && o.history_days >= 0 &&
         (o.emulator.empty() || o.emulator == "lower" || o.emulator == "upper");
}

constexpr char kUsage[] =
    "usage: make_board DIR [--users N] [--seed S] [--area CODE] [--template FILE]"
    " [--emulator lower|upper]\n"
    "                  [--data-dir PATH] [--screen-dir PATH] [--history DAYS]\n";

constexpr char kHelp[] =
    "Lays out a sample board in DIR, for trying tvx out, for tests and benchmarks:\n"
    "CONFIG.BBS, DATA/USER.LST, SCREENS/ with the template, and TVX.CFG. Prints the\n"
    "census tvx should find: local, long-distance and total users.\n"
    "\n"
    "  --users N          N users after record 0, of mixed phone styles and statuses\n"
    "                     (default 40)\n"
    "  --seed S           the seed the users are made from, for the same board again\n"
    "                     (default 1)\n"
    "  --area CODE        the area code written to TVX.CFG, at most 3 characters\n"
    "                     (default 609)\n"
    "  --template FILE    the template to put in SCREENS/ (default: a one-line one)\n"
    "  --emulator lower   DIR is drive C: of a DOS emulator that names its files in\n"
    "  --emulator upper   lower case (dosemu2) or upper case (DOSBox): the board is\n"
    "                     C:\\BBS\\ (DIR/bbs or DIR/BBS), CONFIG.BBS names DOS folders\n"
    "  --data-dir PATH    the data folder CONFIG.BBS names, as given (a DOS path\n"
    "  --screen-dir PATH  such as DATA\\ or D:\\SCREENS\\, say), instead of the\n"
    "                     board's own; the files stay where the layout has them\n"
    "  --history DAYS     DIR/HISTORY.CSV: a TVX_HISTORY of hourly runs over DAYS days\n"
    "                     ending 2026-12-31 23:00 UTC, the board growing to its census\n"
    "  --help             this text\n"
    "\n"
    "Then run tvx in DIR (with --emulator, in DIR/BBS or DIR/bbs) with BBSDIR set\n"
    "to that folder.\n";

constexpr std::string_view kDefaultTemplate =
    "\x1b[0;1;37mUsers: |TU  local |LC (|LP%)  long distance |LD (|DP%)\x1b[0m\r\n";

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      std::cout << kUsage << kHelp;
      return 0;
    }
  }
  Options o;
  if (!Parse(argc, argv, o)) {
    std::cerr << kUsage;
    return 2;
  }
  std::string dir = o.dir;
  if (dir.back() != '/') dir += '/';
  ::mkdir(dir.c_str(), 0777);
  // A name as the board's files have it on disk.
  auto name = [&](std::string text) {
    if (o.emulator == "lower") {
      for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
  };
  std::string data_dir = dir + "DATA/";
  std::string screen_dir = dir + "SCREENS/";
  std::string host_data = data_dir;
  std::string host_screens = screen_dir;
  if (!o.emulator.empty()) {
    dir += name("BBS") + "/";
    ::mkdir(dir.c_str(), 0777);
    data_dir = dir + name("DATA") + "/";
    screen_dir = dir + name("SCREENS") + "/";
    host_data = "C:\\BBS\\DATA\\";
    host_screens = "C:\\BBS\\SCREENS\\";
  }
  ::mkdir(data_dir.c_str(), 0777);
  ::mkdir(screen_dir.c_str(), 0777);
  if (!o.data_dir.empty()) host_data = o.data_dir;
  if (!o.screen_dir.empty()) host_screens = o.screen_dir;

  bool ok =
      WriteFile(dir + name("CONFIG.BBS"), tvx::records::HostConfigBytes(host_data, host_screens));
  ok = ok && WriteFile(dir + name("TVX.CFG"),
                       tvx::records::ConfigBytes("TVX.ANS", "TVXFRAME.ANS", o.area));

  const std::string template_file = screen_dir + name("TVXFRAME.ANS");
  if (o.template_path.empty()) {
    ok = ok && WriteFile(template_file, kDefaultTemplate);
  } else {
    std::ifstream in(o.template_path, std::ios::binary);
    std::ofstream out(template_file, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    ok = ok && in && out;
  }

  // Phones of every style the census must tell apart, and statuses around 0.
  const std::string local = o.area;
  const std::vector<std::string> phones = {local + "-555-0100",
                                           "215-555-0199",
                                           "(" + local + ") 555-0123",
                                           "1-" + local + "-555",
                                           "856-555-0142",
                                           local.substr(0, 2),
                                           "",
                                           "212 555 0175"};
  const std::vector<int16_t> statuses = {1, 1, 1, 1, 5, 32767, 0, -1, -32768};

  std::mt19937 random(o.seed);
  std::ofstream users(data_dir + name("USER.LST"), std::ios::binary | std::ios::trunc);
  long local_count = 0;
  long distant_count = 0;
  for (long i = 0; i <= o.users; ++i) {
    // Record 0 is the sysop's own, local and active: it must not count.
    const std::string phone = i == 0 ? phones[0] : phones[random() % phones.size()];
    const int16_t status = i == 0 ? 1 : statuses[random() % statuses.size()];
    const std::string record = tvx::records::UserRecordBytes(phone, status);
    users.write(record.data(), static_cast<std::streamsize>(record.size()));
    if (i == 0 || status <= 0) continue;
    if (phone.substr(0, 3) == local) {
      ++local_count;
    } else {
      ++distant_count;
    }
  }
  ok = ok && static_cast<bool>(users);
  if (!ok) {
    std::cerr << "make_board: cannot write the board in " << dir << "\n";
    return 1;
  }
  if (o.history_days > 0) {
    // The board grows from a third of its users, with the hour's noise,
    // to its census at the last line; the local share drifts a little.
    std::string history = "time,users,local,distant,local_percent,distant_percent\n";
    const long lines = o.history_days * 24;
    const long total = local_count + distant_count;
    constexpr long kLast = 1798758000;  // 2026-12-31T23:00:00Z
    for (long i = 0; i < lines; ++i) {
      const bool last = i == lines - 1;
      const long grown = total / 3 + (total - total / 3) * i / std::max(1L, lines - 1);
      const long counted = last ? total : std::max(0L, grown + static_cast<long>(random() % 5) - 2);
      const long local_users =
          last ? local_count
               : std::min(counted, counted * (local_count + 1) / std::max(1L, total + 1) +
                                       static_cast<long>(random() % 2));
      const long distant_users = counted - local_users;
      const long local_percent = counted == 0 ? 0 : (local_users * 200 + counted) / (counted * 2);
      const long distant_percent =
          counted == 0 ? 0 : (distant_users * 200 + counted) / (counted * 2);
      const std::time_t when = kLast - (lines - 1 - i) * 3600;
      std::tm utc{};
      ::gmtime_r(&when, &utc);
      char line[160];
      std::snprintf(line, sizeof line, "%04d-%02d-%02dT%02d:00:00+00:00,%ld,%ld,%ld,%ld,%ld\n",
                    utc.tm_year + 1900, utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, counted,
                    local_users, distant_users, local_percent, distant_percent);
      history += line;
    }
    if (!WriteFile(dir + name("HISTORY.CSV"), history)) {
      std::cerr << "make_board: cannot write the history in " << dir << "\n";
      return 1;
    }
  }
  std::printf("local %ld distant %ld total %ld\n", local_count, distant_count,
              local_count + distant_count);
  return 0;
}
