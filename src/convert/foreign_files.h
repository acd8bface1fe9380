#pragma once
// Kinds of file that are no art of any kind keyform reads, known by their first bytes, so that
// a picture or an archive named .ans is refused rather than imported as junk.
#include <optional>
#include <string>
#include <string_view>

namespace keyform {

/// The cause for refusing `file` when its first bytes make it a kind of file keyform does not
/// read (a picture, compressed data, an archive, a PDF document, a program): "it is a PNG
/// picture, which keyform does not read", "it is gzip-compressed: decompress it first".
std::optional<std::string> ForeignFileCause(std::string_view file);

}  // namespace keyform
