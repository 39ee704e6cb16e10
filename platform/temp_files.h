#pragma once
// Private scratch space for files a program writes for itself and removes again.
#include <string>
#include <string_view>

namespace platform {

// Makes a new directory under the system's temporary directory that only this user may enter
// (so no one else can plant or redirect a file in it) and returns its "/"-separated path;
// empty when none can be made.
std::string CreatePrivateTempDir();

// Removes a directory made by CreatePrivateTempDir; it must be empty.
bool RemovePrivateTempDir(std::string_view path);

}  // namespace platform
