#pragma once
// File-name helpers shared by image files and their side files.

#include <string>

namespace orvel {

/// `path` with its extension replaced by `ext` (given without the dot). The extension is cut
/// at the last "." after the last "/"; a name without one gets ".ext" appended.
std::string ReplaceExtension(const std::string& path, const std::string& ext);

/// The extension of `path` without the dot (as written), empty when it has none.
std::string FileExtension(const std::string& path);

/// The file part of `path` (after the last "/").
std::string FileNamePart(const std::string& path);

/// Finds an existing side file of `path` with extension `ext` in either letter case: the
/// upper-case form first, then the lower-case one, then the exact case given. Empty when none.
std::string FindSideFile(const std::string& path, const std::string& ext);

}  // namespace orvel
