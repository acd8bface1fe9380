#pragma once
// The files keyform keeps its users' work in: any catalogue's SKELETON.MNU and SKELETON.DAT and
// any recovery file. A write that keyform is asked for by name (export's -o) must never replace
// one of them, whatever name leads to it.
#include <filesystem>
#include <optional>
#include <string_view>

#include "store/file_replace.h"

namespace keyform {

/// A kept file that a name leads to.
struct KeptFile {
  std::string_view name;  ///< kNamesFileName, kDataFileName or kRecoveryFileName
  std::string_view holds;  ///< what it holds, for a message: "the skeletons", ...
  bool byContent = false;  ///< known by its bytes as one of another name (a hard link elsewhere)
};

/// Whether `name` in `directory` is, or would be written as, a kept file: its symbolic links are
/// followed; the file it ends at is kept when it is named as one (in any case), when it is the
/// very file of that name in its own directory or in `directory`, when it begins as a recovery
/// file does, or when it has other names and its bytes are those of a catalogue file.
std::optional<KeptFile> FindKeptFile(const FileDirectory& directory,
                                     const std::filesystem::path& name);

/// Whether `bytes`, a file's first bytes, are a catalogue's SKELETON.MNU or SKELETON.DAT as
/// keyform writes them: 20 lines ended by CR LF before the end-of-file byte, or 40,000 to
/// 40,064 bytes that are no picture. Empty when they are neither.
std::optional<std::string_view> CatalogueFileByContent(std::string_view bytes);

}  // namespace keyform
