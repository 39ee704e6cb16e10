#include "browser/directory_picker.h"

#include <cstdint>
#include <string_view>
#include <vector>

#include "browser/browse_file.h"
#include "browser/browser_view.h"
#include "browser/directory_listing.h"
#include "browser/picker_paths.h"
#include "platform/console.h"
#include "platform/directory_search.h"
#include "platform/dos_files.h"
#include "platform/dos_names.h"
#include "platform/temp_files.h"

namespace browser {

namespace {

constexpr std::string_view CannotBuild = "Cannot build directory file.";
constexpr std::string_view AllFiles = "*.*";

bool Matches(std::string_view mask, std::uint8_t attributes) {
  platform::SearchRec rec;
  return platform::FindFirst(mask, attributes, rec) == 0;
}

constexpr std::uint8_t FileAttributes = platform::AttrAnyFile & ~platform::AttrDirectory;

// The chosen file as the caller's name can hold it: absolute, or relative to the current
// directory when only that fits. Empty when neither fits.
std::string NameThatFits(const std::string& path, const std::string& currentDir) {
  if (path.size() <= toolkit::ShortString::MaxLength) return path;
  if (path.compare(0, currentDir.size(), currentDir) == 0) {
    std::string relative = path.substr(currentDir.size());
    if (relative.size() <= toolkit::ShortString::MaxLength) return relative;
  }
  return {};
}

struct PickOutcome {
  bool listingBuilt = true;
  bool listingShown = true;  // false: the browser could not show the listing and has told why
  std::string chosen;  // empty: the user gave up
};

PickOutcome WalkListings(PickerPlace place, const std::string& listingName, const std::string& currentDir) {
  PickOutcome outcome;
  std::vector<ListingEntry> entries;
  PickerPlace previous;
  bool walked = false;
  for (;;) {
    if (!BuildListing(listingName, place.dir + place.pattern, entries)) {
      outcome.listingBuilt = false;
      return outcome;
    }
    // A directory that cannot be read lists nothing, not even "..": stay where the user was
    // instead of leaving no way back.
    if (walked && entries.empty()) {
      platform::Bell();
      place = previous;
      walked = false;
      continue;
    }

    toolkit::ShortString listingFile(listingName);
    BrowseRequest request;
    request.cursorStyle = CursorStyle::Bar;
    request.enterSelects = true;
    request.title = toolkit::ShortString("Directory : ") + place.mask;
    request.colourCodes = ColourCodes::Plain;
    BrowsePosition position;  // its selected line stays empty when the nested browser returns early
    position.cursorLinePos = -1;
    if (BrowseFile(request, listingFile, position) == BrowseEnd::Failed) {
      outcome.listingShown = false;
      return outcome;
    }

    if (position.selectedLine.empty()) return outcome;  // Esc, or Enter on an empty listing
    const ListingEntry* entry = EntryAtPosition(entries, position.cursorLinePos);
    if (!entry) return outcome;

    walked = entry->directory;
    if (entry->directory) {
      previous = place;
      place.dir = entry->name == ".." ? ParentDirectory(place.dir) : place.dir + entry->name + "/";
      place.pattern = AllFiles;
      place.mask = place.dir + place.pattern;
      continue;
    }
    outcome.chosen = NameThatFits(place.dir + entry->name, currentDir);
    if (!outcome.chosen.empty()) return outcome;
    platform::Bell();  // a path too long to hand back: stay in the listing
  }
}

}  // namespace

PickerPlace FirstPlace(const toolkit::ShortString& fileName, const std::string& currentDir) {
  PickerPlace place{currentDir, std::string(AllFiles), currentDir + std::string(AllFiles)};
  if (fileName.empty()) return place;

  std::string candidate = fileName.str();
  if (!Matches(candidate, FileAttributes)) {
    if (HasWildcards(candidate)) candidate.resize(DirectoryPartLength(candidate));
    // A bare pattern that matches nothing means all files here, not in the root.
    if (candidate.empty()) return place;
    if (DirectoryPartLength(candidate) != candidate.size()) candidate += '/';
    candidate += AllFiles;
    // A directory that holds only directories is listed too.
    if (!Matches(candidate, platform::AttrAnyFile)) return place;
  }

  MaskParts parts = SplitMask(candidate);
  place.dir = DirectoryWithSlash(platform::ResolveDosPath(JoinDirectory(currentDir, parts.directoryPart)));
  place.pattern = parts.pattern;
  place.mask = candidate;
  return place;
}

PickResult PickFile(BrowserState& caller, toolkit::ShortString& fileName) {
  const std::string currentDir = DirectoryWithSlash(platform::GetCurrentDir());

  // The listing lives in a directory of its own that no one else can write to.
  const std::string scratch = platform::CreatePrivateTempDir();
  const std::string listingName = scratch + "/Browse.$$$";
  PickOutcome outcome;
  if (scratch.empty() || listingName.size() > toolkit::ShortString::MaxLength) {
    outcome.listingBuilt = false;
  } else {
    outcome = WalkListings(FirstPlace(fileName, currentDir), listingName, currentDir);
  }
  if (!scratch.empty()) {
    platform::FileErase(listingName);
    platform::RemovePrivateTempDir(scratch);
    platform::ClearIoResult();
  }

  PickResult result = PickResult::Failed;
  if (!outcome.listingBuilt) {
    platform::ConsoleWriteLn(CannotBuild);
  } else if (outcome.listingShown) {
    fileName = toolkit::ShortString(outcome.chosen);
    result = outcome.chosen.empty() ? PickResult::GaveUp : PickResult::Chosen;
  }
  ShowCursor(caller);
  return result;
}

}  // namespace browser
