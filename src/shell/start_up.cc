#include "shell/start_up.h"

#include "console/console.h"
#include "field/field.h"
#include "program.h"
#include "store/skeleton_files.h"

namespace keyform {
namespace {

// clang-format off
constexpr std::string_view kCreditRows[] = {
    "╔══════════════════════════════════════════════════════════════════════════════╗",
    "║                                                                              ║",
    "║    █   █ █████ █   █ █████  ███  ████  █   █                                 ║",
    "║    █  █  █      █ █  █     █   █ █   █ ██ ██                                 ║",
    "║    ███   ████    █   ████  █   █ ████  █ █ █                                 ║",
    "║    █  █  █       █   █     █   █ █  █  █   █                                 ║",
    "║    █   █ █████   █   █      ███  █   █ █   █                                 ║",
    "║                                                                              ║",
    "║  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║",
    "║               KEYFORM  -  Screen Skeleton Generator for BASIC                ║",
    "║                                 Version 1.0                                  ║",
    "║                      Written by the keyform developers                       ║",
    "║                     Copyright (c) the keyform developers                     ║",
    "║                      Free to copy, to use and to share                       ║",
    "║                                                                              ║",
    "║  ▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀  ║",
    "║    ████   ███   ████ ▄▄▄▄▄  ████                                             ║",
    "║    █   █ █   █ █       █   █                                                 ║",
    "║    ████  █████  ███    █   █                                                 ║",
    "║    █   █ █   █     █   █   █                                                 ║",
    "║    ████  █   █ ████  █████  ████                                             ║",
    "║                                                                              ║",
    "╚══════════════════════════════════════════════════════════════════════════════╝",
    "                                                                               ",
};

constexpr std::string_view kNoticeRows[] = {
    "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓ ║»»» F R E E   S O F T W A R E «««║ ▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
    "▓▓                    ╚═════════════════════════════════╝                     ▓▓",
    "▓▓                             Dear Programmers:                              ▓▓",
    "▓▓                             ═════════════════                              ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          This program is free software: you may copy it, use it and give   ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          it away as often as you like, without charge.                     ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          The BASIC lines it writes are yours: merge them into your own     ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          programs and share or sell those programs; no permission and no   ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          credit are needed.                                                ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          If keyform saves you time, please contribute in return: report    ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          a fault, suggest an improvement or send a change to the keyform   ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          developers, so that every BASIC programmer gains from it.         ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
    "                                                                               ",
};

constexpr std::string_view kTitleRows[] = {
    "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓                          ╔═════════════════════╗                           ▓▓",
    "▓▓                          ║  K E Y F O R M      ║                           ▓▓",
    "▓▓                          ║  S K E L E T O N    ║                           ▓▓",
    "▓▓                          ║  G E N E R A T O R  ║                           ▓▓",
    "▓▓                          ╚═════════════════════╝                           ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          This utility allows BASIC Programmers to Design and Change        ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          SKELETON Screens in a Fast, Easy and Flexible way.  Created       ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          screens are transformed into actual BASIC program STATEMENTS      ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          that are MERGED into your BASIC program (the screen you are       ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓          looking at now was created using this utility).                   ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓                                                                            ▓▓",
    "▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓▓",
    "                                                                               ",
};
// clang-format on

// F1 to F10 type these box-drawing characters until the user assigns others.
constexpr unsigned char kStartFunctionKeys[10] = {201, 187, 200, 188, 205, 186, 174, 175, 223, 220};

// A rising screen moves up one row at a time: slow enough to be seen, a row in this long.
constexpr int kRiseMillisecondsPerRow = 15;

// Where rows scroll in from the bottom, each scroll is shown as it happens.
void DrawBanner(Program& program, std::span<const std::string_view> rows, bool rises) {
  SetColor(program.console, 7, 0, 0);
  PrintPanel(program.console, rows, rises ? kRiseMillisecondsPerRow : 0);
}

}  // namespace

std::span<const std::string_view> CreditScreenRows() { return kCreditRows; }
std::span<const std::string_view> NoticeScreenRows() { return kNoticeRows; }
std::span<const std::string_view> TitleScreenRows() { return kTitleRows; }

void ShowCreditScreen(Program& program) { DrawBanner(program, kCreditRows, false); }
void ShowNoticeScreen(Program& program) { DrawBanner(program, kNoticeRows, true); }
void ShowTitleScreen(Program& program) { DrawBanner(program, kTitleRows, true); }

Place RunStartUp(Program& program) {
  Console& console = program.console;
  ClearScreen(console);
  ShowKeyLine(console, false);
  SetWidth(console, 80);
  SetColor(console, 7, 0);
  SetCursorShape(console, 14, 1);
  if (!program.quick) ShowCreditScreen(program);
  for (int n = 1; n <= 10; ++n) {
    SetFunctionKey(console, n, std::string(1, static_cast<char>(kStartFunctionKeys[n - 1])));
  }
  program.editor.savedLine = std::string(80, ' ');
  LoadFieldTables(program.field.tables);
  if (!program.quick) {
    RunField(program, "24054020OwE");
    ShowNoticeScreen(program);
    RunField(program, "24050101OwBP");
    ShowTitleScreen(program);
    RunField(program, "24050101OwBP");
  }

  Store& store = program.store;
  store.names = BlankTexts<kSkeletons>(30);
  store.rows = BlankTexts<kSkeletonRows>(kRecordLength);
  store.colourRecord = std::string(kRecordLength, ' ');
  EndOnFileError(PrepareSkeletonFiles(program));
  EndOnFileError(ReadSkeletonNames(program));
  return Place::kCatalogueMenu;
}

}  // namespace keyform
