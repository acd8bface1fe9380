#pragma once
// The home screen: the 20 skeleton names, renaming them, and choosing one to work on.
#include <span>
#include <string>
#include <string_view>

#include "shell/place.h"

namespace keyform {

struct Program;

/// Rows 1 to 11 of the catalogue screen (UTF-8, 65 characters each).
std::span<const std::string_view> CatalogueFrameRows();
/// Screen line 12 + i for i from 1 to 10: names i and i + 10 with their numbers (76 characters).
std::string CatalogueNamesLine(const Program& program, int i);
/// Draws rows 1 to 22; leaves the cursor at row 23, column 1.
void ShowCatalogueScreen(Program& program);

/// Where name `n` (1 to 20) is shown and edited.
int NameRow(int n);
int NameColumn(int n);
/// Control string of name n's field: row, column (a blank before one digit), "2001Aw" (a name's
/// length, then letters).
std::string NameControlString(int n);

/// Choice 1: offers each name in turn for editing until the last one or ESC, then rewrites
/// SKELETON.MNU; a failed rewrite is reported until a key, the names kept as typed.
void ChangeSkeletonNames(Program& program);
/// Choice 2: asks for a number from 1 to 20 and loads that skeleton.
void SelectSkeleton(Program& program);

/// The menu, until a skeleton is selected (the function menu) or the program is ended.
Place RunCatalogueMenu(Program& program);

}  // namespace keyform
