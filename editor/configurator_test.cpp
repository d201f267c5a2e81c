#include "editor/configurator.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <string>

#include "console/headless_terminal.h"
#include "console/painter.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/signals.h"
#include "runtime/kernel/system_calls.h"
#include "tests/support/board.h"
#include "tests/support/temp_dir.h"

namespace tvx {
namespace {

// Whether the test has remounted TVX.CFG's file system read-only.
bool g_remounted = false;

using testing::ReadAll;
using testing::WriteAll;

const KeyEvent kUp{0, 72}, kDown{0, 80}, kEnter{13, 0}, kEsc{27, 0}, kEnd{0, 79};

const std::string kDefaults = testing::ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "609");

// One editor run in a folder of its own.
class Editor {
 public:
  Editor() {
    original_ = ::open(".", O_RDONLY | O_DIRECTORY);
    EXPECT_EQ(::chdir(dir_.path().c_str()), 0);
  }
  ~Editor() {
    EXPECT_EQ(::fchdir(original_), 0);
    ::close(original_);
    ClearBreak();
  }

  void SetFile(const std::string& bytes, mode_t mode = 0644) {
    WriteAll(dir_ / "TVX.CFG", bytes);
    ::chmod((dir_ / "TVX.CFG").c_str(), mode);
    // An old time stamp, which any write would change.
    const timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
    ::utimensat(AT_FDCWD, (dir_ / "TVX.CFG").c_str(), times, 0);
  }
  std::string File() const { return ReadAll(dir_ / "TVX.CFG"); }
  bool Touched() const {
    struct stat st {};
    ::stat((dir_ / "TVX.CFG").c_str(), &st);
    return st.st_mtim.tv_sec != 1000000000;
  }

  void Keys(std::initializer_list<KeyEvent> keys) {
    for (const KeyEvent& k : keys) terminal_.Key(k.ch, k.scan);
  }
  void Type(const std::string& text) { terminal_.Type(text); }

  // The exit status the run would give: 0, a Stop's or a Failure's number.
  int Run() {
    console_.Open();
    int status = 0;
    try {
      ConfiguratorRun(console_, [this] {
        loaded_ = true;
        if (after_load_) after_load_();
      });
    } catch (const Stop& stop) {
      status = stop.status();
    } catch (const Failure& failure) {
      status = failure.number();
      notes_ = failure.notes();
    }
    ClearBreak();
    return status;
  }
  // The lines after a failure's cause: the last is its cure.
  const std::vector<std::string>& notes() const { return notes_; }

  bool loaded() const { return loaded_; }
  // Done once the file has been read: what another program might do then.
  void AfterLoad(std::function<void()> action) { after_load_ = std::move(action); }
  std::string Path(const std::string& name) const { return dir_ / name; }
  bool Drawn() const {
    for (size_t i = 0; i < kCellMemorySize; i += 2) {
      if (console_.Cells()[i] != ' ') return true;
    }
    return false;
  }
  std::string Row(int y, int from = 1, int to = 80) const {
    std::string text;
    for (int x = from; x <= to; ++x) text += static_cast<char>(console_.Cells()[CellOffset(x, y)]);
    return text;
  }
  uint8_t Attr(int x, int y) const { return console_.Cells()[CellOffset(x, y) + 1]; }
  const Console& console() const { return console_; }

 private:
  testing::TempDir dir_;
  int original_ = -1;
  HeadlessTerminal terminal_;
  Console console_{terminal_};
  bool loaded_ = false;
  std::vector<std::string> notes_;
  std::function<void()> after_load_;
};

TEST(Configurator, QuitAtOnceWritesNothing) {
  Editor e;
  const std::string bytes = kDefaults + "tail";
  e.SetFile(bytes);
  e.Keys({kEnd, kEnter});
  EXPECT_EQ(e.Run(), 0);
  EXPECT_EQ(e.File(), bytes);
  EXPECT_FALSE(e.Touched());
  EXPECT_EQ(e.Row(24, 1, 10), "Quiting...");
  EXPECT_EQ(e.Attr(1, 24), 0x07);
  EXPECT_EQ(e.console().WhereX(), 1);
  EXPECT_EQ(e.console().WhereY(), 25);
}

// The bytes a 256-colour terminal gets at each key wait, as the painter
// works them out from the editor's cells.
class PaintingTerminal : public HeadlessTerminal {
 public:
  void Present(const ScreenState& screen) override {
    std::string bytes;
    Paint(screen, shown_, 256, bytes);
    paints.push_back(bytes);
  }
  std::vector<std::string> paints;

