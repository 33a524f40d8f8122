#pragma once
// The versions of the libraries the program is built on and the start-up check of them.
// Libraries are looked up only in the program's own registry: nothing named in a settings
// file is ever loaded.

#include <optional>
#include <span>
#include <string>
#include <vector>
#include "core/base/msg.h"

namespace orvel {

class Prompter;

struct LibraryVersion {
    std::string name;  ///< registry name, e.g. "libtiff"
    int major = 0, minor = 0;
    std::string text;  ///< the version text the library gives
};

struct RequiredLibrary {
    const char* name;
    int major;
    int minor;  ///< lowest minor version
};

/// Every library the program was linked with, and its own modules.
const std::vector<LibraryVersion>& LinkedLibraries();
/// The required versions, in the order they are checked.
std::span<const RequiredLibrary> RequiredLibraries();

/// A library by name, case-insensitively, with or without an extension ("LIBTIFF.DLL").
std::optional<LibraryVersion> FindLibrary(
    const std::string& name, const std::vector<LibraryVersion>& registry = LinkedLibraries());

/// Checks one library: missing, a different major version (msg::InvalidVersionMajor) or a lower
/// minor version (msg::InvalidVersionMinor) is shown in a box captioned "DLL Version Verification"
/// and gives false.
bool CheckLibraryVersion(Prompter& prompter, const std::string& name, int major, int minor,
                         const std::vector<LibraryVersion>& registry = LinkedLibraries());
/// Checks every required library (each failure gets its own box); true when none failed.
bool CheckLibraryVersions(Prompter& prompter,
                          const std::vector<LibraryVersion>& registry = LinkedLibraries());

/// "major.minor…" parsed from the first run of digits of `text`.
LibraryVersion ParseVersion(const std::string& name, const std::string& text);

}  // namespace orvel
