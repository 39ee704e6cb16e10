#pragma once
// How many processors the program may run on at once (its affinity, not the machine's count).
namespace platform {

int UsableProcessors();  // at least 1

}  // namespace platform