 private:
  ShownScreen shown_;
};

TEST(Configurator, SendsLittle) {
  testing::TempDir dir;
  WriteAll(dir / "TVX.CFG", kDefaults);
  const int back = ::open(".", O_RDONLY | O_DIRECTORY);
  ASSERT_EQ(::chdir(dir.path().c_str()), 0);
  PaintingTerminal terminal;
  Console console(terminal);
  console.Open();
  for (const KeyEvent& k : {kDown, kEsc, kEsc, kEnd, kEnter}) terminal.Key(k.ch, k.scan);
  ConfiguratorRun(console);
  EXPECT_EQ(::fchdir(back), 0);
  ::close(back);

  ASSERT_GE(terminal.paints.size(), 4u);
  const size_t first = terminal.paints[0].size();
  const size_t move = terminal.paints[1].size();
  const size_t moved_back = terminal.paints[2].size();
  const size_t redraw = terminal.paints[3].size();
  std::printf("bytes: first paint %zu, bar move %zu, redraw after Esc %zu (bar moved back %zu)\n",
              first, move, redraw, moved_back);
  EXPECT_LE(first, 4096u);
  EXPECT_LE(move, 64u);
  EXPECT_EQ(redraw, 0u);
  EXPECT_LE(moved_back, 64u);
}

// The top or bottom of the menu box: two corners and 20 lines between.
std::string BoxEdge(char left, char right) {
  return std::string(1, left) + std::string(20, '\xC4') + std::string(1, right);
}

TEST(Configurator, PaintsTheScreenOfEveryPass) {
  Editor e;
  e.SetFile(kDefaults);
  e.Keys({kDown, kEnter});
  e.Type("\r");  // Enter alone at the prompt
  e.Keys({kEsc});
  // Third pass: the keys run out at the menu, which ends the run as a break.
  EXPECT_EQ(e.Run(), 255);
  EXPECT_EQ(e.Row(1, 30, 51), "\xDA\xC4\xC4\xC4\xC4[TVX Config]\xC4\xC4\xC4\xC4\xBF");
  EXPECT_EQ(e.Attr(30, 1), 0x08);
  EXPECT_EQ(e.Attr(36, 1), 0x07);
  EXPECT_EQ(e.Attr(45, 1), 0x07);
  EXPECT_EQ(e.Attr(46, 1), 0x08);
  EXPECT_EQ(e.Row(2, 30, 51), BoxEdge('\xDA', '\xBF'));
  EXPECT_EQ(e.Attr(30, 2), 0x08);
  EXPECT_EQ(e.Row(3, 31, 50), "Set back to default ");
  EXPECT_EQ(e.Attr(31, 3), 0x70);  // a new pass starts on the first entry
  EXPECT_EQ(e.Row(7, 31, 50), "Quit                ");
  EXPECT_EQ(e.Row(8, 30, 51), BoxEdge('\xC0', '\xD9'));
  EXPECT_NE(e.Row(1, 1, 29), std::string(29, ' '));  // the logo
  EXPECT_EQ(e.Row(20), std::string(80, ' '));        // the screen was cleared
  EXPECT_EQ(e.File(), kDefaults);
  EXPECT_FALSE(e.Touched());
}

TEST(Configurator, PromptsShowTheCurrentValue) {
  Editor e;
  e.SetFile(testing::ConfigBytes("", "TVXFRAME.ANS", "609"));
  e.Keys({kDown, kEnter});
  EXPECT_EQ(e.Run(), 255);  // keys run out at the prompt: "^C" follows it
  EXPECT_EQ(e.Row(20, 1, 19), "Filename (CR=): ^C ");
  EXPECT_EQ(e.Attr(1, 20), 0x0F);

  Editor a;
  a.SetFile(kDefaults);
  a.Keys({kEnd, kUp, kEnter});
  a.Type("8");
  EXPECT_EQ(a.Run(), 255);
  EXPECT_EQ(a.Row(20, 1, 22), "Areacode (CR=609): 8^C");

  // A name of TVX.CFG's with CR LF in it stays on the prompt's row, each
  // byte a cell of its own.
  Editor c;
  c.SetFile(testing::ConfigBytes("A\r\nB", "TVXFRAME.ANS", "609"));
  c.Keys({kDown, kEnter});
  EXPECT_EQ(c.Run(), 255);
  EXPECT_EQ(c.Row(20, 1, 23), "Filename (CR=A\r\nB): ^C ");
  EXPECT_EQ(c.Row(21, 1, 10), std::string(10, ' '));
}

// A name DOS cannot hold is stored as entered, and the next screen says so
// in one line; a DOS name, or a value kept with Enter, draws the same
// screen as ever.
TEST(Configurator, SaysWhenANameIsNoDosName) {
  struct Case {
    const char* typed;
    std::string notice;  // row 22; "" for none
  };
  const std::string blank(80, ' ');
  const Case cases[] = {
      {"CALLSTATS.AN\r",
       "CALLSTATS.AN is not a DOS 8.3 name: DOS programs will not find it by that name."},
      {"A.B.C\r", "A.B.C is not a DOS 8.3 name: DOS programs will not find it by that name."},
      {"CALLS.ANS\r", ""},
      {"\r", ""},
  };
  Editor plain;
  plain.SetFile(kDefaults);
  plain.Keys({kEnd, kEnter});
  ASSERT_EQ(plain.Run(), 0);
  for (const Case& c : cases) {
    Editor e;
    e.SetFile(kDefaults);
    e.Keys({kDown, kDown, kEnter});  // Filename to read
    e.Type(c.typed);
    e.Keys({kEnd, kEnter});
    ASSERT_EQ(e.Run(), 0) << c.typed;
    const std::string name = std::string(c.typed).substr(0, std::string(c.typed).size() - 1);
    const std::string stored = name.empty() ? "TVXFRAME.ANS" : name;
    const std::string file = e.File();
    EXPECT_EQ(file[13], static_cast<char>(stored.size())) << c.typed;  // TemplateName as entered
    EXPECT_EQ(file.substr(14, stored.size()), stored) << c.typed;
    // Quit's line at the bottom scrolls the screen up one row, so the
    // notice, drawn on row 22, ends on row 21; every other row is as ever.
    EXPECT_EQ(e.Row(21),
              c.notice.empty() ? plain.Row(21) : c.notice + std::string(80 - c.notice.size(), ' '))
        << c.typed;
    if (!c.notice.empty()) {
      EXPECT_EQ(e.Attr(1, 21), 0x0E) << c.typed;
    }
    for (int y = 1; y <= 25; ++y) {
      if (y != 21) {
        EXPECT_EQ(e.Row(y), plain.Row(y)) << c.typed << " row " << y;
      }
    }
  }
}

TEST(Configurator, WritesBackOnlyARealChange) {
  struct Case {
    const char* name;
    std::string before;
    std::function<void(Editor&)> keys;
    std::string after;
  };
  const std::string odd = testing::ConfigBytes("A.ANS", "B.ANS", "215");
  std::string tail = kDefaults + "after thirty";
  tail[9] = 'q';  // a byte past OutputName's length
  const Case cases[] = {
      {"defaults on defaults", tail,
       [](Editor& e) {
         e.Keys({kEnter, kEnd, kEnter});
       },
       tail},
      {"a value typed back", kDefaults,
       [](Editor& e) {
         e.Keys({kDown, kEnter});
         e.Type("X.ANS\r");
         e.Keys({kDown, kEnter});
         e.Type("TVX.ANS\r");
         e.Keys({kEnd, kEnter});
       },
       kDefaults},
      {"Enter alone keeps the value", kDefaults,
       [](Editor& e) {
         e.Keys({kDown, kDown, kEnter});
         e.Type("\r");
         e.Keys({kEnd, kEnter});
       },
       kDefaults},
      {"defaults", odd,
       [](Editor& e) {
         e.Keys({kEnter, kEnd, kEnter});
       },
       kDefaults},
      {"sixteen letters keep twelve", kDefaults,
       [](Editor& e) {
         e.Keys({kDown, kDown, kEnter});
         e.Type("ABCDEFGHIJKLMNOP\r");
         e.Keys({kEnd, kEnter});
       },
       testing::ConfigBytes("TVX.ANS", "ABCDEFGHIJKL", "609")},
      {"five digits keep three", kDefaults,
       [](Editor& e) {
         e.Keys({kEnd, kUp, kEnter});
         e.Type("21599\r");
         e.Keys({kEnd, kEnter});
       },
       testing::ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "215")},
      {"values are stored as typed", kDefaults,
       [](Editor& e) {
         e.Keys({kDown, kEnter});
         e.Type(" low case\r");
         e.Keys({kEnd, kEnter});
       },
       testing::ConfigBytes(" low case", "TVXFRAME.ANS", "609")},
  };
  for (const Case& c : cases) {
    Editor e;
    e.SetFile(c.before);
    c.keys(e);
    EXPECT_EQ(e.Run(), 0) << c.name;
    EXPECT_EQ(e.File(), c.after) << c.name;
    EXPECT_EQ(e.Touched(), c.before != c.after) << c.name;
  }
}

