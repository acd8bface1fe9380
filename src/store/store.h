#pragma once
// The catalogue of skeleton names and the current skeleton, as held in memory.
#include <array>
#include <string>

namespace keyform {

constexpr int kSkeletons = 20;
constexpr int kSkeletonRows = 24;
constexpr int kRecordsPerSkeleton = 25;
constexpr int kRecordLength = 80;
constexpr int kRecords = kSkeletons * kRecordsPerSkeleton;
/// The longest name the catalogue's name fields take, and `keyform import --name`.
constexpr int kNameLength = 20;
/// How much of a skeleton's name the catalogue and `keyform list` show.
constexpr int kShownNameLength = 30;

/// `count` texts of `length` blanks each.
template <size_t count>
std::array<std::string, count> BlankTexts(size_t length) {
  std::array<std::string, count> texts;
  texts.fill(std::string(length, ' '));
  return texts;
}

struct Store {
  std::array<std::string, kSkeletons> names = BlankTexts<kSkeletons>(30);  ///< names 1 to 20
  std::array<std::string, kSkeletonRows> rows =
      BlankTexts<kSkeletonRows>(kRecordLength);  ///< rows 1 to 24; row 24 may hold 79
  std::string colourRecord = std::string(kRecordLength, ' ');
  int number = 0;  ///< 1 to 20 once a skeleton is loaded
  int firstRecord = 0;
  int lastRecord = 0;
  int foreground = 0;
  int background = 0;
  int border = 0;
  bool loaded = false;  ///< a skeleton is in memory and must be saved before the run ends
  bool renaming = false;  ///< names changed (or being changed) have yet to reach SKELETON.MNU
};

}  // namespace keyform
