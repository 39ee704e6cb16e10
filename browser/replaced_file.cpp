#include "browser/replaced_file.h"

#include <algorithm>
#include <utility>

#include "browser/browser_variant.h"
#include "browser/browser_view.h"
#include "browser/line_index_build.h"
#include "platform/console.h"
#include "platform/dos_files.h"
#include "platform/file_identity.h"

namespace browser {

void FollowReplacedFile(BrowserState& state) {
  platform::DosFile fresh;
  const bool opened = platform::FileOpenRead(fresh, state.file.name);
  const bool replaced = opened && !platform::SameFile(fresh, state.file);
  if (!replaced) {
    // Nothing new by that name: the view goes on over the file the browser holds.
    if (opened) platform::FileClose(fresh);
    platform::ClearIoResult();
    return;
  }
  // The new index is built before the old one goes, so that running out of memory leaves the
  // old view whole (BuildLineIndex has told why).
  LineIndex index;
  if (!CreateLineIndex(index, CurrentBrowserVariant().lineSplitLength)) {
    platform::Bell();
    platform::FileClose(fresh);
    platform::ClearIoResult();
    return;
  }
  if (!BuildLineIndex(index, fresh)) {
    platform::FileClose(fresh);
    platform::ClearIoResult();
    return;
  }
  platform::FileClose(state.file);
  platform::ClearIoResult();
  FreeLineIndex(state.index);
  state.file = std::move(fresh);
  state.index = index;

  const std::int64_t line = std::clamp<std::int64_t>(state.lineNumber, 1, std::max<std::int64_t>(state.Lines(), 1));
  const std::int64_t topLine = std::max<std::int64_t>(1, line - state.y + 1);
  SetTopPosition(state.index, {state.index.firstNode, 1, 1});
  MoveTop(state.index, topLine - 1);
  state.lineNumber = line;
  state.y = static_cast<std::int32_t>(line - topLine + 1);
  state.marksOn = false;
  state.markFirst = state.markLast = 0;
  state.found = false;
  state.foundFirst = state.foundLast = 0;
  state.searchStart = LinePosition(state.index, state.y - 1).position;
  WriteLineCounts(state);
}

}  // namespace browser
