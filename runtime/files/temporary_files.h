#pragma once
// The temporary files that replace a file: their names, and the clean-up
// of those a run killed outright left behind.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/files/file.h"

namespace tvx {

// The temporary files of a replacement are named this prefix and six
// random characters, in the folder of the file they replace: 15 characters,
// more than any name a setting can hold (12), so that no screen or template
// is ever taken for one.
inline constexpr char kTemporaryPrefix[] = ".tvx-new-";
inline constexpr size_t kTemporaryNameLength = sizeof kTemporaryPrefix - 1 + 6;

// Whether name (without folder) is one of this program's temporary names.
bool IsTemporaryName(std::string_view name);

// A fresh temporary name: the prefix and six random letters and digits.
std::string TemporaryName();

// Removes the temporary files in folder (a descriptor) that runs killed
// outright left behind: those of this program's names that no running
// program holds locked. Best effort: what cannot be read is left. Never
// one of keep.
void RemoveLeftoverTemporaries(int folder, const std::vector<File::Identity>& keep = {});

}  // namespace tvx
