// The layout as docs/development.md's table lays it down: every #include of
// the programs' code goes to its own room or to one its row names; no file
// is opened for writing outside runtime/files/ (but for the terminal and the
// standard descriptors); only tests replace the system-call table; and each
// room's main header opens with a paragraph that names the rooms it may
// include.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kSource = TVX_SOURCE_DIR;

std::string Read(const std::string& path) {
  std::ifstream in(kSource + "/" + path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

struct Room {
  std::string main_header;
  std::set<std::string> may_include;
  bool all_runtime = false;  // "every room of `runtime/`"
};

// docs/development.md's "## Layout" section, up to the next heading; ""
// when the page has none.
std::string LayoutSection() {
  const std::string page = Read("docs/development.md");
  const size_t from = page.find("\n## Layout\n");
  if (from == std::string::npos) return "";
  return page.substr(from, page.find("\n## ", from + 1) - from);
}

// The rows of the table under "## Layout": room, main header, what it
// owns, what it may include ("every room of `runtime/`" for all of them).
std::map<std::string, Room> Rooms() {
  const std::string section = LayoutSection();
  std::map<std::string, Room> rooms;
  std::vector<std::string> runtime_rooms;
  std::map<std::string, std::string> may;
  std::istringstream lines(section);
  const std::regex row(R"(^\| `([^`]+)` \| `([^`]+)` \|[^|]*\|([^|]*)\|$)");
  for (std::string line; std::getline(lines, line);) {
    std::smatch m;
    if (!std::regex_match(line, m, row)) continue;
    rooms[m[1]].main_header = m[2];
    may[m[1]] = m[3];
    if (std::string(m[1]).starts_with("runtime/")) runtime_rooms.push_back(m[1]);
  }
  for (auto& [name, room] : rooms) {
    const std::string& text = may[name];
    const std::regex named("`([^`]+/)`");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), named);
         it != std::sregex_iterator(); ++it) {
      room.may_include.insert((*it)[1]);
    }
    if (text.find("every room of `runtime/`") != std::string::npos) {
      room.all_runtime = true;
      room.may_include.insert(runtime_rooms.begin(), runtime_rooms.end());
      room.may_include.erase("runtime/");
    }
  }
  return rooms;
}

// The room a path is in: the longest room that starts it; "" for none.
std::string RoomOf(const std::map<std::string, Room>& rooms, const std::string& path) {
  std::string found;
  for (const auto& [name, room] : rooms) {
    if (path.starts_with(name) && name.size() > found.size()) found = name;
  }
  return found;
}

// The programs' own sources in the rooms, tests left out.
std::vector<std::string> Sources(const std::map<std::string, Room>& rooms) {
  std::vector<std::string> sources;
  for (const auto& [name, room] : rooms) {
    for (const auto& entry : std::filesystem::directory_iterator(kSource + "/" + name)) {
      const std::string file = entry.path().filename();
      if (!entry.is_regular_file() || file.ends_with("_test.cpp")) continue;
      if (file.ends_with(".cpp") || file.ends_with(".h")) sources.push_back(name + file);
    }
  }
  return sources;
}

