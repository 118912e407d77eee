// The executable's command line: --version and --help answer and end the
// program; without arguments the game starts as it always does.
#pragma once

#include <cstdio>

// Answers the command line. -1: start the game; otherwise the program ends
// with this status after the answer (written to `out`, errors to `err`).
int AnswerCommandLine(int argc, const char* const* argv, std::FILE* out, std::FILE* err);
