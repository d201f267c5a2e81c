// What is documented three times (the README, the manual pages, --help) is
// checked against the one table in the code that it documents: the exit
// statuses of each program and the template codes. A row added to a table
// and not to its documentation, or the other way round, fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "generator/output_table.h"
#include "generator/template_codes.h"
#include "runtime/failure/cures.h"
#include "runtime/failure/exit_status.h"
#include "runtime/process/environment.h"
#include "tests/support/run_program.h"

namespace tvx::testing {
namespace {

const std::string kSource = TVX_SOURCE_DIR;

std::string Read(const std::string& path) {
  std::ifstream in(kSource + "/" + path);
  EXPECT_TRUE(in) << path;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The text from the line that is heading to the next line that starts as
// next does.
std::string Section(const std::string& text, const std::string& heading, const std::string& next) {
  const size_t start = text.find("\n" + heading + "\n");
  if (start == std::string::npos) return "";
  const size_t end = text.find("\n" + next, start + heading.size() + 2);
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The first cells of a Markdown table's rows, the header's and rule's aside.
std::set<std::string> FirstCells(const std::string& section) {
  std::set<std::string> cells;
  std::istringstream lines(section);
  bool header = true;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("|---")) header = false;  // the rule under the header
    if (header || !line.starts_with("| ")) continue;
    cells.insert(line.substr(2, line.find(" |", 2) - 2));
  }
  return cells;
}

// The terms of a manual page's .TP list: the line after each .TP.
std::set<std::string> Terms(const std::string& section) {
  std::set<std::string> terms;
  std::istringstream lines(section);
  bool after_tp = false;
  for (std::string line; std::getline(lines, line);) {
    if (after_tp) {
      std::string term = std::regex_replace(line, std::regex("^\\.(B|BI|BR) "), "");
      term = std::regex_replace(term, std::regex("^150\\+ n$"), "150 + n");
      terms.insert(term);
    }
    after_tp = line == ".TP";
  }
  return terms;
}

// The statuses one program documents, as the table writes them.
std::set<std::string> Statuses(bool tvx) {
  std::set<std::string> written;
  for (const ExitStatusRow& row : kExitStatuses) {
    if (tvx ? row.tvx : row.tvxcfg) written.insert(row.written);
  }
  return written;
}

// The statuses of the --help text's "Exit status:" part.
std::set<std::string> HelpStatuses(const std::string& program) {
  RunOptions options;
  options.arguments = {"--help"};
  const std::string help = RunProgram(program, options).output;
  const std::string part = help.substr(help.find("Exit status:"));
  std::set<std::string> found;
  for (const ExitStatusRow& row : kExitStatuses) {
    const std::regex number(
        "(^|[^0-9])" + std::regex_replace(row.written, std::regex("\\+"), "\\+") + "([^0-9]|$)");
    if (std::regex_search(part, number)) found.insert(row.written);
  }
  return found;
}

TEST(Documentation, EachProgramsStatusesAreTheTablesEverywhere) {
  const std::set<std::string> tvx = Statuses(true);
  const std::set<std::string> tvxcfg = Statuses(false);
  EXPECT_EQ(FirstCells(Section(Read("docs/reference.md"), "## Exit statuses of tvx", "## ")), tvx)
      << "docs/reference.md, Exit statuses of tvx";
  // Each manual page's list has its statuses and the lines under them.
  std::set<std::string> in_tvx1 = Terms(Section(Read("man/tvx.1.in"), ".SH EXIT STATUS", ".SH "));
  std::set<std::string> in_tvxcfg1 =
      Terms(Section(Read("man/tvxcfg.1.in"), ".SH EXIT STATUS", ".SH "));
  EXPECT_EQ(in_tvx1, tvx) << "man/tvx.1.in, EXIT STATUS";
  EXPECT_EQ(in_tvxcfg1, tvxcfg) << "man/tvxcfg.1.in, EXIT STATUS";
  EXPECT_EQ(HelpStatuses(TVX_BINARY), tvx) << "tvx --help";
  EXPECT_EQ(HelpStatuses(TVXCFG_BINARY), tvxcfg) << "tvxcfg --help";
}

TEST(Documentation, TheTemplateCodesAreTheTablesEverywhere) {
  std::set<std::string> codes;
  for (const TemplateCode& row : kTemplateCodes) codes.insert(std::string(row.code.data(), 2));
  std::set<std::string> in_readme;
  for (const std::string& cell :
       FirstCells(Section(Read("docs/reference.md"), "## Template codes", "## "))) {
    in_readme.insert(std::regex_replace(cell, std::regex("^`\\\\\\|(..)`$"), "$1"));
  }
  EXPECT_EQ(in_readme, codes) << "docs/reference.md, Template codes";
  std::set<std::string> in_man;
  for (const std::string& term :
       Terms(Section(Read("man/tvx.1.in"), ".SH TEMPLATE CODES", ".SH "))) {
    in_man.insert(std::regex_replace(term, std::regex("^\\|"), ""));
  }
  EXPECT_EQ(in_man, codes) << "man/tvx.1.in, TEMPLATE CODES";
  RunOptions options;
  options.arguments = {"--help"};
  const std::string help = RunProgram(TVX_BINARY, options).output;
  for (const std::string& code : codes) {
    EXPECT_NE(help.find("|" + code), std::string::npos) << "tvx --help: |" << code;
  }
}

// The variables named in the --help text's "Environment:" part, and in the
// manual page's ENVIRONMENT list, as the table names them.
TEST(Documentation, EachProgramsVariablesAreTheTablesEverywhere) {
  for (const bool tvx : {true, false}) {
    const std::string program = tvx ? TVX_BINARY : TVXCFG_BINARY;
    std::set<std::string> read;
    for (const EnvironmentRow& row : kEnvironment) {
      if (tvx ? row.tvx : row.tvxcfg) read.insert(row.name);
    }
    RunOptions options;
    options.arguments = {"--help"};
    const std::string help = RunProgram(program, options).output;
    const size_t from = help.find("Environment:\n");
    ASSERT_NE(from, std::string::npos) << program;
    std::set<std::string> in_help;
    std::istringstream lines(help.substr(from + 13));
    for (std::string line; std::getline(lines, line) && line.starts_with("  ");) {
      std::string name = line.substr(2, line.find(' ', 2) - 2);
      // TVX_DRIVE_C stands for every letter: the table's prefix.
      in_help.insert(std::regex_replace(name, std::regex("^(TVX_DRIVE_)[A-Z]$"), "$1"));
    }
    EXPECT_EQ(in_help, read) << program << " --help";
    std::set<std::string> in_man;
    const std::string page = tvx ? "man/tvx.1.in" : "man/tvxcfg.1.in";
    for (const std::string& term : Terms(Section(Read(page), ".SH ENVIRONMENT", ".SH "))) {
      in_man.insert(std::regex_replace(term, std::regex(" L$"), ""));
    }
    EXPECT_EQ(in_man, read) << page << ", ENVIRONMENT";
  }
}

// The files a run writes beside the screen are the outputs' table: each
// row's variable in tvx(1)'s FIGURES and the files its EXIT STATUS says
// are kept, in the README's figures and the reference's failure paragraph;
// and each variable FIGURES explains is a row.
TEST(Documentation, TheOutputsAreTheTableEverywhere) {
  const std::string page = Read("man/tvx.1.in");
  const std::string figures = Section(page, ".SH FIGURES", ".SH ");
  const std::string kept = Section(page, ".SH EXIT STATUS", ".TP");
  const std::string readme =
      Section(Read("README.md"), "## Figures for the board's web page", "## ");
  const std::string reference = Read("docs/reference.md");
  const std::string failure = reference.substr(reference.find("A failure status means"), 600);
  std::set<std::string> rows;
  for (const OutputRow& row : kOutputs) {
    rows.insert(row.variable);
    EXPECT_NE(kept.find(std::string(row.variable) + "'s"), std::string::npos) << row.variable;
    EXPECT_NE(readme.find(std::string("`") + row.variable + "`"), std::string::npos)
        << row.variable;
    EXPECT_NE(failure.find(std::string("`") + row.variable + "`"), std::string::npos)
        << row.variable;
  }
  std::set<std::string> explained;
  const std::regex bold("\\n\\.B (TVX_[A-Z_]+)\\n");
  for (auto it = std::sregex_iterator(figures.begin(), figures.end(), bold);
       it != std::sregex_iterator(); ++it) {
    explained.insert((*it)[1].str());
  }
  EXPECT_EQ(explained, rows) << "tvx(1), FIGURES";
}

// The README's troubleshooting table, row by row: the line a sysop sees
// and its cause and cure, that cell without its backquotes.
std::map<std::string, std::string> TroubleshootingRows() {
  std::map<std::string, std::string> rows;
  std::istringstream lines(Section(Read("README.md"), "## Troubleshooting", "## "));
  bool header = true;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("|---")) header = false;
    if (header || !line.starts_with("| ")) continue;
    const size_t split = line.find(" | ");
    std::string cure = line.substr(split + 3, line.rfind(" |") - split - 3);
    std::erase(cure, '`');
    rows[line.substr(2, split - 2)] = cure;
  }
  return rows;
}

