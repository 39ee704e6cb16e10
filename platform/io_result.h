#pragma once
// I/O result codes as DOS and the run-time number them, and the one way out of a program
// after a fatal I/O error.
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

enum IoCode : int {
  IoOk = 0,
  IoInvalidFunction = 1,
  IoFileNotFound = 2,
  IoPathNotFound = 3,
  IoTooManyOpenFiles = 4,
  IoAccessDenied = 5,
  IoInvalidHandle = 6,
  IoInvalidAccessCode = 12,
  IoNoMoreFiles = 18,
  IoDiskReadError = 100,
  IoDiskWriteError = 101,
  IoFileNotAssigned = 102,
  IoFileNotOpen = 103,
  IoFileNotOpenForInput = 104,
  IoFileNotOpenForOutput = 105,
  IoDriveNotReady = 152,
  IoDiskSeekError = 156,
  IoDeviceWriteFault = 160,
  IoDeviceReadFault = 161,
};

// The fixed phrase of a known code ("File not found"), empty for an unknown one.
std::string_view IoErrorPhrase(int code);

// Maps an errno value to the nearest DOS code.
int IoCodeFromErrno(int err);

// Ends the program after a read, seek or write error on a file that had opened:
// restores the terminal, reports on stderr, exits with the code as status.
// Tests may install a handler that throws instead.
[[noreturn]] void FatalIoError(int code, std::string_view fileName);

using FatalIoHandler = void (*)(int code, std::string_view fileName);
void SetFatalIoHandler(FatalIoHandler handler);  // nullptr restores the default

// Called on every way out of a program (normal end, fatal error, signal), so that the
// terminal is left as it was found. The back end installs it.
using ShutdownHook = void (*)();
void SetShutdownHook(ShutdownHook hook);
void RunShutdownHook();

// Also run on every way out that passes RunShutdownHook, before the hook itself; adding one
// that is already there changes nothing.
using ExitCleanup = void (*)();
void AddExitCleanup(ExitCleanup cleanup);

}  // namespace platform
