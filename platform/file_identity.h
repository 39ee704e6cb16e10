#pragma once
// Whether two open files are one: a name that now opens another file than the one a program
// holds open was replaced under it.
#include "platform/dos_files.h"

namespace platform {

// True when both are open and are the same file (the same device and file number).
bool SameFile(const DosFile& a, const DosFile& b);

}  // namespace platform