TEST(Configurator, ASaveRewritesThirtyBytesInPlace) {
  Editor e;
  std::string before = kDefaults + "rest of the file";
  before[10] = 'k';  // past OutputName
  e.SetFile(before);
  e.Keys({kEnd, kUp, kEnter});
  e.Type("21\r");
  e.Keys({kEnd, kEnter});
  ASSERT_EQ(e.Run(), 0);
  std::string expected = before;
  expected[26] = 2;  // the new, shorter AreaCode; the old '9' stays past it
  expected[27] = '2';
  expected[28] = '1';
  EXPECT_EQ(e.File(), expected);
}

// TVX.CFG replaced by a rename while the editor runs: the change goes onto
// the file that now has the name, whose other fields stay, and the old,
// unlinked one is left alone. With
// no file at the name any more, the save fails as a missing TVX.CFG does.
TEST(Configurator, SavesWhereTheNameNowLeads) {
  const std::string replacement = testing::ConfigBytes("NEW.ANS", "NEWFRAME.ANS", "856") + "tail";
  {
    Editor e;
    e.SetFile(kDefaults);
    e.AfterLoad([&] {
      EXPECT_EQ(::link(e.Path("TVX.CFG").c_str(), e.Path("old").c_str()),
                0);  // keeps the old file to look at
      WriteAll(e.Path("new"), replacement);
      ::rename(e.Path("new").c_str(), e.Path("TVX.CFG").c_str());
    });
    e.Keys({kEnd, kUp, kEnter});
    e.Type("215\r");
    e.Keys({kEnd, kEnter});
    ASSERT_EQ(e.Run(), 0);
    EXPECT_EQ(e.File(), testing::ConfigBytes("NEW.ANS", "NEWFRAME.ANS", "215") + "tail");
    EXPECT_EQ(ReadAll(e.Path("old")), kDefaults);
  }
  {
    Editor e;
    e.SetFile(kDefaults);
    e.AfterLoad([&] { ::unlink(e.Path("TVX.CFG").c_str()); });
    e.Keys({kEnd, kUp, kEnter});
    e.Type("215\r");
    e.Keys({kEnd, kEnter});
    EXPECT_EQ(e.Run(), 2);  // never a success for a save that reached no TVX.CFG
    EXPECT_FALSE(testing::Exists(e.Path("TVX.CFG")));
  }
}

