/*
 * Parses the options, sets up the adapter and runs the probe, whose 0 or 1 becomes the result of
 * Run.
 */
#include "platform/backend.h"
#include "platform/out_of_memory.h"
#include "platform/program_options.h"
#include "platform/video_adapter.h"
#include "vidprobe/video_probe.h"

static int Run(int argc, char** argv) {
  const platform::ProgramInfo info{
      "vidprobe", "1.0.0",
      "Usage: vidprobe [options]\n"
      "Tries the video modes 1 to 127 on the adapter and lists in Video.fil each mode that\n"
      "gives more than 80 text columns; leaves the adapter in mode 3.\n",
      true, 0};
  platform::PlatformOptions options = platform::ParseProgramOptions(argc, argv, info);
  platform::InitVideoAdapter(options.adapter, options.videoMode);
  platform::UseNullBackend();
  // No name is passed, so the list goes to the default Video.fil, the name the usage text
  // promises.
  return ProbeVideoModes();
}

int main(int argc, char** argv) { return platform::RunProgramEntry("vidprobe", Run, argc, argv); }
