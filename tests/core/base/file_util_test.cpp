/*
 * Tests how an output path is resolved to the file that really gets written, and how leftovers of
 * interrupted writes are removed. The first test lays out files, links, a folder and a FIFO and
 * runs ResolveOutput on each name. The second plants temporary files under the id of a finished
 * process and checks which of them a write removes.
 */
#include "core/base/file_util.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/msg.h"
#include "temp_dir.h"

namespace orvel {
namespace {

namespace fs = std::filesystem;

TEST(FileUtil, OutputsResolveToTheFileThatIsWritten) {
    test::TempDir dir;
    std::ofstream(dir / "plain") << "x";
    fs::create_directory(dir.path / "sub");
    // The target is relative to the folder of the link, and it does not exist yet, though its
    // folder does.
    fs::create_symlink("sub/target", dir.path / "dangling");
    fs::create_symlink("plain", dir.path / "link");
    fs::create_symlink("link", dir.path / "chain");
    // A link to itself never reaches a file, so it has to be refused.
    fs::create_symlink("loop", dir.path / "loop");
    // A FIFO must be written in place: renaming a finished file over its name would replace the
    // pipe with a regular file.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::string path;  // empty: refused
        bool inPlace;
    };
    const Case cases[] = {
        {"plain", dir / "plain", false},
        {"new", dir / "new", false},
        {"link", dir / "plain", false},
        {"chain", dir / "plain", false},
        {"dangling", dir / "sub/target", false},
        {"fifo", dir / "fifo", true},
        {"sub", "", false},
        {"loop", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OutputTarget t;
        const Status s = ResolveOutput(dir / c.name, t);
        if (c.path.empty()) {
            EXPECT_EQ(s.id(), msg::ImageError);
            continue;
        }
        ASSERT_TRUE(s.ok()) << s.arg().text();
        // weakly_canonical also accepts paths whose last part does not exist, as with new and
        // dangling, where canonical would fail.
        EXPECT_EQ(fs::weakly_canonical(t.path), fs::weakly_canonical(c.path));
        EXPECT_EQ(t.inPlace, c.inPlace);
    }
}

TEST(FileUtil, StaleTemporaryFilesGoWithTheNextWriteOfTheirOutput) {
    test::TempDir dir;
    // The child ends at once and waitpid reaps it, which leaves an id that no longer belongs to a
    // running process. _exit skips the exit handlers and stream buffers copied from the test
    // process.
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    const std::string suffix = ".tmp" + std::to_string(gone) + ".0a0b0c";
    for (const char* name : {"a.bin", "b.bin"}) std::ofstream(dir / (name + suffix)) << "partial";
    std::ofstream(dir / "a.bin.tmp.0a0b0c") << "not ours";  // no process id: left alone

    const uint8_t data[] = {1, 2, 3};
    ASSERT_TRUE(WriteFileAtomic(dir / "a.bin", data).ok());
    EXPECT_FALSE(fs::exists(dir / ("a.bin" + suffix)));
    EXPECT_TRUE(fs::exists(dir / ("b.bin" + suffix)));  // another output's, for its own write
    EXPECT_TRUE(fs::exists(dir / "a.bin.tmp.0a0b0c"));
    // The folder was read once; the second output's leftovers were found then.
    EXPECT_EQ(RemoveStaleTemps(dir / "b.bin"), 1);
    EXPECT_FALSE(fs::exists(dir / ("b.bin" + suffix)));
}

}  // namespace
}  // namespace orvel
