#pragma once
// Replacing a file so that its old content stays until the new one is complete: the new
// content goes to a fresh file beside the target (created exclusively, in the same directory)
// and is renamed over the old file only when all of it was written. The replacement keeps the
// old file's permission bits and, where the program may, its owner and group; a name that is
// a symbolic link is replaced at the link's target, so the link stays. A device or a pipe
// cannot be replaced and is written straight through. The fresh file is removed on every way
// out: a failure, a fatal error, a signal.
#include <cstddef>
#include <string>
#include <string_view>

#include "platform/dos_files.h"

namespace platform {

struct FileReplacement {
  std::string target;       // the file that is replaced: the name's own path or its link's end
  std::string fresh;        // the fresh file; empty when writing straight to a device or pipe
  bool noReader = false;    // the name is a pipe that no process reads
};

// Opens the fresh file (or the device or pipe) as file, whose I/O errors are then not fatal. False, with IoResult() telling why, when the
// target is a directory, a read-only file, a pipe without a reader, or cannot be made beside.
bool BeginReplace(FileReplacement& r, DosFile& file, std::string_view name);

// Closes the file and puts it in place of the old one. False, with IoResult() telling why,
// when a write was lost on the way to the disk or the rename failed: then the fresh file is
// removed and the old one is as it was.
bool FinishReplace(FileReplacement& r, DosFile& file);

// FinishReplace in two steps, for a set of files that is to be replaced together: first each
// is completed (closed, its bytes on the disk; false, with the fresh file removed, when a write
// was lost), then each is put in place (false, with the fresh file removed, when the rename
// fails). A completed replacement that is not to be put in place is abandoned.
bool CompleteReplace(FileReplacement& r, DosFile& file);
bool CommitReplace(FileReplacement& r);

// Puts completed replacements in place in their order, holding the signals that end the
// program until the last rename is done: a signal leaves either every old file (it came before,
// and the fresh files go with the program) or every new one, and one that came during the
// renames ends the program after them. False, with IoResult() telling why and failed its
// index, when a rename fails: those before it are in place, the others are abandoned.
bool CommitReplaceAll(FileReplacement* replacements, std::size_t count, std::size_t& failed);

// For tests: called between the renames of CommitReplaceAll with the number done so far.
using CommitStepHook = void (*)(std::size_t renamed);
void SetCommitStepHook(CommitStepHook hook);   // nullptr: none

// What a name would replace, as a key that two names share when they would replace the same
// file: another spelling, a symbolic or hard link, or the same new name in one directory
// however the directory is written.
std::string ReplaceTargetKey(std::string_view name);

// Closes and removes the fresh file; the old one stays as it was.
void AbandonReplace(FileReplacement& r, DosFile& file);

// What went wrong, for a message: the pipe without a reader, or the phrase of the I/O code.
std::string ReplaceFailureText(const FileReplacement& r, int code);

// The fresh name beside a target: the same directory, a random prefix and as much of the
// target's own name as fits in 255 bytes.
std::string FreshNameBeside(const std::string& target);

}  // namespace platform
