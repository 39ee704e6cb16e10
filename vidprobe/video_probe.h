#pragma once
// Finds the video modes that give more than 80 text columns by trying each one.
#include <string>

inline constexpr const char* VideoListName = "Video.fil";

// Tries the modes 1 to 127 and lists each wide one in listName; leaves the adapter in mode 3.
// Returns the exit status: 0, or 1 when the list could not be created or written (the modes
// are tried all the same).
int ProbeVideoModes(const std::string& listName = VideoListName);
