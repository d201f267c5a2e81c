/*
 * Strips a run of the Linux capabilities it was started with, working on both sides of the account
 * switch. One entry point runs before setuid and removes the securebits that would stop the kernel
 * from clearing the sets; the other runs afterwards, works out what may remain from the effective
 * user id, writes it and reads it back. The sets travel as 64-bit masks, which Read and Write
 * convert from and to the kernel's pairs of 32-bit words. Failures end the run with access denied,
 * except in the step before the switch, which ignores them.
 */
#include "runtime/process/capabilities.h"

#include <linux/capability.h>
#include <linux/securebits.h>
#include <sys/prctl.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "runtime/failure/error_number.h"
#include "runtime/failure/failure.h"
#include "runtime/kernel/system_calls.h"

namespace tvx {
namespace {

// capabilities(7)'s names, by number.
constexpr const char* kNames[] = {"cap_chown",
                                  "cap_dac_override",
                                  "cap_dac_read_search",
                                  "cap_fowner",
                                  "cap_fsetid",
                                  "cap_kill",
                                  "cap_setgid",
                                  "cap_setuid",
                                  "cap_setpcap",
                                  "cap_linux_immutable",
                                  "cap_net_bind_service",
                                  "cap_net_broadcast",
                                  "cap_net_admin",
                                  "cap_net_raw",
                                  "cap_ipc_lock",
                                  "cap_ipc_owner",
                                  "cap_sys_module",
                                  "cap_sys_rawio",
                                  "cap_sys_chroot",
                                  "cap_sys_ptrace",
                                  "cap_sys_pacct",
                                  "cap_sys_admin",
                                  "cap_sys_boot",
                                  "cap_sys_nice",
                                  "cap_sys_resource",
                                  "cap_sys_time",
                                  "cap_sys_tty_config",
                                  "cap_mknod",
                                  "cap_lease",
                                  "cap_audit_write",
                                  "cap_audit_control",
                                  "cap_setfcap",
                                  "cap_mac_override",
                                  "cap_mac_admin",
                                  "cap_syslog",
                                  "cap_wake_alarm",
                                  "cap_block_suspend",
                                  "cap_audit_read",
                                  "cap_perfmon",
                                  "cap_bpf",
                                  "cap_checkpoint_restore"};

// The SECURE_ constants are bit numbers, so each is shifted into a mask. Their lock bits are
// separate bits and are not part of this mask.
constexpr unsigned kSecurebitsThatKeep = (1u << SECURE_KEEP_CAPS) | (1u << SECURE_NO_SETUID_FIXUP);

// The three sets, each as 64 bits.
struct Sets {
  // Bit n of each mask stands for capability number n.
  uint64_t effective = 0;
  uint64_t permitted = 0;
  uint64_t inheritable = 0;
};

// Version 3 is the layout with two data elements per call, and pid 0 means the calling thread.
__user_cap_header_struct Header() { return {_LINUX_CAPABILITY_VERSION_3, 0}; }

Sets Read(CallSite where) {
  __user_cap_header_struct header = Header();
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (Sys().capget(&header, data) != 0) {
    Fail(ExitStatus::kAccessDenied, "", "cannot read the run's capabilities: " + ErrorText(errno),
         where);
  }
  // The high word is widened before the shift, since shifting a 32-bit value by 32 is undefined.
  // Capability 39, for instance, is bit 7 of the high word.
  auto join = [](uint32_t low, uint32_t high) { return low | (uint64_t{high} << 32); };
  return {join(data[0].effective, data[1].effective), join(data[0].permitted, data[1].permitted),
          join(data[0].inheritable, data[1].inheritable)};
}

// Replaces all three sets in one call, so the caller must pass the full wanted state and not a
// difference. Giving capabilities up needs no privilege.
void Write(const Sets& sets, CallSite where) {
  __user_cap_header_struct header = Header();
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  for (int half = 0; half < 2; ++half) {
    const int shift = 32 * half;
    data[half].effective = static_cast<uint32_t>(sets.effective >> shift);
    data[half].permitted = static_cast<uint32_t>(sets.permitted >> shift);
    data[half].inheritable = static_cast<uint32_t>(sets.inheritable >> shift);
  }
  if (Sys().capset(&header, data) != 0) {
    Fail(ExitStatus::kAccessDenied, "", "cannot drop the run's capabilities: " + ErrorText(errno),
         where);
  }
}

// Gives the set's names in bit order, separated by commas, for the failure's text: 0x6 gives
// "cap_dac_override,cap_dac_read_search". A bit past the table is shown by number, such as cap_41,
// so a newer kernel's capability is still reported.
std::string Named(uint64_t set) {
  std::string names;
  for (unsigned bit = 0; bit < 64; ++bit) {
    if ((set >> bit & 1) == 0) continue;
    if (!names.empty()) names += ',';
    names += bit < std::size(kNames) ? kNames[bit] : "cap_" + std::to_string(bit);
  }
  return names;
}

constexpr uint64_t Bit(int cap) { return uint64_t{1} << cap; }

}  // namespace

void ClearKeepingSecurebits() {
  const int bits = Sys().prctl(PR_GET_SECUREBITS, 0, 0, 0, 0);
  // A negative answer is a failed call and 0 means no bit is set; both leave nothing to change.
  if (bits <= 0 || (static_cast<unsigned>(bits) & kSecurebitsThatKeep) == 0) return;
  // Fails when the bits are locked; the sets are cleared after the switch
  // all the same.
  (void)Sys().prctl(PR_SET_SECUREBITS, static_cast<unsigned>(bits) & ~kSecurebitsThatKeep, 0, 0, 0);
}

void SettleCapabilities(CallSite where) {
  // The effective id decides which sets are allowed, so this has to run after any switch.
  const bool root = Sys().geteuid() == 0;
  const Sets before = Read(where);
  // Nothing handed on: the ambient set, which would pass the capabilities
  // on to a child. It is part of permitted and inheritable alike (the
  // kernel's rule), so only a run with both can have one. Clearing it
  // needs no privilege.
  if ((before.permitted & before.inheritable) != 0 &&
      Sys().prctl(PR_CAP_AMBIENT, PR_CAP_AMBIENT_CLEAR_ALL, 0, 0, 0) != 0 && errno != EINVAL) {
    // EINVAL is let through because a kernel that has no ambient set rejects the option that way.
    Fail(ExitStatus::kAccessDenied, "",
         "cannot clear the ambient capabilities: " + ErrorText(errno), where);
  }
  const uint64_t identity = Bit(CAP_SETUID) | Bit(CAP_SETGID) | Bit(CAP_SETPCAP);
  // Root's sets are masked from what it already had, so nothing is added: 0xC1 (chown, setgid,
  // setuid) becomes 0x1.
  const Sets wanted =
      root ? Sets{before.effective & ~identity, before.permitted & ~identity, 0} : Sets{};
  // By the same rule, these two being as wanted leave it empty.
  const bool written = before.effective != wanted.effective ||
                       before.permitted != wanted.permitted || before.inheritable != 0;
  if (written) Write(wanted, where);
  // The sets are read again after a write because capset's success alone is not taken as proof;
  // without a write the first reading still holds.
  const Sets after = written ? Read(where) : before;
  std::string left;
  auto add = [&](const char* set, uint64_t extra) {
    if (extra == 0) return;
    if (!left.empty()) left += "; ";
    left += std::string(set) + " " + Named(extra);
  };
  // Only surplus bits count here; a wanted bit that is absent is not a failure. Inheritable is
  // compared with nothing, as it must be empty for root too.
  add("effective", after.effective & ~wanted.effective);
  add("permitted", after.permitted & ~wanted.permitted);
  add("inheritable", after.inheritable);
  if (!left.empty()) {
    Fail(ExitStatus::kAccessDenied, "",
         "capabilities left after they were dropped (" + left +
             "): the run would do more than its account may",
         where);
  }
}

}  // namespace tvx
