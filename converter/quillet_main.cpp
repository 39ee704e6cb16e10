/*
 * Brings up the interactive trace browser: the options are parsed first, the video adapter is set
 * from them, and the terminal is started before the browser and editor variants are chosen.
 * QuilletMain then runs the session and supplies the exit status.
 */
#include "browser/browser_variant.h"
#include "converter/quillet_program.h"
#include "platform/program_options.h"
#include "platform/terminal_backend.h"
#include "platform/video_adapter.h"
#include "toolkit/line_editor.h"

namespace {
const char Usage[] =
    "Usage: quillet [options] [TRACE]\n"
    "Browses a trace file; M on the first line of a message decodes it into zep.w## with the\n"
    "description files named in QUILLET.CFG (current directory, else beside the program) and\n"
    "shows the result. Without TRACE it asks for a name; an empty name lists the directory.\n"
    "Keys: those of browse; M converts the message at the cursor; Esc, Enter or K ends.\n";
}

int main(int argc, char** argv) {
  platform::PlatformOptions options =
      platform::ParseProgramOptions(argc, argv, platform::ProgramInfo{"quillet", "1.04", Usage, true, -1});
  platform::InitVideoAdapter(options.adapter, options.videoMode);
  // Status 1 also stands for a failed configuration, so the status alone does not tell the two
  // apart.
  if (!platform::StartTerminal()) return 1;
  SetBrowserVariant(QuilletVariant);
  SetEditorVariant({true});
  return QuilletMain();
}
