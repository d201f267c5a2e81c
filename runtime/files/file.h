#pragma once
// An open file descriptor with the transfer rules of the programs: EINTR is
// retried, short transfers are continued, and every failure is raised with
// its failure number at the caller's site.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "runtime/failure/call_site.h"

namespace tvx {

struct Walked;

// A file none of whose write permission bits is set counts as read-only,
// whoever runs the program.
bool HasNoWriteBits(mode_t mode);

class File {
 public:
  File() = default;
  // name is what failures of the file's operations are reported under.
  File(int fd, std::string name) : fd_(fd), name_(std::move(name)) {}
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();  // closes quietly if still open

  // An existing regular file for reading and writing, as a walk opened it
  // (Walker::OpenFile, with OpenFlags(access)): the descriptor is taken
  // from walked. A file none of whose write permission bits is set counts
  // as read-only and is refused, whoever runs the program; anything but a
  // regular file gives kNotRegularFile. Returns the errno on failure
  // (ENOENT or ENOTDIR, as the walk found, for a folder on the way that is
  // missing), 0 on success; st gets what was opened.
  //
  // With Access::kAskOnly (tvx --check) the file is opened read-only and
  // the system is asked whether this account may write it (faccessat,
  // AT_EACCESS): the same answer, and the same errno, without an open for
  // writing, whose close would tell a watcher (inotify's IN_CLOSE_WRITE)
  // that the file was written.
  enum class Access { kOpenForWriting, kAskOnly };
  static int OpenFlags(Access access) { return access == Access::kAskOnly ? O_RDONLY : O_RDWR; }
  static int TryOpenReadWrite(Walked& walked, File& out, struct stat* st = nullptr,
                              Access access = Access::kOpenForWriting);
  // The same, read-only (walked with O_RDONLY); a failure is raised (3 for
  // a missing folder).
  static File OpenReadOnly(Walked& walked, CallSite where = CallSite());
  // By path, walked from the current folder by the default rules.
  static int TryOpenReadWrite(const std::string& path, File& out);
  static File OpenReadOnly(const std::string& path, CallSite where = CallSite());

  // The device and inode of the open file.
  struct Identity {
    dev_t device = 0;
    ino_t inode = 0;
    bool operator==(const Identity&) const = default;
  };
  // Known from the open when the file was opened by a walk; else fstat.
  Identity identity(CallSite where = CallSite());

  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

  // Reads until count bytes are in or the end of the file; returns how many.
  size_t ReadUpTo(void* buffer, size_t count, CallSite where = CallSite());
  // Writes all count bytes; a write that stores nothing is a full disk.
  void WriteAll(const void* buffer, size_t count, CallSite where = CallSite());
  void Seek(uint64_t offset, CallSite where = CallSite());
  uint64_t Size(CallSite where = CallSite());
  // The size the open's own fstat saw (a walk's open), without asking
  // again; nullopt for a file opened otherwise.
  std::optional<uint64_t> size_at_open() const { return size_at_open_; }
  void Sync(CallSite where = CallSite());
  void Close(CallSite where = CallSite());

 private:
  // Takes the descriptor a walk opened, with what its fstat saw.
  static File Adopt(Walked& walked);

  int fd_ = -1;
  std::string name_;
  Identity identity_;
  bool identity_known_ = false;
  bool at_start_ = false;  // just opened: a seek to 0 has nothing to do
  std::optional<uint64_t> size_at_open_;
};

}  // namespace tvx
