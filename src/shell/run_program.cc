#include "shell/run_program.h"

#include <cstdio>

#include "console/terminal_tty.h"
#include "field/field.h"

namespace keyform {

ProgramEnd RunProgram(Program& program) {
  try {
    LoadFieldTables(program.field.tables);
    RunField(program, "24050101OwBP", "", 0);
  } catch (const ProgramEnd& end) {
    return end;
  }
  return ProgramEnd{};
}

int RunMain() {
  Program program;
  program.directory = ".";
  try {
    program.console.terminal.tty = StartTty();
  } catch (const ProgramEnd& end) {
    std::fprintf(stderr, "keyform: %s\n", end.report.c_str());
    return 1;
  }
  ProgramEnd end = RunProgram(program);
  StopTty(program.console.terminal.tty);
  if (!end.report.empty()) std::fprintf(stderr, "%s\n", end.report.c_str());
  return end.status;
}

}  // namespace keyform
