#pragma once
// A fresh folder for a test's files, removed when the object goes.
//
// Every folder of one test process lives under a root named after that process. The root goes
// when the process exits, however its tests ended; a process that crashed or was killed cannot
// clean up, so the next test process removes any root whose owner is no longer running.

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>
#include <vector>

#include <signal.h>
#include <stdlib.h>
#include <unistd.h>

namespace orvel::test {

namespace temp_dir_detail {

namespace fs = std::filesystem;

inline constexpr const char* kRootPrefix = "orvel_test_";

// Tests make folders read-only to reach the failure paths of writers; removal needs them
// writable again (root does not, everyone else does).
inline void MakeRemovable(const fs::path& dir) {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec)) MakeRemovable(it->path());
}

inline void Remove(const fs::path& dir) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(dir, ec))) return;
    MakeRemovable(dir);
    fs::remove_all(dir, ec);
}

// "orvel_test_<pid>_XXXXXX": the pid of the process that made it, or 0 for another name.
inline pid_t OwnerOf(const std::string& name) {
    const std::string prefix = kRootPrefix;
    if (name.compare(0, prefix.size(), prefix) != 0) return 0;
    const std::string rest = name.substr(prefix.size());
    const size_t underscore = rest.find('_');
    if (underscore == 0 || underscore == std::string::npos) return 0;
    pid_t pid = 0;
    for (size_t i = 0; i < underscore; ++i) {
        if (rest[i] < '0' || rest[i] > '9' || pid > 100000000) return 0;
        pid = pid * 10 + (rest[i] - '0');
    }
    return pid;
}

inline void RemoveRootsOfEndedProcesses(const fs::path& base) {
    std::vector<fs::path> ended;  // removed after the walk, which must not see the folder change
    std::error_code ec;
    for (fs::directory_iterator it(base, ec), end; !ec && it != end; it.increment(ec)) {
        const pid_t owner = OwnerOf(it->path().filename().string());
        if (owner > 0 && owner != ::getpid() && ::kill(owner, 0) != 0 && errno == ESRCH)
            ended.push_back(it->path());
    }
    for (const fs::path& root : ended) Remove(root);
}

inline fs::path MakeUnique(const fs::path& pattern) {
    std::string tmpl = pattern.string();
    if (!::mkdtemp(tmpl.data()))
        throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern.string());
    return tmpl;
}

class ProcessRoot {
  public:
    ProcessRoot() : owner_(::getpid()) {
        const fs::path base = fs::temp_directory_path();
        RemoveRootsOfEndedProcesses(base);
        path_ = MakeUnique(base / (kRootPrefix + std::to_string(owner_) + "_XXXXXX"));
    }
    // A forked child that exits normally runs this too; only the process that made the root
    // removes it.
    ~ProcessRoot() {
        if (::getpid() == owner_) Remove(path_);
    }
    ProcessRoot(const ProcessRoot&) = delete;
    ProcessRoot& operator=(const ProcessRoot&) = delete;
    const fs::path& path() const { return path_; }

  private:
    pid_t owner_;
    fs::path path_;
};

inline const fs::path& Root() {
    static ProcessRoot root;
    return root.path();
}

}  // namespace temp_dir_detail

struct TempDir {
    std::filesystem::path path;
    TempDir() : path(temp_dir_detail::MakeUnique(temp_dir_detail::Root() / "XXXXXX")) {}
    ~TempDir() { temp_dir_detail::Remove(path); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::string operator/(const std::string& name) const { return (path / name).string(); }
};

}  // namespace orvel::test
