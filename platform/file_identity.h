#pragma once
// Whether two open files are one: a name that now opens another file than the one a program
// holds open was replaced under it.
#include "platform/dos_files.h"

namespace platform {

// True when both are open and are the same file (the same device and file number).
bool SameFile(const DosFile& a, const DosFile& b);
// True when the name the open file was opened by now names another file (it was replaced or
// rotated); false while it names the same one, or nothing (a name between a rotation's rename
// and the new file), or when either cannot be looked at. Leaves no I/O result.
bool NameNowNamesAnotherFile(const DosFile& file);

}  // namespace platform