// Changed under the editor before Quit, as another account or a careless
// sysop might: the save writes only into a writable regular file of the
// owner it read, so each ends with 5 and every file as it was.
TEST(Configurator, WritesOnlyIntoTheFileItRead) {
  const bool root = ::geteuid() == 0;
  constexpr uid_t kOther = 65534;
  const std::string own = "the sysop's own file\n";
  struct Case {
    const char* name;
    bool needs_root;  // to give a file or a link to another account
    std::function<void(Editor&)> change;
    std::string tvx_cfg;  // TVX.CFG after the run ("" : as it was)
  };
  const Case cases[] = {
      {"made read-only", false, [](Editor& e) { ::chmod(e.Path("TVX.CFG").c_str(), 0444); }, ""},
      {"another account's link renamed over it", true,
       [](Editor& e) {
         EXPECT_EQ(::symlink(e.Path("own").c_str(), e.Path("link").c_str()), 0);
         EXPECT_EQ(::lchown(e.Path("link").c_str(), kOther, kOther), 0);
         ::rename(e.Path("link").c_str(), e.Path("TVX.CFG").c_str());
       },
       "the sysop's own file\n"},
      {"another account's file renamed over it", true,
       [](Editor& e) {
         WriteAll(e.Path("new"), kDefaults);
         EXPECT_EQ(::chown(e.Path("new").c_str(), kOther, kOther), 0);
         ::rename(e.Path("new").c_str(), e.Path("TVX.CFG").c_str());
       },
       kDefaults},
      {"given to another account", true,
       [](Editor& e) { EXPECT_EQ(::chown(e.Path("TVX.CFG").c_str(), kOther, kOther), 0); }, ""},
      {"its file system remounted read-only", false, [](Editor&) { g_remounted = true; }, ""},
      {"a folder renamed over it", false,
       [](Editor& e) {
         ::mkdir(e.Path("folder").c_str(), 0755);
         ::rename(e.Path("TVX.CFG").c_str(), e.Path("kept").c_str());
         ::rename(e.Path("folder").c_str(), e.Path("TVX.CFG").c_str());
       },
       "(a folder)"},
  };
  for (const Case& c : cases) {
    if (c.needs_root && !root) continue;
    Editor e;
    e.SetFile(kDefaults);
    WriteAll(e.Path("own"), own);
    ::chmod(e.Path("own").c_str(), 0600);
    e.AfterLoad([&] { c.change(e); });
    e.Keys({kEnd, kUp, kEnter});
    e.Type("215\r");
    e.Keys({kEnd, kEnter});
    // Its file system, as fstatvfs tells it: read-only once remounted.
    g_remounted = false;
    SystemCalls calls = RealSystemCalls();
    calls.fstatvfs = [](int fd, struct statvfs* fs) {
      const int rc = RealSystemCalls().fstatvfs(fd, fs);
      if (g_remounted) fs->f_flag |= ST_RDONLY;
      return rc;
    };
    {
      const ScopedSystemCalls scoped(calls);
      EXPECT_EQ(e.Run(), 5) << c.name;
    }
    EXPECT_EQ(ReadAll(e.Path("own")), own) << c.name;
    struct stat st {};
    ::lstat(e.Path("TVX.CFG").c_str(), &st);
    const std::string now = S_ISDIR(st.st_mode) ? "(a folder)" : e.File();
    EXPECT_EQ(now, c.tvx_cfg.empty() ? kDefaults : c.tvx_cfg) << c.name;
  }
}

