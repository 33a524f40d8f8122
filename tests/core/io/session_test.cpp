/*
 * Takes sessions from writing a session file to reopening their images, with a fake window host
 * and a scripted prompter in place of the user interface. The host's list of windows goes through
 * SaveSessionFile and LoadSessionFile to RestoreSessionImages, which hands the images back with a
 * snapped zoom, a clamped rectangle and a reduced style. Other tests cover damaged entries, the
 * last session kept inside the settings file, failed reads and writes, and the worksheet prompt at
 * exit.
 */
#include "core/io/session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "core/base/msg.h"
#include "file_size_limit.h"
#include "temp_dir.h"

namespace orvel {
namespace {

// Stands in for the frame: records what it was asked to open.
class FakeHost : public SessionHost {
  public:
    struct Opened {
        SessionImage item;
        double zoom;
        std::optional<SessionRect> rect;
        uint32_t style;
    };
    std::vector<Opened> opened;
    std::vector<SessionImage> windows;

    // Opens the file for real, so a test makes an image restorable by creating its file. A failed
    // open is not recorded, so indexes into `opened` match the session's items only when none of
    // them failed.
    int RestoreImage(const SessionImage& item, double zoom, const std::optional<SessionRect>& rect,
                     uint32_t style) override {
        std::ifstream f(item.file);
        if (!f) return kItemOpenFailed;
        opened.push_back({item, zoom, rect, style});
        return kItemDone;
    }
    std::vector<SessionImage> DescribeImages() override { return windows; }
};

TEST(Session, ThreeImagesAtDifferentZoomsAndTheWorksheetComeBack) {
    test::TempDir dir;
    const std::string longName = dir / (std::string(180, 'n') + " with spaces.tif");
    for (const std::string& f : {dir / "a.tif", dir / "b.bmp", longName}) std::ofstream(f) << "x";

    FakeHost before;
    // Zoom is stored in 64ths: 4.0 becomes 256 and 0.25 becomes 16. The third image has extra
    // style bits and reaches x = 900, so a restore into 800 x 600 has something to drop and to
    // move.
    before.windows = {
        {dir / "a.tif", {10, 10, 330, 250}, StoredZoom(4.0), 12, 40, 0, 0, true},
        {dir / "b.bmp", {0, 0, 0, 0}, StoredZoom(0.25), 0, 0, kStyleMaximize, 1, true},
        {longName,
         {500, 20, 900, 400},
         StoredZoom(1.0),
         0,
         3,
         kStyleMinimize | 0x00CF0000,
         0,
         false},
    };
    EXPECT_EQ(before.windows[0].zoom64, 256u);

    Settings settings;
    settings.SetDataWorksheetPresent(1);
    settings.SetDataWorksheetX(320);
    settings.SetDataWorksheetState(3);
    settings.SetDataWorksheetFile(dir / "cells.wkz");
    settings.SetMeasurementAssignments("x,2,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,x,");
    const std::string path = dir / "work.ses";
    ASSERT_TRUE(SaveSessionFile(path, settings, Session{before.DescribeImages()}).ok());

    Settings loaded;
    loaded.SetTechSuppMode(1);  // every key is in the file, so the file decides
    Session session;
    ASSERT_TRUE(LoadSessionFile(path, loaded, session).ok());
    EXPECT_EQ(loaded, settings);
    // The file keeps rectangle and style exactly as given; the clamping and masking checked
    // further down belong to the restore, which knows the area.
    ASSERT_EQ(session.images, before.windows);

    FakeHost after;
    const RestoreResult r = RestoreSessionImages(session, after, 800, 600);
    EXPECT_EQ(r.statuses, (std::vector<int>{0, 0, 0}));
    ASSERT_EQ(after.opened.size(), 3u);
    EXPECT_EQ(after.opened[0].zoom, 4.0);
    EXPECT_EQ(after.opened[0].item.scrollX, 12);
    EXPECT_EQ(after.opened[0].rect, (SessionRect{10, 10, 330, 250}));
    EXPECT_EQ(after.opened[1].zoom, 0.25);
    EXPECT_FALSE(after.opened[1].rect);  // equal left and right edges: no rectangle
    EXPECT_EQ(r.maximise, 1);
    EXPECT_EQ(after.opened[2].item.file, longName);
    EXPECT_EQ(after.opened[2].style, kStyleMinimize);  // only the min/max bits are used
    // The rectangle slides left by 100 and keeps its width of 400: 500 to 900 becomes 400 to 800.
    EXPECT_EQ(after.opened[2].rect, (SessionRect{400, 20, 800, 400}));  // clamped into the area
}

TEST(Session, AMissingFileIsSkippedAndTheRestRestored) {
    test::TempDir dir;
    std::ofstream(dir / "here.tif") << "x";
    Session s{{{dir / "gone.tif"}, {dir / "here.tif"}}};
    FakeHost host;
    const RestoreResult r = RestoreSessionImages(s, host, 640, 480);
    // Statuses line up with the session's items, so the failed first item keeps its place while
    // `restored` counts just the second.
    EXPECT_EQ(r.statuses, (std::vector<int>{kItemOpenFailed, kItemDone}));
    EXPECT_EQ(r.restored, 1);
}

// Nearest is meant by ratio, not by difference. Between 1 and 2 the switch lies at the square root
// of 2, and 64 x 1.414 is 90.5, so 90 gives 1 and 91 gives 2. Values past either end take the end
// step, and 0 counts as zoom 1.
TEST(Session, ZoomSnapsToTheNearestStep) {
    struct Case {
        unsigned zoom64;
        double zoom;
    };
    const Case cases[] = {{0, 1},  {64, 1},    {256, 4},    {4, 0.0625}, {1, 0.0625}, {90, 1},
                          {91, 2}, {1024, 16}, {65535, 16}, {48, 1},     {40, 0.5}};
    for (const Case& c : cases) EXPECT_EQ(SnapSessionZoom(c.zoom64), c.zoom) << c.zoom64;
}

TEST(Session, BadItemsAreCleanedOnRead) {
    // Each bad value in Image1 falls back alone without losing the item: zoom to 64 (1:1),
    // rectangle to empty, style to 0. Image2 is dropped, so Image3 lands at index 1.
    const Profile p = Profile::Parse(
        "[Session]\nImages=4\n"
        "Image1.File=/a.tif\nImage1.Zoom=-5\nImage1.Rect=1,2,3\nImage1.Style=junk\n"
        "Image2.Zoom=128\n"  // no file: dropped
        "Image3.File=/c.tif\nImage3.Zoom=128\nImage3.Scroll=-4,7\nImage3.Style=0x01000000\n");
    const Session s = ReadSession(p);
    ASSERT_EQ(s.images.size(), 2u);
    EXPECT_EQ(s.images[0].zoom64, 64u);
    EXPECT_EQ(s.images[0].rect, SessionRect{});
    EXPECT_EQ(s.images[0].style, 0u);
    EXPECT_EQ(s.images[1].zoom64, 128u);
    EXPECT_EQ(s.images[1].scrollX, 0);
    EXPECT_EQ(s.images[1].scrollY, 7);
    EXPECT_EQ(s.images[1].style, kStyleMaximize);
    EXPECT_TRUE(ReadSession(Profile::Parse("[Session]\nImages=99999999999\n")).images.empty());
}

// The arguments are x, y, width and height, then the area's size, while the result holds edges. A
// 300 x 200 window at (700, 500) moves to (500, 400) to fit 800 x 600, and a width of 2000 is cut
// to 800.
TEST(Session, PlacementsBelow200PixelsTakeTheDefault) {
    EXPECT_FALSE(StoredPlacement(0, 0, 199, 300, 800, 600));
    EXPECT_FALSE(StoredPlacement(0, 0, 300, 150, 800, 600));
    EXPECT_FALSE(StoredPlacement(kDefaultPlacement, 0, 300, 300, 800, 600));
    EXPECT_EQ(StoredPlacement(700, 500, 300, 200, 800, 600), (SessionRect{500, 400, 800, 600}));
    EXPECT_EQ(StoredPlacement(-50, 0, 2000, 300, 800, 600), (SessionRect{0, 0, 800, 300}));
}

TEST(Session, TheLastSessionLivesInTheSettingsFileAndAFailedWriteKeepsIt) {
    test::TempDir dir;
    SettingsFile file(dir / "ORVEL.INI");
    Settings s;
    ASSERT_TRUE(file.Load(s).ok());
    Session one{{{"/img/one.tif"}}};
    ASSERT_TRUE(SaveSettingsAndSession(file, s, one).ok());

    SettingsFile again(dir / "ORVEL.INI");
    ScriptedPrompter quiet;
    EXPECT_EQ(LoadSettingsAtStartup(again, s, quiet), one);
    EXPECT_TRUE(quiet.ids().empty());

    Session many;
    for (int i = 0; i < 50; ++i) many.images.push_back({"/img/" + std::to_string(i) + ".tif"});
    Status st;
    {
        // Fifty names take over 500 bytes, so a limit of 300 makes the write fail. The inner scope
        // ends the limit before the checks that follow.
        test::FileSizeLimit limit(300);
        st = SaveSettingsAndSession(again, s, many);
    }
    EXPECT_EQ(st.id(), msg::ImageError);
    ScriptedPrompter p;
    EXPECT_EQ(ReportSessionFailure(p, st), msg::ImageError);
    ASSERT_EQ(p.log().size(), 1u);
    EXPECT_EQ(p.log()[0].caption, "Session failure");
    EXPECT_NE(p.log()[0].arg.text().find("ORVEL.INI"), std::string::npos);
    EXPECT_EQ(LastSession(again), one);  // the kept profile is the old one too
    SettingsFile third(dir / "ORVEL.INI");
    ASSERT_TRUE(third.Load(s).ok());
    EXPECT_EQ(LastSession(third), one);
}

TEST(Session, AnExitThatSavesTheWorksheetFirstStoresItsNameAgain) {
    test::TempDir dir;
    SettingsFile file(dir / "ORVEL.INI");
    Settings settings;
    ASSERT_TRUE(file.Load(settings).ok());
    // Shutdown step 1 wrote the settings while the sheet was still untitled.
    ASSERT_TRUE(SaveSettingsAndSession(file, settings, {}).ok());

    WorksheetDocument doc;
    doc.sheet.PutWorksheetValue(0, 0, 1);
    ScriptedPrompter p{kAnswerYes};
    int asked = 0;
    const AskFileName ask = [&](bool, const std::string&) -> std::optional<std::string> {
        ++asked;
        return dir / "first.wkz";
    };
    int rewrites = 0;
    // Captures `settings` by reference, so it writes the worksheet name that
    // QuerySaveWorksheetAtExit has put there by then. Called before the name is set, it would
    // store the untitled state again.
    const auto rewrite = [&] {
        ++rewrites;
        return SaveSettingsAndSession(file, settings, {});
    };
    EXPECT_EQ(QuerySaveWorksheetAtExit(doc, settings, p, ask, rewrite), 0);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rewrites, 1);
    Settings next;
    ASSERT_TRUE(SettingsFile(dir / "ORVEL.INI").Load(next).ok());
    EXPECT_EQ(next.DataWorksheetFile(), dir / "first.wkz");