// Each #include of the programs' sources: the source, its room, the file
// included and the room that holds it ("" for none).
struct Include {
  std::string source, own, file, target;
};
std::vector<Include> Includes(const std::map<std::string, Room>& rooms) {
  const std::regex include(R"re(#include "([^"]+)")re");
  std::vector<Include> includes;
  for (const std::string& source : Sources(rooms)) {
    const std::string text = Read(source);
    for (auto it = std::sregex_iterator(text.begin(), text.end(), include);
         it != std::sregex_iterator(); ++it) {
      includes.push_back({source, RoomOf(rooms, source), (*it)[1], RoomOf(rooms, (*it)[1])});
    }
  }
  return includes;
}

TEST(Layout, EveryIncludeGoesWhereTheTableLetsIt) {
  const std::map<std::string, Room> rooms = Rooms();
  ASSERT_GE(rooms.size(), 10u) << "docs/development.md has no layout table";
  const std::vector<Include> includes = Includes(rooms);
  for (const Include& i : includes) {
    EXPECT_TRUE(i.target == i.own || rooms.at(i.own).may_include.count(i.target) != 0)
        << i.source << " includes " << i.file << " (room " << (i.target.empty() ? "none" : i.target)
        << "), which " << i.own << " may not";
  }
  EXPECT_GT(includes.size(), 100u);
}

// The rooms stand on floors: a room's floor is one above the highest of
// the rooms its row lets it include, so a row that lets two rooms include
// each other, even by way of others, has no floor and fails here; and
// each include goes down, to a lower floor, or stays in its room.
TEST(Layout, EachRoomIncludesOnlyRoomsOnFloorsBelowIt) {
  const std::map<std::string, Room> rooms = Rooms();
  std::map<std::string, int> floors;
  std::set<std::string> climbing;  // the rooms whose floor is being found
  std::function<int(const std::string&)> floor = [&](const std::string& name) -> int {
    if (const auto known = floors.find(name); known != floors.end()) return known->second;
    if (!climbing.insert(name).second) {
      ADD_FAILURE() << "the table lets " << name << " include itself by way of others";
      return 0;
    }
    int level = 0;
    for (const std::string& other : rooms.at(name).may_include) {
      if (other != name && rooms.count(other) != 0) level = std::max(level, floor(other) + 1);
    }
    climbing.erase(name);
    return floors[name] = level;
  };
  for (const auto& [name, room] : rooms) floor(name);
  for (const Include& i : Includes(rooms)) {
    if (i.target.empty() || i.target == i.own) continue;
    EXPECT_LT(floors[i.target], floors[i.own]) << i.source << " includes " << i.file;
  }
}

// Every folder that holds the programs' code is a room of the table: code
// in a folder the table does not name would go unchecked. Tests, tools,
// benchmarks and fuzz targets are not the programs', nor a build tree.
TEST(Layout, EveryFolderOfCodeIsARoom) {
  const std::map<std::string, Room> rooms = Rooms();
  const std::set<std::string> not_programs = {"tests/", "tools/", "bench/",  "fuzz/",     "build/",
                                              "cmake/", "docs/",  "debian/", "examples/", "man/"};
  for (auto it = std::filesystem::recursive_directory_iterator(kSource);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    const std::string relative =
        std::filesystem::relative(it->path(), kSource).generic_string() + "/";
    if (!it->is_directory()) continue;
    const std::string top = relative.substr(0, relative.find('/') + 1);
    // A build tree, wherever it was made (build/, Debian's obj-*/), is no code.
    if (relative.starts_with(".") || not_programs.count(top) != 0 ||
        std::filesystem::exists(it->path() / "CMakeCache.txt")) {
      it.disable_recursion_pending();
      continue;
    }
    bool code = false;
    for (const auto& entry : std::filesystem::directory_iterator(it->path())) {
      const std::string file = entry.path().filename();
      code = code || file.ends_with(".cpp") || file.ends_with(".h");
    }
    if (code) {
      EXPECT_EQ(rooms.count(relative), 1u) << relative << " holds code but is no room";
    }
  }
}

// The page says which test holds its table: this one.
TEST(Layout, TheTableNamesItsTest) {
  const std::string section = LayoutSection();
  ASSERT_FALSE(section.empty());
  EXPECT_NE(section.find("`tests/layout_test.cpp` reads this"), std::string::npos);
}

TEST(Layout, OnlyTheFilesRoomOpensFilesForWriting) {
  const std::map<std::string, Room> rooms = Rooms();
  const std::regex writing(
      R"(\bO_(WRONLY|RDWR|CREAT|TRUNC|APPEND)\b|\bfopen\b|\bofstream\b|\bcreat\()");
  for (const std::string& source : Sources(rooms)) {
    const std::string room = RoomOf(rooms, source);
    if (room == "runtime/files/" || room == "console/" ||
        source == "runtime/process/standard_descriptors.cpp") {
      continue;
    }
    std::istringstream lines(Read(source));
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      if (line.find("//") != std::string::npos) line.erase(line.find("//"));
      EXPECT_FALSE(std::regex_search(line, writing))
          << source << ":" << number << " opens for writing outside runtime/files/: " << line;
    }
  }
}

TEST(Layout, OnlyTestsReplaceTheSystemCallTable) {
  for (const std::string& source : Sources(Rooms())) {
    if (source == "runtime/kernel/system_calls.h" || source == "runtime/kernel/system_calls.cpp") {
      continue;
    }
    EXPECT_EQ(Read(source).find("ScopedSystemCalls"), std::string::npos) << source;
  }
}

// A cure is written once, in the table of the cures, which the README's
// troubleshooting table is held against: no source of the programs spells
// one out ("to mend: ..." in a string) on its own.
TEST(Layout, EveryCureIsARowOfTheCuresTable) {
  for (const std::string& source : Sources(Rooms())) {
    if (source == "runtime/failure/cures.h") continue;
    std::istringstream lines(Read(source));
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      if (line.find("//") != std::string::npos) line.erase(line.find("//"));
      EXPECT_EQ(line.find("\"to mend"), std::string::npos)
          << source << ":" << number << " writes a cure of its own: " << line;
    }
  }
}

TEST(Layout, EachMainHeaderNamesWhatItsRoomMayInclude) {
  for (const auto& [name, room] : Rooms()) {
    if (!room.main_header.ends_with(".h")) continue;
    const std::string text = Read(name + room.main_header);
    ASSERT_TRUE(text.starts_with("#pragma once\n// ")) << name << room.main_header;
    const std::string paragraph = text.substr(0, text.find("\n\n"));
    EXPECT_NE(paragraph.find("Room " + name), std::string::npos) << name << room.main_header;
    for (const std::string& other : room.may_include) {
      const std::string named =
          room.all_runtime && other.starts_with("runtime/") ? "runtime/" : other;
      EXPECT_NE(paragraph.find(named), std::string::npos)
          << name << room.main_header << " does not name " << named;
    }
  }
}

}  // namespace
