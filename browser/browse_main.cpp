/*
 * Starts the browser as a program of its own: it reads the options, sets up the video adapter and
 * the screen size, starts the terminal and passes the remaining parameters to BrowseMain. The exit
 * code is BrowseMain's, or 1 when the terminal does not start. RunProgramEntry calls Run with the
 * command line.
 */
#include "browser/browse_program.h"
#include "browser/browser_variant.h"
#include "platform/out_of_memory.h"
#include "platform/program_options.h"
#include "platform/terminal_backend.h"
#include "platform/video_adapter.h"
#include "toolkit/line_editor.h"

namespace {
const char Usage[] =
    "Usage: browse [options] [FILE]\n"
    "Pages through a text file of any size. Without FILE it asks for a name; an empty name or a\n"
    "wildcard pattern lists the directory to pick a file from. Only the first FILE is browsed;\n"
    "further names (an unquoted pattern the shell expanded) are ignored.\n"
    "Keys: arrows, PgUp/PgDn, Home/End (columns), Ctrl-Home/Ctrl-End (start/end of file),\n"
    "Tab/Shift-Tab (8 columns), S/F search exact/any case, F3/F9 next/previous, L mark line,\n"
    "U unmark, D dump to file, P print, F1 or H help, Esc to exit.\n";
}

static int Run(int argc, char** argv) {
  platform::PlatformOptions options =
      platform::ParseProgramOptions(argc, argv, platform::ProgramInfo{"browse", "1.05", Usage, true, -1, nullptr, true, "BROWSE_OPTIONS"});
  platform::InitVideoAdapter(options.adapter, options.videoMode);
  platform::SetScreenSizing(options.screen);
  if (!platform::StartTerminal()) return 1;
  // Must be set before BrowseMain, because BrowseFile takes its key table and line split length
  // from the current variant.
  browser::SetBrowserVariant(browser::BrowseVariant);
  toolkit::SetEditorVariant({false});
  return browser::BrowseMain(options.params);
}

int main(int argc, char** argv) { return platform::RunProgramEntry("browse", Run, argc, argv); }
