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

struct Store {
  std::array<std::string, kSkeletons> names;     ///< names 1 to 20 at index 0 to 19
  std::array<std::string, kSkeletonRows> rows;   ///< rows 1 to 24; row 24 may hold 79
  std::string colourRecord = std::string(kRecordLength, ' ');
  int number = 0;  ///< 1 to 20 once a skeleton is loaded
  int firstRecord = 0;
  int lastRecord = 0;
  int foreground = 0;
  int background = 0;
  int border = 0;
  bool loaded = false;  ///< a skeleton is in memory and must be saved before the run ends
};

}  // namespace keyform
