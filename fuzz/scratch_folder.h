#pragma once
// The scratch folder of a fuzz target's process, named by its id. The fuzzer ends without
// running exit handlers, so the folder of an earlier run stays behind; the first call removes
// those of processes that are gone.

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& FuzzScratchFolder(const std::string& stem) {
    static const std::string dir = [&] {
        std::error_code ec;
        for (const auto& e : std::filesystem::directory_iterator("/tmp", ec)) {
            const std::string name = e.path().filename().string();
            if (name.rfind(stem, 0) != 0) continue;
            const long pid = std::atol(name.c_str() + stem.size());
            if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                std::filesystem::remove_all(e.path(), ec);
        }
        const std::string mine = "/tmp/" + stem + std::to_string(::getpid());
        std::filesystem::create_directories(mine, ec);
        return mine;
    }();
    return dir;
}
