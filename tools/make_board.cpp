// make_board: lays out a board for tests, the demo and the benchmark.
//
//   make_board DIR [--users N] [--seed S] [--area CODE] [--template FILE]
//
// DIR gets CONFIG.BBS, DATA/USER.LST with record 0 and N users of mixed
// phone styles and statuses (reproducible from the seed), SCREENS/ with the
// template, and TVX.CFG. Prints the census the generator should find.
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kHostRecord = 8865;
constexpr size_t kUserRecord = 2389;

void PutShortString(uint8_t* at, const std::string& text) {
  at[0] = static_cast<uint8_t>(text.size());
  std::memcpy(at + 1, text.data(), text.size());
}

bool WriteFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  return static_cast<bool>(out);
}

struct Options {
  std::string dir;
  long users = 40;
  unsigned seed = 1;
  std::string area = "609";
  std::string template_path;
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
    } else if (o.dir.empty() && arg[0] != '-') {
      o.dir = arg;
    } else {
      return false;
    }
  }
  return !o.dir.empty() && o.users >= 0 && o.area.size() <= 3;
}

const char kDefaultTemplate[] =
    "\x1b[0;1;37mUsers: |TU  local |LC (|LP%)  long distance |LD (|DP%)\x1b[0m\r\n";

}  // namespace

int main(int argc, char** argv) {
  Options o;
  if (!Parse(argc, argv, o)) {
    std::cerr << "usage: make_board DIR [--users N] [--seed S] [--area CODE] [--template FILE]\n";
    return 2;
  }
  std::string dir = o.dir;
  if (dir.back() != '/') dir += '/';
  ::mkdir(dir.c_str(), 0777);
  ::mkdir((dir + "DATA").c_str(), 0777);
  ::mkdir((dir + "SCREENS").c_str(), 0777);

  std::vector<uint8_t> host(kHostRecord, 0);
  PutShortString(&host[326], dir + "DATA/");
  PutShortString(&host[569], dir + "SCREENS/");
  bool ok = WriteFile(dir + "CONFIG.BBS", host.data(), host.size());

  std::array<uint8_t, 30> cfg{};
  PutShortString(&cfg[0], "TVX.ANS");
  PutShortString(&cfg[13], "TVXFRAME.ANS");
  PutShortString(&cfg[26], o.area);
  ok = ok && WriteFile(dir + "TVX.CFG", cfg.data(), cfg.size());

  if (o.template_path.empty()) {
    ok = ok && WriteFile(dir + "SCREENS/TVXFRAME.ANS", kDefaultTemplate, sizeof kDefaultTemplate - 1);
  } else {
    std::ifstream in(o.template_path, std::ios::binary);
    std::ofstream out(dir + "SCREENS/TVXFRAME.ANS", std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
    ok = ok && in && out;
  }

  // Phones of every style the census must tell apart, and statuses around 0.
  const std::string local = o.area;
  const std::vector<std::string> phones = {
      local + "-555-0100", "215-555-0199", "(" + local + ") 555-0123", "1-" + local + "-555",
      "856-555-0142",      local.substr(0, 2), "",                     "212 555 0175"};
  const std::vector<int16_t> statuses = {1, 1, 1, 1, 5, 32767, 0, -1, -32768};

  std::mt19937 random(o.seed);
  std::ofstream users(dir + "DATA/USER.LST", std::ios::binary | std::ios::trunc);
  std::vector<uint8_t> record(kUserRecord, 0);
  long local_count = 0;
  long distant_count = 0;
  for (long i = 0; i <= o.users; ++i) {
    std::fill(record.begin(), record.end(), 0);
    // Record 0 is the sysop's own, local and active: it must not count.
    const std::string phone = i == 0 ? phones[0] : phones[random() % phones.size()];
    const int16_t status = i == 0 ? 1 : statuses[random() % statuses.size()];
    PutShortString(&record[72], phone);
    record[271] = static_cast<uint8_t>(status & 0xFF);
    record[272] = static_cast<uint8_t>((status >> 8) & 0xFF);
    users.write(reinterpret_cast<const char*>(record.data()), kUserRecord);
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
  std::printf("local %ld distant %ld total %ld\n", local_count, distant_count,
              local_count + distant_count);
  return 0;
}