// Each cure the programs give is on the README's row of the failure it
// mends, and that row says what the cure does in the cure's own words.
TEST(Documentation, EachCureIsOnTheRowOfTheFailureItMends) {
  const std::map<std::string, std::string> rows = TroubleshootingRows();
  ASSERT_GE(rows.size(), 10u) << "README.md has no troubleshooting table";
  for (const CureRow& cure : kCures) {
    const std::string words(cure.words);
    const auto row = rows.find(std::string(cure.failure));
    ASSERT_NE(row, rows.end()) << "no README row for \"" << cure.failure << "\", which \"" << words
                               << "\" mends";
    EXPECT_NE(words.find(cure.shown), std::string::npos) << words;
    EXPECT_NE(row->second.find(cure.shown), std::string::npos)
        << "README's row for " << cure.failure << " does not say \"" << cure.shown << "\" of \""
        << words << "\"";
  }
}

// Each row of the README's troubleshooting table is a failure that a cure
// of the table mends, or one whose own line says what to do (or that is
// systemd's): a row of a cure no longer given fails here.
TEST(Documentation, EachTroubleshootingRowIsAFailureThatACureMends) {
  const std::set<std::string> cured_by_their_line = {
      "`unsafe for a run as root: PART belongs to bbs; run tvx as bbs`",
      "`PART is a link of X's; a run as Y follows only its own links and root's`",
      "`... is the template itself.  Nothing written.`",
      "the refreshes on change stopped, the timer still runs",
  };
  std::set<std::string> mended;
  for (const CureRow& cure : kCures) mended.insert(std::string(cure.failure));
  for (const auto& [line, cure] : TroubleshootingRows()) {
    EXPECT_TRUE(mended.count(line) + cured_by_their_line.count(line) == 1)
        << "README's troubleshooting row " << line
        << " is no failure of the cures' table (or is also one)";
  }
}

