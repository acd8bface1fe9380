/*
 * Hands the command line to RunMain and exits with its status.
 */
#include "shell/command_line.h"

int main(int argc, char** argv) { return keyform::RunMain(argc, argv); }