// A DOS emulator may have named it in lower case.
TEST(Configurator, FindsALowerCaseTvxCfg) {
  Editor e;
  WriteAll(e.Path("tvx.cfg"), kDefaults);
  e.Keys({kEnd, kUp, kEnter});
  e.Type("215\r");
  e.Keys({kEnd, kEnter});
  ASSERT_EQ(e.Run(), 0);
  EXPECT_EQ(ReadAll(e.Path("tvx.cfg")), testing::ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "215"));
  EXPECT_FALSE(testing::Exists(e.Path("TVX.CFG")));
}

TEST(Configurator, ALengthBeyondTheCapacityIsShownAsTheCapacity) {
  Editor e;
  std::string before = kDefaults;
  before[26] = 9;  // AreaCode says 9 characters
  e.SetFile(before);
  e.Keys({kEnd, kUp, kEnter});
  e.Type("\r");
  e.Keys({kEnd, kEnter});
  ASSERT_EQ(e.Run(), 0);
  EXPECT_EQ(e.File(), before);  // compared as "609": unchanged, not written
  EXPECT_FALSE(e.Touched());
}

TEST(Configurator, FailsBeforeDrawingOnABadFile) {
  struct Case {
    const char* name;
    std::string bytes;
    mode_t mode;
    bool exists;
    int status;
  };
  const Case cases[] = {
      {"missing", "", 0644, false, 2},
      {"read-only", kDefaults, 0444, true, 5},
      {"short", kDefaults.substr(0, 29), 0644, true, 100},
  };
  for (const Case& c : cases) {
    Editor e;
    if (c.exists) e.SetFile(c.bytes, c.mode);
    e.Keys({kEnd, kEnter});
    EXPECT_EQ(e.Run(), c.status) << c.name;
    EXPECT_FALSE(e.loaded()) << c.name;
    EXPECT_FALSE(e.Drawn()) << c.name;
    // Each ends with its cure: the default copied in, or given its write bit.
    ASSERT_FALSE(e.notes().empty()) << c.name;
    EXPECT_TRUE(e.notes().back().starts_with("to mend: ")) << c.name << ": " << e.notes().back();
  }
}

