#pragma once
// Whether a write will find room, asked before it is made: within the
// file-size limit (RLIMIT_FSIZE) for the file's final size, and on the
// folder's file system for what the write adds (the blocks a user may
// take; root's, for root). Fails as the write would: EFBIG and ENOSPC,
// both 101. What cannot be asked (a file system that gives no counts) is
// taken to have room.
#include <cstdint>
#include <string>

#include "runtime/failure/call_site.h"

namespace tvx {

void AskRoom(int folder, const std::string& shown, uint64_t final_size, uint64_t grows,
             CallSite where = CallSite());

// A full disk (ENOSPC, or a write that stored nothing) at the file shown,
// with what it needed and had when that is known (0: not known): 101, the
// file system that is full, and the cure, to free room there.
[[noreturn]] void FailDiskFull(const std::string& shown, uint64_t needed = 0, uint64_t free = 0,
                               CallSite where = CallSite());
// The same for a call (a write) that met the full disk, named in the cause.
[[noreturn]] void FailDiskFullAt(const char* call, const std::string& shown,
                                 CallSite where = CallSite());

}  // namespace tvx
