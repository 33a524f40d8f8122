#pragma once
// Facts about the machine the start-up checks and the about box report.

#include <cstdint>
#include <string>

namespace orvel {

/// Memory available to programs in bytes ("MemAvailable" of a meminfo file), −1 when unknown.
int64_t AvailableMemoryBytes(const std::string& meminfoPath = "/proc/meminfo");

/// The directory of the running program.
std::string ProgramDirectory();

}  // namespace orvel
