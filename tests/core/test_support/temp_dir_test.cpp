#include "temp_dir.h"

#include <gtest/gtest.h>

#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

namespace orvel::test {
namespace {

namespace fs = std::filesystem;

void Touch(const fs::path& file) {
    std::ofstream(file) << "x";
}

// Runs `child` in a forked process and waits for it; the child never returns to the caller.
int InChild(void (*child)(const fs::path&), const fs::path& arg) {
    const pid_t pid = ::fork();
    if (pid == 0) child(arg);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return status;
}

TEST(TempDir, GoesWithItsObjectEvenWhenItsContentIsReadOnly) {
    fs::path kept;
    {
        TempDir dir;
        kept = dir.path;
        fs::create_directories(dir.path / "a" / "b");
        Touch(dir.path / "a" / "b" / "f");
        fs::permissions(dir.path / "a", fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(kept.parent_path(), temp_dir_detail::Root());
    }
    EXPECT_FALSE(fs::exists(kept));
    TempDir a, b;
    EXPECT_NE(a.path, b.path);
}

// A process that aborts leaves its root behind; the next process to start removes it, and
// leaves the roots of running processes alone.
TEST(TempDir, RootOfACrashedProcessIsRemovedLater) {
    const TempDir dir;
    const fs::path marker = dir.path / "child_root";
    const int status = InChild(
        [](const fs::path& m) {
            const temp_dir_detail::ProcessRoot root;  // named after the child
            Touch(root.path() / "left");
            std::ofstream(m) << root.path().string();
            std::abort();
        },
        marker);
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string childRoot;
    std::ifstream(marker) >> childRoot;
    ASSERT_FALSE(childRoot.empty());
    ASSERT_TRUE(fs::exists(fs::path(childRoot) / "left"));

    temp_dir_detail::RemoveRootsOfEndedProcesses(fs::path(childRoot).parent_path());
    EXPECT_FALSE(fs::exists(childRoot));
    EXPECT_TRUE(fs::exists(dir.path));
}

// A forked child that exits normally must not take its parent's folders with it.
TEST(TempDir, ForkedChildLeavesTheParentsRoot) {
    const TempDir dir;
    const int status = InChild([](const fs::path&) { std::exit(0); }, {});
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_TRUE(fs::exists(dir.path));
}

}  // namespace
}  // namespace orvel::test
