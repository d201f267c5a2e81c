/*
 * Runs a Console on a LineTerminal that writes into a pipe and compares the exact bytes. Capture
 * builds both, passes the console to a body and returns what came out. The break test also keeps
 * the Stop status and clears the request afterwards.
 */
#include "console/line_terminal.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "console/console.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/signals.h"

namespace tvx {
namespace {

// Writes lines through a console on a line terminal into a pipe.
std::string Capture(bool is_terminal, bool colour, const std::function<void(Console&)>& body) {
  int fds[2];
  EXPECT_EQ(::pipe(fds), 0);
  {
    LineTerminal terminal(fds[1], is_terminal, colour);
    Console console(terminal);
    console.Open();
    body(console);
    console.Flush();
  }
  ::close(fds[1]);
  std::string out;
  char buffer[512];
  // The write end is already closed, so read returns 0 after the last byte. Nothing reads while
  // body runs, so its output must fit in the pipe's buffer.
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
  ::close(fds[0]);
  return out;
}

TEST(LineTerminal, ColoursTheForegroundOnlyOnAColourTerminal) {
  auto body = [](Console& c) {
    c.SetTextColor(15);
    c.WriteLine("Done...");
  };
  EXPECT_EQ(Capture(true, true, body), "\x1b[97mDone...\r\x1b[39m\n");
  EXPECT_EQ(Capture(true, false, body), "Done...\r\n");
  EXPECT_EQ(Capture(false, false, body), "Done...\n");  // a log gets Unix line ends
}

TEST(LineTerminal, ShowsCodePage437AndNoRawControlBytes) {
  auto body = [](Console& c) { c.WriteText(std::string("\xDB\x1b[2J\x01", 6)); };
  EXPECT_EQ(Capture(false, false, body), "\u2588\u2190[2J\u263A");
}

TEST(LineTerminal, ABreakShowsTheLineThenCaretC) {
  std::string out;
  int status = 0;
  out = Capture(false, false, [&](Console& c) {
    // The break is already requested, yet the line comes out whole before Stop is thrown.
    RequestBreak();
    try {
      c.WriteLine("Processing areacode: 609");
    } catch (const Stop& stop) {
      status = stop.status();
    }
  });
  ClearBreak();
  EXPECT_EQ(status, 255);
  EXPECT_EQ(out, "Processing areacode: 609\n^C\n");
}

}  // namespace
}  // namespace tvx
