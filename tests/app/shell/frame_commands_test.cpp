/*
 * Drives the frame window through command ids and checks the results in the active image window,
 * the menu actions, the status line and the recorded prompts. The frame tests share one fixture:
 * `prompter` logs the boxes raised and plays back queued answers, while `dialogs` records which
 * dialogs ran. Checks on `prompter.ids()` cover what was logged since the test began or since the
 * last Clear(), so their order matters. The later suites need no frame and feed small functions
 * with hand-made tables, temporary files or plain strings.
 */
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTest>
#include <fstream>

#include "app/shell/about_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/help_window.h"
#include "app/shell/image_files.h"
#include "app/shell/library_check.h"
#include "app/shell/single_instance.h"
#include "app/shell/status_line.h"
#include "app/shell/system_info.h"
#include "core/base/msg.h"
#include "core/base/string_table.h"
#include "shell_fixture.h"

namespace orvel::test {
namespace {

using FrameTest = ShellTest;

// A frame command reaches the frame even while an image window is active, and an image
// command reaches the active window (below): the menu table routes both.
TEST_F(FrameTest, FrameCommandsActWhileAnImageWindowIsActive) {
    ImageWindow* a = OpenRamp("a.bmp");
    ImageWindow* b = OpenRamp("b.bmp");
    ASSERT_TRUE(a && b);
    // An image window is made active on purpose: with none active, the test could not tell frame
    // routing from image routing.
    frame->mdiArea()->setActiveSubWindow(b);
    EXPECT_EQ(TargetOf(cmd::CloseAll), CommandTarget::Frame);
    frame->Command(cmd::CloseAll);
    // Lets pending close and delete events run before the windows are counted.
    QApplication::processEvents();
    EXPECT_TRUE(frame->imageWindows().isEmpty());
    EXPECT_EQ(TargetOf(kFirstWindowListId), CommandTarget::WindowList);
}

TEST_F(FrameTest, MenuBarCarriesEveryCommandWithWindowListSecondToLast) {
    const auto& menus = MainMenu();
    // ASSERT, because with fewer than two menus the unsigned `size() - 2` below would wrap round
    // and index far outside the list.
    ASSERT_GE(menus.size(), 2u);
    EXPECT_STREQ(menus[menus.size() - 2].title, "&Window");
    EXPECT_STREQ(menus.back().title, "&Help");
    // The live menu must carry the same title as the table entry, mnemonic included.
    EXPECT_EQ(frame->windowMenu()->title(), "&Window");
    const int ids[] = {cmd::OpenImage,
                       cmd::OpenSession,
                       cmd::OpenDataWorksheet,
                       cmd::SaveDataAs,
                       cmd::SaveSessionAs,
                       cmd::Print,
                       cmd::PrefMeasurements,
                       cmd::PrefSystem,
                       cmd::PrefDataWorksheet,
                       cmd::ToolBar,
                       cmd::Toolbox,
                       cmd::StatusBar,
                       cmd::FrameGrabberSetup,
                       cmd::Exit,
                       cmd::Paste,
                       cmd::CropImage,
                       cmd::RestoreImage,
                       cmd::DuplicateImage,
                       cmd::CaptureControl,
                       cmd::ImageInformation,
                       cmd::DisplayWorksheet,
                       cmd::DisplayStatistics,
                       cmd::Transforms,
                       cmd::ObjectClassify,
                       cmd::DisplayPlot,
                       cmd::PlotSetup,
                       cmd::Tile,
                       cmd::Cascade,
                       cmd::ArrangeIcons,
                       cmd::CloseAll,
                       cmd::HelpIndex,
                       cmd::CurrentModeHelp,
                       cmd::About,
                       cmd::SaveImageAs,
                       cmd::Cut,
                       cmd::Copy,
                       cmd::Delete,
                       cmd::SelectionMode,
                       cmd::Clearfield,
                       cmd::SetLuts,
                       cmd::ZoomIn,
                       cmd::ZoomOut,
                       cmd::ImageMath,
                       cmd::ImageSplice,
                       cmd::ColorToMono,
                       cmd::Threshold,
                       cmd::SpatialCalibration,
                       cmd::IntensityCalibration,
                       cmd::ManualMode,
                       cmd::FloodMode,
                       cmd::AutoMeasure,
                       cmd::ManualSetup,
                       cmd::FloodSetup,
                       cmd::CursorSize1,
                       cmd::CursorSize19,
                       cmd::SquareCursor,
                       cmd::RoundCursor,
                       cmd::GrayFilters,
                       cmd::HistogramStretch,
                       cmd::Histogram,
                       cmd::OverlayMath,
                       cmd::BinaryFilters,
                       cmd::OverlayControl,
                       cmd::ClearOverlay1,
                       cmd::ClearOverlay4,
                       cmd::ClearAllOverlays,
                       cmd::OptimizeWindowSize,
                       cmd::AnnotationMode,
                       cmd::InsertToggle};
    // EXPECT with the id streamed, so one run names every id that has no action.
    for (int id : ids) EXPECT_NE(frame->action(id), nullptr) << id;
    // Accelerators of "AccKeys".
    EXPECT_EQ(frame->action(cmd::OpenImage)->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_EQ(frame->action(cmd::ZoomOut)->shortcut(), QKeySequence("Ctrl+Shift+Z"));
    // Looks through the whole list, since shortcut() would give only the first of several key
    // sequences.
    EXPECT_TRUE(frame->action(cmd::Cut)->shortcuts().contains(QKeySequence("Shift+Del")));
    EXPECT_EQ(frame->action(cmd::CursorSize19)->shortcut(), QKeySequence("Ctrl+0"));
    EXPECT_EQ(frame->action(cmd::Cascade)->shortcut(), QKeySequence("Shift+F5"));
}

// Grey states are read at three moments: no image, one image open, and after Close All. The test
// emits no aboutToShow itself, so the actions have to be up to date without a menu being opened.
TEST_F(FrameTest, GreyingFollowsImagesWorksheetAndWhatIsBuilt) {
    // No image: image items grey; frame items that work stay enabled.
    EXPECT_FALSE(frame->action(cmd::ZoomIn)->isEnabled());
    EXPECT_FALSE(frame->action(cmd::RestoreImage)->isEnabled());
    EXPECT_FALSE(frame->action(cmd::ImageInformation)->isEnabled());
    EXPECT_TRUE(frame->action(cmd::OpenImage)->isEnabled());
    // Close All stays enabled with nothing to close, because it is a frame command and does not
    // depend on an image.
    EXPECT_TRUE(frame->action(cmd::CloseAll)->isEnabled());
    // Items not built yet are visible, grey and say so.
    EXPECT_FALSE(frame->action(cmd::OpenSession)->isEnabled());
    EXPECT_TRUE(frame->action(cmd::OpenSession)->isVisible());
    EXPECT_EQ(frame->action(cmd::OpenSession)->toolTip(), "Not available yet");
    EXPECT_FALSE(frame->action(cmd::OpenSession)->isEnabled());
    // Worksheet items grey without a worksheet.
    for (int id : DataDependentCommands()) EXPECT_FALSE(frame->action(id)->isEnabled()) << id;

    ASSERT_NE(OpenRamp("a.bmp"), nullptr);
    EXPECT_TRUE(frame->action(cmd::ZoomIn)->isEnabled());
    EXPECT_TRUE(frame->action(cmd::ImageInformation)->isEnabled());
    EXPECT_TRUE(frame->action(cmd::SaveImageAs)->isEnabled());
    EXPECT_FALSE(frame->action(cmd::OpenSession)->isEnabled());  // still not built

    frame->Command(cmd::CloseAll);  // Close All, nothing changed: no question
    QApplication::processEvents();
    EXPECT_TRUE(frame->imageWindows().isEmpty());
    EXPECT_FALSE(frame->action(cmd::ZoomIn)->isEnabled());
}

// The command gets a handler first, so the refusal comes from the absent image and not from an
// unhandled id. The handler would return 0, so an InternalError result also shows that it did not
// run.
TEST_F(FrameTest, ImageCommandWithoutImageReportsInternalError) {
    frame->RegisterImageCommand(cmd::ClearAllOverlays, [](ImageWindow&, bool) { return 0; });
    EXPECT_EQ(frame->Command(cmd::ClearAllOverlays), msg::InternalError);
    // ASSERT guards the log()[0] below. The id is the general internal error; the specific reason
    // travels as its argument text.
    ASSERT_EQ(prompter.ids(), std::vector<int>{msg::InternalError});
    EXPECT_EQ(prompter.log()[0].arg.text(), MessageText(msg::NeedsImageWindow));
}

TEST_F(FrameTest, ImageCommandsGoToTheActiveImageWindow) {
    ImageWindow* a = OpenRamp("a.bmp");
    ImageWindow* b = OpenRamp("b.bmp");
    ASSERT_TRUE(a && b);
    ImageWindow* seen = nullptr;
    // The handler holds a reference to the local `seen`, so this command must not be run after the
    // test body returns.
    frame->RegisterImageCommand(cmd::ClearAllOverlays, [&](ImageWindow& w, bool) {
        seen = &w;
        return 0;
    });
    // `a` was opened first and `b` last, so reaching `a` shows that routing follows activation and
    // not the order of opening.
    frame->mdiArea()->setActiveSubWindow(a);
    frame->Command(cmd::ClearAllOverlays);
    EXPECT_EQ(seen, a);
    frame->mdiArea()->setActiveSubWindow(b);
    frame->Command(cmd::ClearAllOverlays);
    EXPECT_EQ(seen, b);
    // Every command first clears the status line.
    frame->SetStatusText("note");
    // The handler leaves the status line alone, so the empty text below must come from the
    // dispatch itself.
    frame->Command(cmd::ClearAllOverlays);
    EXPECT_TRUE(frame->statusLine()->text().isEmpty());
}

TEST_F(FrameTest, WindowListFillsTheWindowMenu) {
    ASSERT_NE(OpenRamp("a.bmp"), nullptr);
    ASSERT_NE(OpenRamp("b.bmp"), nullptr);
    // Emitting the signal by hand stands in for opening the menu, which is when the window list
    // has to be current.
    emit frame->windowMenu()->aboutToShow();
    QStringList titles;
    // Window list entries are recognised by the number in their object name, 501 to 999. toInt()
    // gives 0 for a name that is not a number, so such actions drop out.
    for (QAction* a : frame->windowMenu()->actions())
        if (a->objectName().toInt() >= 501 && a->objectName().toInt() <= 999) titles << a->text();
    EXPECT_EQ(titles, (QStringList{"&1 a.bmp (1x)", "&2 b.bmp (1x)"}));
}

TEST_F(FrameTest, MenuHelpComesFromTheStringTable) {
    // The expected text is read from the same table the frame uses, so rewording the help does not
    // break the test.
    const char* help = LookupString(msg::HelpOverlayControl);
    ASSERT_NE(help, nullptr);
    emit frame->action(cmd::OverlayControl)->hovered();
    // Help is cut to its first 120 characters; left(120) returns a shorter text whole, so the
    // check holds for either length.
    EXPECT_EQ(frame->statusLine()->text(), QString::fromUtf8(help).left(120));
    // An item without help leaves the line; the window list blanks it.
    emit frame->action(cmd::OpenImage)->hovered();
    EXPECT_EQ(frame->statusLine()->text(), QString::fromUtf8(help).left(120));
}

TEST_F(FrameTest, StatusLineKeepsTextVerbatimAndCutsAt400) {
    // Percent signs must come through unchanged, which they would not if the text were used as a
    // format string.
    frame->SetStatusText("100% done %s %d");
    EXPECT_EQ(frame->statusLine()->text(), "100% done %s %d");
    EXPECT_TRUE(prompter.ids().empty());
    // Of 450 characters the first 400 are kept and shown, and the overflow is also reported once:
    // too long a text is shortened, not refused.
    frame->SetStatusText(QString(450, 'x'));
    EXPECT_EQ(frame->statusLine()->text().size(), 400);
    ASSERT_EQ(prompter.ids(), std::vector<int>{msg::InternalError});
    EXPECT_EQ(prompter.log()[0].arg.text(), MessageText(msg::StatuslineError));
    // Hiding the bar keeps the note; showing it again shows it.
    frame->SetStatusText("kept");
    // The command is a toggle: the first call hides the bar and the second shows it, and the check
    // mark has to follow both times.
    frame->Command(cmd::StatusBar);
    EXPECT_FALSE(frame->statusBarShown());
    EXPECT_FALSE(frame->action(cmd::StatusBar)->isChecked());
    frame->Command(cmd::StatusBar);
    EXPECT_TRUE(frame->statusBarShown());
    EXPECT_TRUE(frame->action(cmd::StatusBar)->isChecked());
    EXPECT_EQ(frame->statusLine()->text(), "kept");
}

TEST_F(FrameTest, StatusBarHidingGivesTheRoomToTheMdiArea) {
    // Settles the layout first, so that `with` is the real height beside a visible bar and not one
    // from before the layout ran.
    QApplication::processEvents();
    const int with = frame->mdiArea()->height();
    frame->ShowStatusBar(false);
    QApplication::processEvents();
    EXPECT_GT(frame->mdiArea()->height(), with);
}

TEST_F(FrameTest, CommandLineOpensFilesChangesDirectoriesAndReportsTheRest) {
    // The mixed-case name shows that the extension is matched in any case while the stored path
    // and the title keep the spelling given.
    const std::string file = dir / "MixedCase.Bmp";
    WriteTestImage(file, GreyRamp(8, 8));
    frame->HandleCommandLine(QString::fromStdString(file));
    ASSERT_EQ(frame->imageWindows().size(), 1);
    EXPECT_EQ(frame->imageWindows()[0]->record().fileName, file);  // case kept
    EXPECT_EQ(frame->imageWindows()[0]->windowTitle(), "MixedCase.Bmp (1x)");

    // The current directory belongs to the whole process, so it is saved here and put back below.
    // The checks in between are EXPECTs, which do not return early and skip the restore.
    const QString old = QDir::currentPath();
    frame->HandleCommandLine(QString::fromStdString(dir.path.string()));
    EXPECT_EQ(QDir::currentPath().toStdString(), dir.path.string());
    EXPECT_EQ(frame->statusLine()->text().toStdString(), "Current Path: " + dir.path.string());
    QDir::setCurrent(old);

    frame->HandleCommandLine("/no/such/thing");
    // Exactly one id in the log also proves that the file and the directory above raised no box.
    ASSERT_EQ(prompter.ids(), std::vector<int>{msg::NotPathNorImageFile});
    EXPECT_EQ(prompter.log()[0].arg.text(), "/no/such/thing");
}

TEST_F(FrameTest, HelpOpensThePageOfItsContextOrTheIndex) {
    frame->ShowHelp(53250);
    EXPECT_EQ(frame->helpWindow()->shownContext(), 53250);
    // 12345 has no page of its own, so the index is shown instead.
    frame->ShowHelp(12345);
    EXPECT_EQ(frame->helpWindow()->shownContext(), kHelpIndexContext);
    frame->Command(cmd::CurrentModeHelp);  // Current Mode in selection mode
    EXPECT_EQ(frame->helpWindow()->shownContext(), 54279);
    EXPECT_EQ(CurrentModeHelpContext(1), 58372);
    EXPECT_EQ(CurrentModeHelpContext(9), 3);
    for (int page : {49153, 53250, 55303, 54279, 58371, 58372, 57350, 3})
        EXPECT_TRUE(HelpWindow::HasPage(page)) << page;
    // Every page the index links to is bundled.
    QFile index(":/help/49153.html");
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QString html = QString::fromUtf8(index.readAll());
    QRegularExpression link("href=\"(\\d+)\\.html\"");
    int links = 0;
    // The loop header counts the links while next() in the body moves the iterator on, so next()
    // must be called exactly once per pass.
    for (auto it = link.globalMatch(html); it.hasNext(); ++links)
        EXPECT_TRUE(HelpWindow::HasPage(it.next().captured(1).toInt()));
    // Keeps the loop from passing without checking anything, as it would if the pattern stopped
    // matching the page's links.
    EXPECT_GT(links, 20);
}

TEST_F(FrameTest, DialogsRunThroughTheRunnerWithTheirHelpContext) {
    ASSERT_NE(OpenRamp("a.bmp"), nullptr);
    frame->Command(cmd::ImageInformation);
    frame->Command(cmd::About);
    // Names are recorded in the order the dialogs ran, so helpContexts[0] below belongs to the
    // image information dialog.
    EXPECT_EQ(dialogs.dialogsRun, (std::vector<std::string>{"IMAGSPEC", "ABOUTBOX"}));
    EXPECT_EQ(dialogs.helpContexts[0], 55303);
}

TEST_F(FrameTest, CursorShapeSettingIsAppliedDirectlyAndRangeChecked) {
    // Each pair is a shape and whether it should end up square. Only 0 does; 1 and the
    // out-of-range 7 and -3 all give the round cursor and are stored as 1.
    for (const auto& [shape, square] : {std::pair{0, true}, {1, false}, {7, false}, {-3, false}}) {
        frame->ApplyCursorWindowShape(shape);
        EXPECT_EQ(frame->action(cmd::SquareCursor)->isChecked(), square) << shape;
        EXPECT_EQ(frame->action(cmd::RoundCursor)->isChecked(), !square) << shape;
        EXPECT_EQ(frame->settings().cursorWindowShape, square ? 0 : 1);
    }
    EXPECT_TRUE(prompter.ids().empty());  // no command, so no "needs an image" report
}

TEST_F(FrameTest, StartupNotesOnlyWithNoviceWarnings) {
    // The memory reading is a replaceable function, so the result does not depend on the machine:
    // 1,000,000 bytes warns and 8,000,000,000 does not.
    frame->availableMemory = [] { return int64_t{1'000'000}; };
    frame->RunStartupChecks();
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::LowMemory});
    // Empties the log so that the next check sees only the second run.
    prompter.Clear();
    frame->availableMemory = [] { return int64_t{8'000'000'000}; };
    frame->RunStartupChecks();
    EXPECT_TRUE(prompter.ids().empty());
    frame->settings().noviceWarnings = false;
    // One byte would surely warn, so silence here can only come from the setting.
    frame->availableMemory = [] { return int64_t{1}; };
    frame->RunStartupChecks();
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(FrameTest, F1InADialogOpensItsHelp) {
    ASSERT_NE(OpenRamp("a.bmp"), nullptr);
    // Takes the place of exec(): it shows the dialog, makes it active, presses F1 and returns
    // Accepted, so the command finishes without waiting for a user.
    dialogs.onDialog = [](QDialog& d) {
        d.show();
        QApplication::setActiveWindow(&d);
        QTest::keyClick(&d, Qt::Key_F1);
        return int(QDialog::Accepted);
    };
    frame->Command(cmd::ImageInformation);
    EXPECT_EQ(frame->helpWindow()->shownContext(), 55303);
}

TEST_F(FrameTest, ColourImageQuestion) {
    // A 24-bit image counts as colour, while the ramp opened below is grey and must pass without a
    // question.
    Dib colour = DibCreate(4, 4, 24);
    WriteTestImage(dir / "c.bmp", colour);
    ImageWindow* c = OpenPath(dir / "c.bmp");
    ImageWindow* g = OpenRamp("g.bmp");
    ASSERT_TRUE(c && g);
    EXPECT_TRUE(frame->ConfirmColourImage(*g));
    EXPECT_TRUE(prompter.ids().empty());
    // Queues the one answer that the colour image's question will use up; No makes the
    // confirmation return false.
    prompter.Push(kAnswerNo);
    EXPECT_FALSE(frame->ConfirmColourImage(*c));
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::InappropriateForColor});
    frame->settings().noviceWarnings = false;
    // With novice warnings off, the colour image is accepted without asking, so no answer is
    // queued.
    EXPECT_TRUE(frame->ConfirmColourImage(*c));
}

TEST(LibraryCheck, VersionRules) {
    const std::vector<LibraryVersion> registry = {
        {"picfile", 1, 5, "1.5"}, {"rastkit", 2, 0, "2.0"}, {"huetab", 1, 7, "1.7"}};
    struct Case {
        const char* name;
        int major, minor;
        bool ok;
        int id;
    };
    // Against the registry above, 1.6 wanted from 1.5 fails on the minor number, and 1.0 wanted
    // from 2.0 fails on the major even though the library is newer. HUETAB.DLL finds huetab
    // whatever the case and suffix, and its 1.7 satisfies 1.6. An unknown name fails with id 0.
    const Case cases[] = {{"picfile", 1, 6, false, msg::InvalidVersionMinor},
                          {"rastkit", 1, 0, false, msg::InvalidVersionMajor},
                          {"HUETAB.DLL", 1, 6, true, 0},
                          {"missing", 1, 0, false, 0}};
    for (const auto& c : cases) {
        // A fresh prompter for each case, so the log size of 1 counts that case's box alone.
        ScriptedPrompter p;
        EXPECT_EQ(CheckLibraryVersion(p, c.name, c.major, c.minor, registry), c.ok) << c.name;
        if (!c.ok) {
            ASSERT_EQ(p.log().size(), 1u);
            EXPECT_EQ(p.log()[0].id, c.id);
            EXPECT_EQ(p.log()[0].caption, "DLL Version Verification");
            // The style also holds other bits, so the mask picks out the icon before comparing.
            EXPECT_EQ(p.log()[0].style & kIconMask, kIconError);
        }
    }
    // Every entry is checked, each failure with its own box.
    ScriptedPrompter p;
    // An empty registry makes each required library fail, so the number of boxes must equal the
    // number of requirements.
    EXPECT_FALSE(CheckLibraryVersions(p, {}));
    EXPECT_EQ(p.log().size(), RequiredLibraries().size());
    ScriptedPrompter quiet;
    EXPECT_TRUE(CheckLibraryVersions(quiet));
    EXPECT_TRUE(quiet.log().empty());
    // The number is found after leading words: 4.5.1 has minor 5.
    EXPECT_EQ(ParseVersion("x", "LIBTIFF, Version 4.5.1").minor, 5);
}

TEST(AboutBox, ListsSectionsFromTheRegistryOnly) {
    TempDir dir;
    const std::string ini = dir / "ORVEL.INI";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before AboutListing reads it.
    std::ofstream(ini) << "[Libraries]\n&Image Files=libtiff,x\nParser=muparser\nEmpty=\n"
                          "Plugin=/tmp/evil.so\n[Tarvik DW Import Filters]\nCSV=csvfilt\n";
    const std::string text = AboutListing("/opt/orvel", ini);
    // rfind with position 0 can match only at the start, so this is a test for the prefix.
    EXPECT_EQ(text.rfind("Startup Directory: /opt/orvel", 0), 0u);
    EXPECT_NE(text.find("\nLibraries:\nService\tLibrary\tVersion\n"), std::string::npos);
    // From `&Image Files=libtiff,x` the listing drops the ampersand and everything after the
    // comma, adds .DLL and takes the version from the built-in registry.
    EXPECT_NE(text.find("Image Files:\tlibtiff.DLL\t" + FindLibrary("libtiff")->text),
              std::string::npos);
    EXPECT_NE(text.find("Empty:\tBadly formed line."), std::string::npos);
    // A value given as a path is listed as written, without .DLL added, and is reported as not
    // found because the registry has no such entry.
    EXPECT_NE(text.find("Plugin:\t/tmp/evil.so\tLibrary not found."), std::string::npos);
    EXPECT_NE(text.find("CSV:\tcsvfilt.DLL\tLibrary not found."), std::string::npos);
    // The export heading appears although the ini file has no such section.
    EXPECT_NE(text.find("Tarvik DW Export Filters:"), std::string::npos);
}

TEST(SingleInstance, SecondCopyIsRefused) {
    TempDir dir;
    // Both objects name the same directory and live to the end of the test, so the first still
    // holds its claim when the second tries.
    SingleInstance first(QString::fromStdString(dir.path.string()));
    SingleInstance second(QString::fromStdString(dir.path.string()));
    EXPECT_TRUE(first.Acquire());
    EXPECT_FALSE(second.Acquire());
}

TEST(SystemInfo, ReadsAvailableMemory) {
    TempDir dir;
    const std::string f = dir / "meminfo";
    std::ofstream(f) << "MemTotal: 100 kB\nMemAvailable:    2048 kB\n";
    // The MemTotal line has to be passed over, and kB are turned into bytes: 2048 * 1024 =
    // 2,097,152.
    EXPECT_EQ(AvailableMemoryBytes(f), 2048 * 1024);
    // An unreadable file gives -1, which cannot be mistaken for a real amount of memory.
    EXPECT_EQ(AvailableMemoryBytes(dir / "none"), -1);
}

TEST(OpenFilter, MatchesEitherCase) {
    // Each letter becomes a bracket pair, so TIF turns into [Tt][Ii][Ff]; semicolons become
    // spaces, and the dot and the wildcards * and ? pass through unchanged.
    EXPECT_EQ(CaseInsensitiveFilter("*.TIF;*.OV?"), "*.[Tt][Ii][Ff] *.[Oo][Vv]?");
}

}  // namespace
}  // namespace orvel::test
