/*
 * Decodes one trace message into the work file and shows it in a nested browser, where further
 * messages can be stepped to. ConvertMessage makes sure there is a MODE file name, opens the
 * description database and decodes the first message; ShowMessages then alternates between
 * browsing and decoding until another key leaves the browser. All of it works on the one
 * conversion record in InteractiveRun, so the database has to stay open until the browsing ends.
 */
#include "quillet/interactive_conversion.h"

#include "browser/browse_file.h"
#include "decoding/message_decoding.h"
#include "platform/console.h"
#include "platform/keyboard.h"
#include "toolkit/line_editor.h"
#include "toolkit/window_stack.h"

namespace {

// The keys that step from message to message; only they, Esc, M and K leave the work file.
bool MessageKey(std::uint8_t key) { return key == 'N' || key == 'n' || key == 'B' || key == 'b'; }

// The key that left it.
std::uint8_t ShowWorkFile(browser::BrowsePosition& position) {
  toolkit::ShortString fileName(WorkFileName);
  browser::BrowseRequest request;
  request.bottom = 24;
  request.title = " Convert mode.";
  request.colourCodes = browser::ColourCodes::Plain;
  request.recordKeysEnd = true;
  browser::BrowseFile(request, fileName, position);
  return position.exitKey;
}

// The work file shown, and again for each message N or B steps to.
std::int64_t ShowMessages(InteractiveRun& run, std::int64_t shown) {
  browser::BrowsePosition position;
  for (;;) {
    const std::uint8_t key = ShowWorkFile(position);
    if (!MessageKey(key)) return shown;
    const bool forward = key == 'N' || key == 'n';
    const std::int64_t next = run.messageStarts.Step(run.conversion.trace.fileName.view(), shown, forward);
    if (next < 0) {
      // The first or the last message: it stays, where it was.
      platform::Bell();
      // The position is kept, so the same text reappears where the user left it.
      continue;
    }
    // On failure the answer is still the start of the last message shown, not the one that was
    // tried.
    if (!DecodeMessageToWorkFile(run, next)) return shown;
    shown = next;
    // The work file now holds another message, so the old place in it no longer applies.
    position = browser::BrowsePosition();
  }
}

}  // namespace

bool AskModeFileName(Configuration& configuration) {
  toolkit::OpenWindow(20, 1, 76, 5, 10, 1, 10, 1, "Trace info file name.", true);
  platform::ConsoleWriteLn();
  platform::ConsoleWrite(" Filename  : ");
  toolkit::ShortString text;
  for (;;) {
    const std::uint8_t key = toolkit::EditField(text, 28, 78, 14, 2);
    if (key == platform::KeyCode::Enter) {
      // The same limit of 80 characters that names read from the configuration file are cut to.
      text.CutTo(80);
      configuration.ModeFileName = text;
      toolkit::CloseWindow();
      return true;
    }
    if (key == platform::Scan::F1) text = toolkit::ShortString();
    if (key == platform::KeyCode::Esc) {
      toolkit::CloseWindow();
      return false;
    }
  }
}

bool DecodeMessageToWorkFile(InteractiveRun& run, std::int64_t cursorLinePos) {
  const decoding::MessageOutcome outcome = decoding::DecodeMessageAt(run.conversion, cursorLinePos);
  if (outcome == decoding::MessageOutcome::NoMessage) platform::Bell();
  return outcome == decoding::MessageOutcome::Written;
}

std::int64_t ConvertMessage(InteractiveRun& run, std::int64_t cursorLinePos) {
  if (run.configuration.ModeFileName.empty() && !AskModeFileName(run.configuration)) return cursorLinePos;
  decoding::Conversion& c = run.conversion;
  // Set on each call and before the opening, because the prompt above may just have changed the
  // name.
  c.database.names = DescriptionNamesOf(run.configuration);
  c.dss1 = Dss1StandardChosen(run.configuration, run.dss1) ? decoding::Dss1Reading::Standard : decoding::Dss1Reading::Specified;
  decoding::OpenDescriptionDatabase(c);
  if (!c.database.Open) return cursorLinePos;
  std::int64_t shown = cursorLinePos;
  // ShowMessages decodes again for each step, so the database is closed only after it returns.
  if (DecodeMessageToWorkFile(run, cursorLinePos)) shown = ShowMessages(run, cursorLinePos);
  decoding::CloseDescriptionDatabase(c.database);
  return shown;
}
