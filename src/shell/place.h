#pragma once
// The menu chain: each menu returns where to go next, and one loop in RunProgram follows it,
// so going back and forth between the menus never deepens the call stack.
#include <string_view>

namespace keyform {

enum class Place { kCatalogueMenu, kFunctionMenu, kEnd };

/// What "3-Exit" leaves: on the cleared screen, then on stdout once the terminal is restored.
inline constexpr std::string_view kEndedLine = "Skeleton Generator Program Ended";

}  // namespace keyform
