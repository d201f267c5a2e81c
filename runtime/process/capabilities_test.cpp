/*
 * Checks the settling of capabilities against a simulated process, so that no real privilege is
 * needed or changed. Settle loads a starting state into g_kernel, puts the fake calls into a copy
 * of the call table, and turns a failure into its reason text. The fakes read and change that one
 * global, which the tests then inspect for the sets left and the number of writes. One test covers
 * runs that end properly, the other a kernel that keeps or refuses what it was told to drop.
 */
#include "runtime/process/capabilities.h"

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/prctl.h>

#include <cstdint>
#include <string>

#include "runtime/failure/failure.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {
namespace {

constexpr uint64_t Bit(int cap) { return uint64_t{1} << cap; }

// A kernel's view of one process's capabilities, behind the call table.
struct FakeKernel {
  // Not root unless a case says so.
  uid_t euid = 1000;
  uint64_t effective = 0, permitted = 0, inheritable = 0, ambient = 0;
  bool capset_ignored = false;  // a kernel that answers 0 and changes nothing
  // When not 0, capset fails with this as errno.
  int capset_error = 0;
  // Counts every capset call, also those that fail or are ignored.
  int capsets = 0;
};
FakeKernel g_kernel;

int FakeCapget(__user_cap_header_struct*, __user_cap_data_struct* data) {
  for (int half = 0; half < 2; ++half) {
    data[half].effective = static_cast<uint32_t>(g_kernel.effective >> (32 * half));
    data[half].permitted = static_cast<uint32_t>(g_kernel.permitted >> (32 * half));
    data[half].inheritable = static_cast<uint32_t>(g_kernel.inheritable >> (32 * half));
  }
  return 0;
}

int FakeCapset(__user_cap_header_struct*, const __user_cap_data_struct* data) {
  ++g_kernel.capsets;
  if (g_kernel.capset_error != 0) {
    errno = g_kernel.capset_error;
    return -1;
  }
  // Returns after the call was counted but before any set changes, so only reading back can reveal
  // it.
  if (g_kernel.capset_ignored) return 0;
  auto join = [](uint32_t low, uint32_t high) { return low | (uint64_t{high} << 32); };
  g_kernel.effective = join(data[0].effective, data[1].effective);
  g_kernel.permitted = join(data[0].permitted, data[1].permitted);
  g_kernel.inheritable = join(data[0].inheritable, data[1].inheritable);
  // An ambient capability must be both permitted and inheritable, so lowering either set lowers
  // this one too.
  g_kernel.ambient &= g_kernel.permitted & g_kernel.inheritable;
  return 0;
}

int FakePrctl(int option, unsigned long a, unsigned long, unsigned long, unsigned long) {
  if (option == PR_CAP_AMBIENT && a == PR_CAP_AMBIENT_CLEAR_ALL) {
    g_kernel.ambient = 0;
    return 0;
  }
  // Every other option is refused, as by a kernel that does not know it.
  errno = EINVAL;
  return -1;
}

uid_t FakeGeteuid() { return g_kernel.euid; }

// Runs SettleCapabilities on kernel; the failure's reason, "" for none.
std::string Settle(const FakeKernel& kernel) {
  // The state is copied into the global and stays there after the return, which is how a test can
  // look at the result.
  g_kernel = kernel;
  // Starts from the current table, so calls not replaced below keep their present function.
  SystemCalls calls = Sys();
  calls.capget = FakeCapget;
  calls.capset = FakeCapset;
  calls.prctl = FakePrctl;
  calls.geteuid = FakeGeteuid;
  const ScopedSystemCalls scoped(calls);
  std::string reason;
  try {
    SettleCapabilities();
  } catch (const Failure& f) {
    // Whatever the reason, the failure's number must be 5.
    EXPECT_EQ(f.number(), 5);
    reason = f.reason();
  }
  return reason;
}

TEST(Capabilities, NothingHandedOverIsKept) {
  const uint64_t read_search = Bit(CAP_DAC_READ_SEARCH);
  // Mixes the three identity capabilities with four others, so the root case shows both halves of
  // the rule: the three go and the four stay.
  const uint64_t all = Bit(CAP_CHOWN) | Bit(CAP_DAC_OVERRIDE) | read_search | Bit(CAP_SETGID) |
                       Bit(CAP_SETUID) | Bit(CAP_SETPCAP) | Bit(CAP_SYS_ADMIN);
  const uint64_t identity = Bit(CAP_SETUID) | Bit(CAP_SETGID) | Bit(CAP_SETPCAP);
  const struct {
    const char* name;
    FakeKernel before;
    uint64_t effective, permitted;  // what must be left
    int capsets;
  } kCases[] = {
      {"a run with none makes no change", {}, 0, 0, 0},
      {"the board's account with an ambient capability",
       {.effective = read_search,
        .permitted = read_search,
        .inheritable = read_search,
        .ambient = read_search},
       0,
       0,
       1},
      {"a switched run that kept root's sets", {.effective = all, .permitted = all}, 0, 0, 1},
      {"root keeps what root runs need, not what changes who it is",
       {.euid = 0,
        .effective = all,
        .permitted = all,
        .inheritable = read_search,
        .ambient = read_search},
       all & ~identity,
       all & ~identity,
       1},
  };
  // The number of writes is checked as well: a run that has nothing to drop must not call capset
  // at all.
  for (const auto& c : kCases) {
    EXPECT_EQ(Settle(c.before), "") << c.name;
    EXPECT_EQ(g_kernel.effective, c.effective) << c.name;
    EXPECT_EQ(g_kernel.permitted, c.permitted) << c.name;
    EXPECT_EQ(g_kernel.inheritable, 0u) << c.name;
    EXPECT_EQ(g_kernel.ambient, 0u) << c.name;
    EXPECT_EQ(g_kernel.capsets, c.capsets) << c.name;
  }
}

TEST(Capabilities, ACapabilityLeftEndsTheRunNamingIt) {
  const uint64_t kept = Bit(CAP_DAC_READ_SEARCH) | Bit(CAP_SETUID);
  // Success is claimed but nothing changes, so both sets are named, in bit order (2, then 7);
  // inheritable was empty and is left out. In the second call capset itself fails, and the run
  // ends before the sets are read back.
  EXPECT_EQ(Settle({.effective = kept, .permitted = kept, .capset_ignored = true}),
            "capabilities left after they were dropped (effective cap_dac_read_search,cap_setuid; "
            "permitted cap_dac_read_search,cap_setuid): the run would do more than its account "
            "may");
  EXPECT_EQ(Settle({.effective = kept, .permitted = kept, .capset_error = EPERM}),
            "cannot drop the run's capabilities: Operation not permitted");
}

}  // namespace
}  // namespace tvx
