#pragma once
// Running out of memory ends a program with a message and a failure status, never an abort: a
// program's main runs its entry through this.

namespace platform {

using ProgramEntry = int (*)(int argc, char** argv);

// Runs entry and returns its status. When it runs out of memory (std::bad_alloc leaves it), the
// terminal is restored and scratch files removed as on any other way out, "PROGRAM: out of
// memory" goes to stderr, and the status is 1.
int RunProgramEntry(const char* program, ProgramEntry entry, int argc, char** argv);

}  // namespace platform
