#pragma once
// Whole-file reads with a size cap, and writes that never lose the old file: the data goes to
// a temporary file beside the target, which is then renamed over it.
//
// Only regular files are ever replaced. A symbolic link is written through: its target is
// replaced (the temporary file goes in the target's folder) and the link stays. A device,
// FIFO or socket is written in place, without a temporary file, since renaming over it would
// put a regular file where the node was.

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/base/status.h"

namespace orvel {

/// Reads the whole file into `out`. Files larger than `maxBytes` are refused.
/// Failures carry msg::ImageError "Image Error: %s" with a text naming the file and the reason.
Status ReadWholeFile(const std::string& path, std::vector<uint8_t>& out,
                     uint64_t maxBytes = (uint64_t{1} << 32));

/// Writes `data` to `path` through a temporary file and a rename.
Status WriteFileAtomic(const std::string& path, std::span<const uint8_t> data);

/// Writes through `writer(file)`: `file` is a temporary name beside the final file, renamed
/// over it once the writer succeeds (removed when it fails), or the output itself when that is
/// a device or FIFO. Leftover temporary files of processes that no longer run are removed
/// first.
Status WriteThroughTemp(const std::string& path,
                        const std::function<Status(const std::string& file)>& writer);

/// Where a write to `path` lands: the file after following symbolic links, and whether it is
/// written in place (a device, FIFO or socket). A folder is refused with msg::ImageError.
struct OutputTarget {
    std::string path;
    bool inPlace = false;
};
Status ResolveOutput(const std::string& path, OutputTarget& out);

/// A unique temporary name beside `path` (same folder, so the rename stays on one disk):
/// `path` + ".tmp<process id>.<6 hex digits>".
std::string TempPathBeside(const std::string& path);
/// Removes temporary files beside `path` left by processes that no longer run (killed during
/// a write). Each folder is read once per process run. Returns how many went.
int RemoveStaleTemps(const std::string& path);
Status RenameOver(const std::string& from, const std::string& to);
void RemoveQuietly(const std::string& path);

/// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporary files of writes in
/// progress before the process ends as the signal would end it.
void RemoveTempsOnSignals();

/// True when `path` names an existing regular file.
bool FileExists(const std::string& path);

}  // namespace orvel
