#include "base/file_util.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#include <sys/stat.h>
#include <unistd.h>

namespace orvel {

namespace {
Status FileError(const std::string& what, const std::string& path) {
    return Status(16410, what + " " + path + ": " + std::strerror(errno));
}
}  // namespace

Status ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return FileError("Can't open", path);
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return Status(16410, "Not a regular file: " + path);
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        std::fclose(f);
        return Status(16410, "File too large: " + path);
    }
    out.resize(static_cast<size_t>(st.st_size));
    const size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
    const bool bad = std::ferror(f);
    std::fclose(f);
    if (bad) return FileError("Can't read", path);
    out.resize(got);
    return {};
}

std::string TempPathBeside(const std::string& path) {
    static std::mt19937_64 rng{std::random_device{}()};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%d.%06llx", static_cast<int>(getpid()),
                  static_cast<unsigned long long>(rng() & 0xFFFFFF));
    return path + suffix;
}

Status RenameOver(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        Status s = FileError("Can't replace", to);
        RemoveQuietly(from);
        return s;
    }
    return {};
}

void RemoveQuietly(const std::string& path) { std::remove(path.c_str()); }

Status WriteFileAtomic(const std::string& path, std::span<const uint8_t> data) {
    return WriteThroughTemp(path, [&](const std::string& temp) -> Status {
        std::FILE* f = std::fopen(temp.c_str(), "wb");
        if (!f) return FileError("Can't create", temp);
        const size_t put = data.empty() ? 0 : std::fwrite(data.data(), 1, data.size(), f);
        const bool flushed = std::fflush(f) == 0;
        const bool closed = std::fclose(f) == 0;
        if (put != data.size() || !flushed || !closed) return FileError("Can't write", path);
        return {};
    });
}

bool FileExists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

}  // namespace orvel
