#pragma once
// The menu chain: each menu returns where to go next, and one loop in RunProgram follows it,
// so going back and forth between the menus never deepens the call stack.

namespace keyform {

enum class Place { kCatalogueMenu, kFunctionMenu, kEnd };

}  // namespace keyform
