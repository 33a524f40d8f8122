#include "core/base/file_util.h"

#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include "core/base/msg.h"

namespace orvel {

namespace {
Status FileError(const std::string& what, const std::string& path) {
    return Status(msg::ImageError, what + " " + path + ": " + std::strerror(errno));
}

// Temporary files of writes in progress, for the signal handler: it may only read plain
// memory and call unlink, so the names sit in fixed slots.
constexpr int kTempSlots = 32;
constexpr size_t kTempPathMax = 4096;
struct TempSlot {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a name
    char path[kTempPathMax];
};
TempSlot gTemps[kTempSlots];

int RegisterTemp(const std::string& path) {
    if (path.size() >= kTempPathMax) return -1;
    for (int i = 0; i < kTempSlots; ++i) {
        int expected = 0;
        if (!gTemps[i].state.compare_exchange_strong(expected, 1)) continue;
        std::memcpy(gTemps[i].path, path.c_str(), path.size() + 1);
        gTemps[i].state.store(2);
        return i;
    }
    return -1;
}

void UnregisterTemp(int slot) {
    if (slot >= 0) gTemps[slot].state.store(0);
}

// Registered for the signal handler while it lives.
class TempRegistration {
  public:
    explicit TempRegistration(const std::string& path) : slot_(RegisterTemp(path)) {}
    ~TempRegistration() { UnregisterTemp(slot_); }
    TempRegistration(const TempRegistration&) = delete;
    TempRegistration& operator=(const TempRegistration&) = delete;

  private:
    int slot_;
};

extern "C" void RemoveTempsAndDie(int sig) {
    const int saved = errno;
    for (TempSlot& t : gTemps)
        if (t.state.load() == 2) ::unlink(t.path);
    errno = saved;
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// "<name>.tmp<pid>.<6 hex>": the output's name and the writer's process id; false for any
// other name.
bool ParseTempName(const std::string& entry, std::string& name, long& pid) {
    if (entry.size() < 7) return false;
    const size_t dot = entry.size() - 7;
    if (entry[dot] != '.') return false;
    for (size_t k = dot + 1; k < entry.size(); ++k)
        if (!std::isxdigit(static_cast<unsigned char>(entry[k]))) return false;
    size_t i = dot;
    while (i > 0 && entry[i - 1] >= '0' && entry[i - 1] <= '9') --i;
    if (i == dot || dot - i > 9 || i < 4 || entry.compare(i - 4, 4, ".tmp") != 0) return false;
    pid = std::stol(entry.substr(i, dot - i));
    name = entry.substr(0, i - 4);
    return pid > 0 && !name.empty();
}

// Leftovers of processes that no longer run, by folder and then by output name. Each folder is
// read once per run (writing thousands of outputs into one folder must not read it thousands
// of times); a process that dies later leaves its files for the next run.
std::mutex gStaleMutex;
std::unordered_map<std::string, std::unordered_map<std::string, std::vector<std::string>>> gStale;

std::unordered_map<std::string, std::vector<std::string>> ScanForStaleTemps(
    const std::string& folder) {
    std::unordered_map<std::string, std::vector<std::string>> found;
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return found;
    const long self = static_cast<long>(getpid());
    while (const dirent* e = ::readdir(dir)) {
        std::string name;
        long pid = 0;
        if (!ParseTempName(e->d_name, name, pid) || pid == self) continue;
        // A process that still runs may be writing it; only a missing process proves it stale.
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
        found[name].push_back(folder + "/" + e->d_name);
    }
    ::closedir(dir);
    return found;
}
}  // namespace

Status ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, uint64_t maxBytes) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return FileError("Can't open", path);
    struct stat st {};
    if (fstat(fileno(f), &st) != 0 || !S_ISREG(st.st_mode)) {
        std::fclose(f);
        return Status(msg::ImageError, "Not a regular file: " + path);
    }
    if (static_cast<uint64_t>(st.st_size) > maxBytes) {
        std::fclose(f);
        return Status(msg::ImageError, "File too large: " + path);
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
    // Writes run on several threads at once: a shared counter from a random start keeps
    // their names apart without a lock.
    static std::atomic<uint32_t> next{static_cast<uint32_t>(std::random_device{}())};
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".tmp%d.%06x", static_cast<int>(getpid()),
                  static_cast<unsigned>(next.fetch_add(1) & 0xFFFFFF));
    return path + suffix;
}

int RemoveStaleTemps(const std::string& path) {
    const std::string folder = FolderOf(path);
    const size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::vector<std::string> temps;
    {
        const std::lock_guard<std::mutex> lock(gStaleMutex);
        auto it = gStale.find(folder);
        if (it == gStale.end()) it = gStale.emplace(folder, ScanForStaleTemps(folder)).first;
        if (auto n = it->second.find(name); n != it->second.end()) {
            temps = std::move(n->second);
            it->second.erase(n);
        }
    }
    int removed = 0;
    for (const std::string& temp : temps) {
        struct stat st {};
        if (::lstat(temp.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(temp.c_str()) == 0)
            ++removed;
    }
    return removed;
}

Status ResolveOutput(const std::string& path, OutputTarget& out) {
    std::string p = path;
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(p.c_str(), &st) != 0) {
            if (errno != ENOENT) return FileError("Can't write", path);
            out = {p, false};  // a new file (also the missing target of a dangling link)
            return {};
        }
        if (S_ISLNK(st.st_mode)) {
            if (hops >= 40) return Status(msg::ImageError, "Too many symbolic links: " + path);
            std::vector<char> buf(static_cast<size_t>(st.st_size > 0 ? st.st_size : 255) + 1);
            const ssize_t n = ::readlink(p.c_str(), buf.data(), buf.size());
            if (n < 0 || static_cast<size_t>(n) >= buf.size())
                return FileError("Can't follow the link", path);
            const std::string link(buf.data(), static_cast<size_t>(n));
            p = (link.front() == '/' || p.find('/') == std::string::npos)
                    ? link
                    : p.substr(0, p.rfind('/') + 1) + link;
            continue;
        }
        if (S_ISDIR(st.st_mode))
            return Status(msg::ImageError, "Can't write " + path + ": it is a folder");
        out = {p, !S_ISREG(st.st_mode)};
        return {};
    }
}

Status RenameOver(const std::string& from, const std::string& to) {
    if (std::rename(from.c_str(), to.c_str()) != 0) {
        Status s = FileError("Can't replace", to);
        RemoveQuietly(from);
        return s;
    }
    return {};
}

void RemoveQuietly(const std::string& path) {
    std::remove(path.c_str());
}

Status WriteThroughTemp(const std::string& path,
                        const std::function<Status(const std::string& file)>& writer) {
    OutputTarget target;
    if (Status s = ResolveOutput(path, target); !s) return s;
    if (target.inPlace) return writer(target.path);
    RemoveStaleTemps(target.path);
    const std::string temp = TempPathBeside(target.path);
    TempRegistration registration(temp);
    Status s = writer(temp);
    if (!s.ok()) {
        RemoveQuietly(temp);
        return s;
    }
    // Something may have taken the name while the data was written; only a regular file
    // (or nothing) is ever renamed over.
    struct stat st {};
    if (::lstat(target.path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        RemoveQuietly(temp);
        return Status(msg::ImageError,
                      "Can't replace " + target.path + ": it is no longer a regular file");
    }
    return RenameOver(temp, target.path);
}

void RemoveTempsOnSignals() {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
        struct sigaction sa {};
        sa.sa_handler = &RemoveTempsAndDie;
        sigemptyset(&sa.sa_mask);
        ::sigaction(sig, &sa, nullptr);
    }
}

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
