#include "shell/run_program.h"

int main() { return keyform::RunMain(); }