    // A later exit with the sheet saved under the same name writes nothing more.
    doc.sheet.PutWorksheetValue(1, 0, 2);
    p.Push(kAnswerYes);
    EXPECT_EQ(QuerySaveWorksheetAtExit(doc, settings, p, ask, rewrite), 0);
    EXPECT_EQ(rewrites, 1);
    // Cancel stops the close.
    doc.sheet.PutWorksheetValue(2, 0, 3);
    p.Push(kAnswerCancel);
    EXPECT_EQ(QuerySaveWorksheetAtExit(doc, settings, p, ask, rewrite), msg::OperationCanceled);
}

}  // namespace
}  // namespace orvel

namespace orvel {
namespace {

TEST(Session, AnUnreadableSettingsFileIsReportedAndTheDefaultsUsed) {
    test::TempDir dir;
    std::filesystem::create_directory(dir / "ORVEL.INI");  // a folder where the file should be
    SettingsFile file(dir / "ORVEL.INI");
    Settings s;
    // Changed beforehand so that the final comparison shows the failed load replacing the caller's
    // values instead of leaving them.
    s.SetTechSuppMode(1);
    ScriptedPrompter p;
    EXPECT_TRUE(LoadSettingsAtStartup(file, s, p).images.empty());
    EXPECT_EQ(p.ids(), std::vector<int>{msg::ImageError});
    EXPECT_EQ(p.log()[0].caption, "Session failure");
    EXPECT_EQ(s, Settings());
}

// The flag tells a save from an open. Until a save has been remembered PathForSaveAs stays empty,
// so a name has to be asked for; afterwards an open moves the path too.
TEST(Session, SaveSessionAsAsksOnlyTheFirstTime) {
    SessionPaths paths;
    EXPECT_EQ(paths.PathForSaveAs(), "");
    paths.Remember("/s/opened.ses", false);
    EXPECT_EQ(paths.PathForSaveAs(), "");  // an open alone does not make a save name
    paths.Remember("/s/saved.ses", true);
    EXPECT_EQ(paths.PathForSaveAs(), "/s/saved.ses");
    paths.Remember("/s/other.ses", false);
    EXPECT_EQ(paths.PathForSaveAs(), "/s/other.ses");  // the last request's path
    EXPECT_TRUE(IsSessionFileName("/a/b.SES"));
    EXPECT_FALSE(IsSessionFileName("/a/b.ses.bak"));
}

}  // namespace
}  // namespace orvel
