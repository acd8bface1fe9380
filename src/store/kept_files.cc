#include "store/kept_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <string>

#include "store/file_error.h"
#include "store/recovery.h"
#include "store/skeleton_files.h"

namespace keyform {
namespace {

struct KeptName {
  std::string_view name;
  std::string_view holds;
};

constexpr KeptName kKeptNames[] = {
    {kNamesFileName, "the skeletons' names"},
    {kDataFileName, "the skeletons"},
    {kRecoveryFileName, "unsaved changes"},
};

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::toupper(static_cast<unsigned char>(x)) ==
                  std::toupper(static_cast<unsigned char>(y));
         });
}

KeptFile Kept(const KeptName& kept, bool byContent = false) {
  return KeptFile{kept.name, kept.holds, byContent};
}

const KeptName& KeptNamed(std::string_view name) {
  for (const KeptName& kept : kKeptNames) {
    if (kept.name == name) return kept;
  }
  return kKeptNames[0];
}

// Whether the file `name` looked up from `at` (links followed) is the file `file`.
bool IsFile(int at, const std::filesystem::path& name, const struct stat& file) {
  struct stat other {};
  return ::fstatat(at, name.c_str(), &other, 0) == 0 && other.st_dev == file.st_dev &&
         other.st_ino == file.st_ino;
}

}  // namespace

std::optional<std::string_view> CatalogueFileByContent(std::string_view bytes) {
  if (bytes.size() >= kDataFileSize && bytes.size() <= kDataFileReadLimit &&
      !bytes.starts_with("\x89PNG")) {
    return kDataFileName;
  }
  std::string_view text = bytes.substr(0, bytes.find('\x1a'));
  if (!text.ends_with("\r\n")) return std::nullopt;
  size_t lines = 0;
  size_t start = 0;
  for (size_t end = text.find("\r\n"); end != std::string_view::npos;
       end = text.find("\r\n", start)) {
    if (end - start > static_cast<size_t>(kMaxNamesLineLength)) return std::nullopt;
    ++lines;
    start = end + 2;
  }
  if (lines == kSkeletons && start == text.size()) return kNamesFileName;
  return std::nullopt;
}

std::optional<KeptFile> FindKeptFile(const FileDirectory& directory,
                                     const std::filesystem::path& name) {
  int linkError = 0;
  std::filesystem::path target = FollowLinks(directory, name, linkError);
  // A file that would be made under a kept name would be taken for one.
  std::string base = target.filename().string();
  for (const KeptName& kept : kKeptNames) {
    if (SameNameIgnoringCase(base, kept.name)) return Kept(kept);
  }
  int at = AtFd(directory);
  std::filesystem::path found = AtName(directory, target);
  struct stat file {};
  if (linkError != 0 || ::fstatat(at, found.c_str(), &file, 0) != 0 || !S_ISREG(file.st_mode)) {
    return std::nullopt;
  }
  // The same file under another name beside it (a file system that ignores case, a bind
  // mount), or in the directory the command works in.
  std::filesystem::path parent = found.parent_path();
  for (const KeptName& kept : kKeptNames) {
    if (IsFile(at, parent / kept.name, file) || IsFile(at, AtName(directory, kept.name), file)) {
      return Kept(kept);
    }
  }
  std::string bytes;
  if (ReadFileStart(directory, target, kDataFileReadLimit + 1, bytes)) return std::nullopt;
  if (IsRecoveryFileStart(bytes)) return Kept(KeptNamed(kRecoveryFileName), true);
  // Its other names are not to be found, but what it holds tells.
  if (file.st_nlink > 1) {
    if (std::optional<std::string_view> catalogue = CatalogueFileByContent(bytes)) {
      return Kept(KeptNamed(*catalogue), true);
    }
  }
  return std::nullopt;
}

}  // namespace keyform
