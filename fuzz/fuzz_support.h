#pragma once
// What the fuzz targets share: a private scratch directory for the files a target hands to the
// code under test, and a check that ends the run with a report libFuzzer records.
#include <cstdint>
#include <string>
#include <string_view>


namespace fuzzsupport {

// For LLVMFuzzerInitialize: the headless machine, and the platform's exit signal handlers
// installed now, with the signals libFuzzer uses (its time-out alarm, its stops, the abort of a
// failed check, whose input it keeps) handed back,
// so that the platform's later installs change nothing and libFuzzer installs its own.
void StartTarget();

// A scratch directory made on first use and removed when the process ends; the path of a
// file in it.
std::string ScratchPath(std::string_view fileName);

void WriteScratchFile(const std::string& path, std::string_view bytes);
std::string ReadScratchFile(const std::string& path);   // empty when missing
bool ScratchFileExists(const std::string& path);
void RemoveScratchFile(const std::string& path);

// A broken property: prints what and where, then aborts, so that the input is kept.
[[noreturn]] void Fail(const char* what, const char* file, int line);

}  // namespace fuzzsupport

#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : ::fuzzsupport::Fail(#condition, __FILE__, __LINE__))