// Another account's TVX.CFG, which this one may not write: the cure is to
// edit it as that account, never to give the board's file away.
TEST(Configurator, AnotherAccountsSettingsAreEditedAsThatAccount) {
  Editor e;
  e.SetFile(kDefaults, 0644);
  ASSERT_EQ(::chown(e.Path("TVX.CFG").c_str(), 65534, 65534), ::geteuid() == 0 ? 0 : -1);
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give the file to another account";
  // Root could write it: the open for writing is refused as it would be
  // for any other account.
  SystemCalls calls = RealSystemCalls();
  calls.openat = [](int folder, const char* name, int flags, mode_t mode) {
    if (std::string(name) == "TVX.CFG" && (flags & O_ACCMODE) != O_RDONLY) {
      errno = EACCES;
      return -1;
    }
    return RealSystemCalls().openat(folder, name, flags, mode);
  };
  int status = 0;
  {
    const ScopedSystemCalls scoped(calls);
    status = e.Run();
  }
  EXPECT_EQ(status, 5);
  ASSERT_FALSE(e.notes().empty());
  EXPECT_EQ(e.notes().back(), "to mend: run tvxcfg as nobody (sudo -u nobody tvxcfg)");
  EXPECT_FALSE(e.Drawn());
}

// Another editor, or another tool, that saved TVX.CFG while this one ran:
// at Quit only the fields this run changed are put onto the file's record,
// so the other save's fields stay; where both changed a field, the later
// save wins. Nothing is written when the result is what the file holds.
TEST(Configurator, KeepsAnotherSaveMadeDuringTheRun) {
  struct Case {
    const char* name;
    std::string saved_meanwhile;  // the whole file after the other save
    std::function<void(Editor&)> keys;
    std::string after;
  };
  const auto area = [](const char* code) {
    return [code](Editor& e) {
      e.Keys({kEnd, kUp, kEnter});
      e.Type(std::string(code) + "\r");
      e.Keys({kEnd, kEnter});
    };
  };
  std::string tail_byte = testing::ConfigBytes("OTHER.ANS", "TVXFRAME.ANS", "609");
  tail_byte[29] = 'x';  // past a one-character AreaCode
  std::string one_character = tail_byte;
  one_character[26] = 1;
  one_character[27] = '7';
  const Case cases[] = {
      {"the other saved OutputName, this run AreaCode",
       testing::ConfigBytes("OTHER.ANS", "TVXFRAME.ANS", "609"), area("215"),
       testing::ConfigBytes("OTHER.ANS", "TVXFRAME.ANS", "215")},
      {"both changed AreaCode: this later save wins",
       testing::ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "856"), area("215"),
       testing::ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "215")},
      {"the bytes past a value stay as the file has them", tail_byte, area("7"), one_character},
      {"the other save already holds this run's change",
       testing::ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "215") + "tail", area("215"),
       testing::ConfigBytes("TVX.ANS", "TVXFRAME.ANS", "215") + "tail"},
  };
  for (const Case& c : cases) {
    Editor e;
    e.SetFile(kDefaults);
    e.AfterLoad([&] { e.SetFile(c.saved_meanwhile); });
    c.keys(e);
    EXPECT_EQ(e.Run(), 0) << c.name;
    EXPECT_EQ(e.File(), c.after) << c.name;
    EXPECT_EQ(e.Touched(), c.saved_meanwhile != c.after) << c.name;
  }
}

// A break after a change: nothing is written, whatever was changed.
TEST(Configurator, ABreakLeavesTheFileAlone) {
  Editor e;
  const std::string odd = testing::ConfigBytes("A.ANS", "B.ANS", "215");
  e.SetFile(odd);
  // Defaults, then the menu again; there the keys run out, which ends the
  // run as a break does.
  e.Keys({kEnter});
  EXPECT_EQ(e.Run(), 255);
  EXPECT_TRUE(e.loaded());
  EXPECT_NE(e.Row(3).find("Set back to default"), std::string::npos);  // the menu came back
  EXPECT_EQ(e.File(), odd);
  EXPECT_FALSE(e.Touched());
}

}  // namespace
}  // namespace tvx
