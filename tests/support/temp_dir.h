#pragma once
// A fresh directory for one test, removed with everything in it afterwards:
// in TMPDIR when every account can pass through it, else in the system's
// folder for temporary files (/tmp), since tests run the programs as other
// accounts, and a root run becomes the board's account, which then must
// reach the board.
#include <string>
#include <vector>

namespace tvx::testing {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  // The directory, with a closing slash.
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }
  // Names in the directory (not recursive), sorted.
  std::vector<std::string> List(const std::string& sub = "") const;

 private:
  std::string path_;
};

std::string ReadAll(const std::string& path);
void WriteAll(const std::string& path, const std::string& bytes);
bool Exists(const std::string& path);

}  // namespace tvx::testing