// One version, upstream's: CMakeLists.txt's project() is what the release
// notes' latest entry and, where debian/ is there (not in a release
// tarball), the Debian changelog's latest entry say.
TEST(Documentation, TheVersionIsUpstreamsEverywhere) {
  std::smatch m;
  const std::string cmake = Read("CMakeLists.txt");
  ASSERT_TRUE(std::regex_search(cmake, m, std::regex(R"(project\(tvx VERSION ([0-9.]+) )")));
  const std::string version = m[1];
  EXPECT_EQ(version, TVX_VERSION);
  const std::string news = Read("NEWS.md");
  ASSERT_TRUE(std::regex_search(news, m, std::regex(R"(\n## ([0-9.]+) )")));
  EXPECT_EQ(m[1], version) << "NEWS.md's latest entry";
  if (!std::ifstream(kSource + "/debian/changelog").good()) return;
  const std::string changelog = Read("debian/changelog");
  ASSERT_TRUE(std::regex_search(changelog, m, std::regex(R"(^tvx \(([0-9.]+)-[0-9]+\))")));
  EXPECT_EQ(m[1], version) << "debian/changelog's latest entry";
}

// Every link of the README and of the pages it links to leads to a file
// that is there: the pages under docs/, the picture, the README itself.
TEST(Documentation, EveryLinkLeadsToAFile) {
  for (const std::string page : {"README.md", "docs/reference.md", "docs/safety.md",
                                 "docs/performance.md", "docs/development.md"}) {
    const std::string text = Read(page);
    const std::string folder = page.substr(0, page.rfind('/') + 1);
    const std::regex link(R"(\]\(([^)#:]+)(#[^)]*)?\))");
    int links = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), link);
         it != std::sregex_iterator(); ++it) {
      const std::string target = folder + (*it)[1].str();
      EXPECT_TRUE(std::ifstream(kSource + "/" + target).good()) << page << " links to " << target;
      ++links;
    }
    EXPECT_GT(links, 0) << page;
  }
}

// The long options a text names ("--check"), with roff's "\-" read as "-".
std::set<std::string> LongOptions(const std::string& text) {
  const std::string plain = std::regex_replace(text, std::regex("\\\\-"), "-");
  std::set<std::string> found;
  const std::regex option("--[a-z][a-z-]*");
  for (auto it = std::sregex_iterator(plain.begin(), plain.end(), option);
       it != std::sregex_iterator(); ++it) {
    found.insert(it->str());
  }
  return found;
}

// Each manual page's options, in its SYNOPSIS and OPTIONS, are those that
// the program's --help names.
TEST(Documentation, EachPagesOptionsAreItsHelps) {
  const struct {
    std::string program;
    const char* page;
  } kPrograms[] = {{TVX_BINARY, "man/tvx.1.in"},
                   {TVXCFG_BINARY, "man/tvxcfg.1.in"},
                   {TVXSHOW_BINARY, "man/tvxshow.1.in"}};
  for (const auto& p : kPrograms) {
    RunOptions options;
    options.arguments = {"--help"};
    const RunResult help = RunProgram(p.program, options);
    ASSERT_EQ(help.status, 0) << p.program;
    const std::string page = Read(p.page);
    std::set<std::string> in_man = LongOptions(Section(page, ".SH SYNOPSIS", ".SH "));
    in_man.merge(LongOptions(Section(page, ".SH OPTIONS", ".SH ")));
    EXPECT_EQ(in_man, LongOptions(help.output)) << p.page;
  }
}

}  // namespace
}  // namespace tvx::testing
