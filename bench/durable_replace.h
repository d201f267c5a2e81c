#pragma once
// The least a durable replacement of a file takes: a temporary beside it
// written and synced, renamed over it, and the folder synced. Shared by the
// floors tvx is measured against (durable_write, census_floor).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

// Returns false at the first call that fails.
inline bool DurableReplace(const char* path, const void* bytes, size_t size) {
  char temporary[4096];
  std::snprintf(temporary, sizeof temporary, "%s.new", path);
  const int out = open(temporary, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return false;
  const bool written = write(out, bytes, size) == static_cast<ssize_t>(size) && fsync(out) == 0;
  close(out);
  if (!written || rename(temporary, path) != 0) return false;
  char folder[4096];
  std::snprintf(folder, sizeof folder, "%s", path);
  char* slash = std::strrchr(folder, '/');
  if (slash != nullptr) *slash = '\0';
  const int dir = open(slash != nullptr ? folder : ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return false;
  const bool synced = fsync(dir) == 0;
  close(dir);
  return synced;
}
