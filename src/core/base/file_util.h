#pragma once
// Whole-file reads with a size cap, and writes that never lose the old file: the data goes to
// a temporary file beside the target, which is then renamed over it.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "base/status.h"

namespace orvel {

/// Reads the whole file into `out`. Files larger than `maxBytes` are refused.
/// Failures carry 16410 "Image Error: %s" with a text naming the file and the reason.
Status ReadWholeFile(const std::string& path, std::vector<uint8_t>& out,
                     uint64_t maxBytes = (uint64_t{1} << 32));

/// Writes `data` to `path` through a temporary file and a rename.
Status WriteFileAtomic(const std::string& path, std::span<const uint8_t> data);

/// Writes through `writer(tempPath)`, then renames the temporary file over `path`; the
/// temporary file is removed when the writer fails.
template <class Writer>
Status WriteThroughTemp(const std::string& path, Writer&& writer);

/// A unique temporary name beside `path` (same folder, so the rename stays on one disk).
std::string TempPathBeside(const std::string& path);
Status RenameOver(const std::string& from, const std::string& to);
void RemoveQuietly(const std::string& path);

template <class Writer>
Status WriteThroughTemp(const std::string& path, Writer&& writer) {
    const std::string temp = TempPathBeside(path);
    Status s = writer(temp);
    if (!s.ok()) {
        RemoveQuietly(temp);
        return s;
    }
    return RenameOver(temp, path);
}

/// True when `path` names an existing regular file.
bool FileExists(const std::string& path);

}  // namespace orvel
