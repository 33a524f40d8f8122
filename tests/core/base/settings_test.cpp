/*
 * Exercises the settings values through named accessors, through numeric and text indexes, and
 * through a round trip to an INI file. Settings holds the values and SettingsFile moves them to
 * and from disk; loading replaces what the object held and falls back to defaults where the file
 * has nothing usable. The tests that touch the disk each work in a temporary directory. The
 * location test also changes environment variables of the whole process, so it has to put them
 * back at its end.
 */
#include "core/base/settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "core/base/msg.h"
#include "file_size_limit.h"
#include "temp_dir.h"

namespace orvel {
namespace {

TEST(Settings, TableMatchesTheKeysIndexesAndDefaults) {
    struct Case {
        int index;
        const char* key;
        int def;
    };
    const Case cases[] = {
        {0, "RestoreSession", 1},
        {2, "DWSigDigs", 9},
        {9, "NoviceWarnings", 0},
        {10, "TechSuppMode", 0},
        {15, "CursorWindowShape", 1},
        {22, "DataWorksheetWidth", 500},
        {26, "StatsX", -32768},
        {40, "PlotXColumn", 2},
        {51, "DWFormat", 1},
        {57, "ImageWindowBackground", 0},
        {75, "ClassResultsCol", 26},
        {76, "SourceOverlay", 0},
        {81, "ConfirmModifications", 1},
        {83, "AxisSampleFreq", 1},
        {84, "Threads", 0},
        {85, "CountLimitOff", 0},
        {86, "UndoMemoryMB", 1024},
    };
    Settings s;
    for (const Case& c : cases) {
        // ASSERT rather than EXPECT, because the next line dereferences the pointer.
        ASSERT_NE(NumericSettingAt(c.index), nullptr);
        EXPECT_STREQ(NumericSettingAt(c.index)->key, c.key);
        EXPECT_EQ(FindNumericSetting(c.key), c.index);
        EXPECT_EQ(s.numeric(c.key), c.def) << c.key;
    }
    EXPECT_EQ(NumericSettingAt(kNumericSettingCount), nullptr);
    EXPECT_EQ(s.TechSuppMode(), 0);
    EXPECT_EQ(s.ConfirmModifications(), 1);
    EXPECT_EQ(s.get(NumericSetting::LabelingOverlay), 2);
    EXPECT_EQ(s.XAxisLabel(), "X Axis");
    EXPECT_EQ(s.FrameGrabber(), "<None>");
    EXPECT_EQ(s.text("framegrabberbuffer"), "0xA000");
    EXPECT_STREQ(TextSettingAt(10)->key, "MeasurementAssignments");
    EXPECT_EQ(TextSettingAt(11), nullptr);
}

TEST(Settings, RoundTripWithDefaultsForMissingAndBadKeys) {
    test::TempDir dir;
    const std::string path = dir / "ORVEL.INI";
    {
        std::ofstream f(path);
        f << "[Extra]\nkeep=me\n"
             "[settings]\n"
             "novicewarnings=1\n"           // valid, any letter case
             "DWSigDigs=abc\n"              // not a number
             "SourceOverlay=7\n"            // out of range
             "PlotX=-40000\n"               // beyond 16 bits
             "ImageWindowBackground=128\n"  // neither black nor white
             "ToolBarPresent=0\n"
             "AxisSampleFreq=0\n"
             "[Strings]\n"
             "GraphLabel=Cells, day 3\n";
    }
    Settings s;
    SettingsFile file(path);
    ASSERT_TRUE(file.Load(s).ok());
    EXPECT_EQ(s.NoviceWarnings(), 1);
    EXPECT_EQ(s.DWSigDigs(), 9);
    EXPECT_EQ(s.SourceOverlay(), 0);
    // Merely narrowing -40000 to 16 bits would wrap it to 25536, so this value shows that the
    // range is checked first.
    EXPECT_EQ(s.PlotX(), -32768);
    EXPECT_EQ(s.ImageWindowBackground(), 0);
    EXPECT_EQ(s.ToolBarPresent(), 0);
    EXPECT_EQ(s.AxisSampleFreq(), 1);
    EXPECT_EQ(s.GraphLabel(), "Cells, day 3");
    EXPECT_EQ(s.YAxisLabel(), "Y Axis");  // missing key

    s.SetDataWorksheetFile("/data/run 1.wkz");
    // 255 is accepted here, whereas the 128 in the file above was replaced by the default 0.
    EXPECT_TRUE(s.SetImageWindowBackground(255));
    ASSERT_TRUE(file.Save(s).ok());

    Settings t;
    SettingsFile again(path);
    ASSERT_TRUE(again.Load(t).ok());
    // Compares all settings at once, including those that were repaired during the first load and
    // then saved.
    EXPECT_EQ(t, s);
    // Saving must keep sections that the settings know nothing about.
    EXPECT_EQ(again.profile().Get("Extra", "keep"), "me");
}

TEST(Settings, FirstStartUsesDefaultsAndWritesTheFile) {
    test::TempDir dir;
    SettingsFile file(dir / "ORVEL.INI");
    Settings s;
    // Moves one value off its default, so that the comparison below fails if loading an absent
    // file leaves the object untouched.
    s.SetNoviceWarnings(1);
    ASSERT_TRUE(file.Load(s).ok());
    EXPECT_EQ(s, Settings());
    ASSERT_TRUE(file.Save(s).ok());
    Profile p;
    ASSERT_TRUE(p.Load(dir / "ORVEL.INI").ok());
    // The first save writes every key, even though all values are still defaults.
    EXPECT_EQ(p.Keys(kNumericSection).size(), size_t(kNumericSettingCount));
    EXPECT_EQ(p.Keys(kTextSection).size(), 11u);
}

TEST(Settings, IndexedAccessIsBoundsChecked) {
    Settings s;
    // 99 is a marker: a refused read must not write to the output.
    int16_t v = 99;
    EXPECT_FALSE(s.GetNumeric(-1, &v));
    EXPECT_FALSE(s.GetNumeric(kNumericSettingCount, &v));
    EXPECT_EQ(v, 99);
    EXPECT_TRUE(s.GetNumeric(22, &v));
    EXPECT_EQ(v, 500);
    EXPECT_FALSE(s.SetNumeric(kNumericSettingCount, 1));
    EXPECT_FALSE(s.SetNumeric(76, 4));  // overlay 5 does not exist
    EXPECT_EQ(s.SourceOverlay(), 0);
    EXPECT_TRUE(s.SetNumeric(76, 3));
    EXPECT_EQ(s.SourceOverlay(), 3);

    char buf[257];
    EXPECT_FALSE(s.GetText(11, buf, sizeof buf));
    EXPECT_TRUE(s.GetText(7, buf, sizeof buf));
    EXPECT_STREQ(buf, "NTSC");
    char small[3];
    // Three bytes hold two characters and the terminating zero; a shortened text still counts as
    // success.
    EXPECT_TRUE(s.GetText(7, small, sizeof small));
    EXPECT_STREQ(small, "NT");

    // A driver's buffer without a terminating zero is read for 256 bytes, no further.
    std::string big(400, 'p');
    EXPECT_TRUE(s.SetText(7, big.data(), big.size()));
    EXPECT_EQ(s.FrameGrabberVideoStandard().size(), kTextSettingChars);
    EXPECT_FALSE(s.SetText(-1, "x"));
    // Texts are cut on a character boundary.
    std::string accents;
    for (int i = 0; i < 200; ++i) accents += "\xc3\xa9";
    s.SetGraphLabel(accents);
    // Each accented letter takes two bytes, so 256 bytes hold exactly 128 of them.
    EXPECT_EQ(s.GraphLabel().size(), 256u);
    s.SetGraphLabel("a" + accents);
    // The leading "a" shifts the pairs: 1 + 2 × 127 = 255, and one more letter would end at byte
    // 257, so the cut falls one byte short of the limit.
    EXPECT_EQ(s.GraphLabel().size(), 255u);
}

TEST(Settings, FileLocation) {
    test::TempDir dir;
    const char* old = std::getenv("ORVEL_CONFIG_DIR");
    // Copied at once, because later setenv calls may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    const char* oldXdg = std::getenv("XDG_CONFIG_HOME");
    const std::string savedXdg = oldXdg ? oldXdg : "";

    ::setenv("ORVEL_CONFIG_DIR", (dir / "cfg").c_str(), 1);
    EXPECT_EQ(SettingsFilePath(dir.path.string()), dir / "cfg/ORVEL.INI");

    ::unsetenv("ORVEL_CONFIG_DIR");
    ::setenv("XDG_CONFIG_HOME", (dir / "xdg").c_str(), 1);
    EXPECT_EQ(SettingsFilePath(dir.path.string()), dir / "xdg/orvel/ORVEL.INI");
    { std::ofstream(dir / "ORVEL.INI") << "[Settings]\n"; }
    // The same call gave the xdg path a moment ago; a settings file in the directory passed in now
    // takes precedence over XDG_CONFIG_HOME.
    EXPECT_EQ(SettingsFilePath(dir.path.string()), dir / "ORVEL.INI");  // portable install

    // No else branch is needed, as the variable was already unset above. XDG_CONFIG_HOME still
    // points into the temporary directory and does need one.
    if (old) ::setenv("ORVEL_CONFIG_DIR", saved.c_str(), 1);
    if (oldXdg)
        ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

TEST(Settings, AFailedSaveIsReportedAndKeepsTheOldFile) {
    test::TempDir dir;
    const std::string path = dir / "ORVEL.INI";
    Settings s;
    SettingsFile file(path);
    ASSERT_TRUE(file.Save(s).ok());
    s.SetTechSuppMode(1);
    // Declared outside the block so that the result outlives the size limit, which must be gone
    // before the file is read back.
    Status st;
    {
        test::FileSizeLimit limit(64);
        st = file.Save(s);
    }
    EXPECT_EQ(st.id(), msg::ImageError);
    Settings back;
    // A new SettingsFile is used, so the values come from the disk and not from anything `file`
    // may still hold.
    ASSERT_TRUE(SettingsFile(path).Load(back).ok());
    EXPECT_EQ(back.TechSuppMode(), 0);
}

}  // namespace
}  // namespace orvel
