// The Frame Grabbers and Image Capture dialogs against the test-pattern driver (and its
// builds with faults), every driver call checked through the driver's own call log.

#include <dlfcn.h>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <sstream>

#include "../shell/shell_fixture.h"
#include "app/capture/capture_commands.h"
#include "app/capture/capture_dialog.h"
#include "app/capture/frame_grabber_dialog.h"
#include "app/shell/status_line.h"
#include "core/base/msg.h"
#include "core/base/settings.h"
#include "core/capture/board_table.h"
#include "core/process/image_names.h"

namespace orvel::test {
namespace {

const std::string kRoot = ORVEL_TEST_DRIVER_ROOT;
constexpr const char* kPattern = "libfg_testpattern.so";

// The test-pattern driver's call log while it is loaded ("" when it is not).
std::string DriverLog(const std::string& folder) {
    const std::string path = folder + "/" + kPattern;
    // RTLD_NOLOAD gives a handle only when the library is already in the process, so asking does
    // not load it. A handle still adds a reference, which the dlclose below gives back.
    void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!h) return {};
    auto log = reinterpret_cast<const char* (*)()>(::dlsym(h, "FGTestPatternLog"));
    // Copied before dlclose, as the text may live in the library and dropping the last reference
    // can unmap it.
    std::string s = log ? log() : "";
    ::dlclose(h);
    return s;
}

bool Loaded(const std::string& folder) {
    void* h = ::dlopen((folder + "/" + kPattern).c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (h) ::dlclose(h);
    return h != nullptr;
}

// Compares whole words: in "FGInit FGGetBoardName FGGet" the count for FGGet is 1, and FGWinLive
// does not count as FGLive.
int Count(const std::string& log, const std::string& call) {
    std::istringstream in(log);
    std::string word;
    int n = 0;
    while (in >> word) n += word == call;
    return n;
}

// Fixture that points the program's capture code at the pattern driver and at a private settings
// table. Tests set driver options through the table's buffer text, work the dialog in RunCapture,
// and afterwards check the log, the windows and the prompts. GoogleTest builds a new object for
// each test, so folder, table and log start fresh, but the driver folder, settings source, capture
// choices and grab timeout live outside it and are set again in SetUp.
class CaptureTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        SetDriverFolder(folder);
        // Hands out a pointer into this fixture, so TearDown has to clear it before the object
        // goes.
        CaptureSettings() = [this] { return &table; };
        ProgramCaptureChoices() = {};
        // Set here because a test may lower it, as the hanging grab one does, and the value would
        // carry over.
        CaptureDialog::GrabTimeoutMs() = 5000;
        table.SetFrameGrabber(kPattern);
    }
    void TearDown() override {
        CaptureSettings() = nullptr;
        SetDriverFolder("");
        ShellTest::TearDown();
    }
    void UseFolder(const std::string& sub) {
        folder = kRoot + sub;
        SetDriverFolder(folder);
    }
    /// Runs Capture Control; `body` works the dialog while it is up (the log is taken then).
    void RunCapture(std::function<void(CaptureDialog&)> body = {}) {
        // Stays false when the command gives up before a dialog is run, which is how the opening
        // failures are recognised.
        ran = false;
        // body is captured by value because the handler stays installed after RunCapture returns.
        dialogs.onDialog = [this, body](QDialog& d) {
            // A reference cast throws on a dialog of another type, so a wrong dialog cannot pass
            // unnoticed.
            auto& c = dynamic_cast<CaptureDialog&>(d);
            ran = true;
            d.show();
            if (body) body(c);
            // Taken after body and before the handler returns. Once the driver is unloaded the
            // result is empty, so a body that closes the dialog has to read the log itself.
            log = DriverLog(folder);
            return int(QDialog::Rejected);
        };
        frame->Command(cmd::CaptureControl);
        QApplication::processEvents();
    }
    QString Status() const { return frame->statusLine()->text(); }

    std::string folder = kRoot + "/drivers";
    Settings table;
    bool ran = false;
    std::string log;
};

TEST_F(CaptureTest, CommandsAreBuiltAndTheirDialogsOpenTheirHelp) {
    EXPECT_TRUE(frame->action(cmd::FrameGrabberSetup)->isEnabled());
    EXPECT_TRUE(frame->action(cmd::CaptureControl)->isEnabled());
    RunCapture();
    ASSERT_TRUE(ran);
    EXPECT_EQ(dialogs.dialogsRun.back(), "CAPTURE");
    EXPECT_EQ(dialogs.helpContexts.back(), 55298);
    // Replaces the handler from RunCapture, whose cast to CaptureDialog would throw for the setup
    // dialog.
    dialogs.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    frame->Command(cmd::FrameGrabberSetup);
    EXPECT_EQ(dialogs.dialogsRun.back(), "FG_SETUP");
    EXPECT_EQ(dialogs.helpContexts.back(), 53258);
}

TEST_F(CaptureTest, NoBoardReports19024AndLoadsNothing) {
    table.SetFrameGrabber("<None>");
    RunCapture();
    EXPECT_FALSE(ran);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::NoFrameGrabberConfigured});
    EXPECT_FALSE(Loaded(folder));
}

TEST_F(CaptureTest, OpeningFailuresEndTheDialogWithTheirReport) {
    struct Case {
        const char* name;
        const char* frameGrabber;
        const char* sub;
        const char* options;
        std::vector<int> ids;
        const char* inText;
    };
    const Case cases[] = {
        // A name from elsewhere is never loaded: the setting is reset.
        {"foreign name",
         "/tmp/libfg_testpattern.so",
         "/drivers",
         "",
         {msg::DriverNotKnown},
         "/tmp/"},
        {"listed board without a driver",
         "VIDCAPA.DLL",
         "/drivers",
         "",
         {msg::CantLoadDriver},
         "VIDCAPA.DLL"},
        {"old version",
         kPattern,
         "/tests/drivers-old-version",
         "",
         {msg::InvalidVersionMinor},
         "0.1"},
        {"missing entry point",
         kPattern,
         "/tests/drivers-no-fgget",
         "",
         {msg::InternalError},
         "FGGet"},
        {"FGInit fails", kPattern, "/drivers", "init=3", {}, ""},
        {"unknown capability", kPattern, "/drivers", "capability=7", {msg::InternalError}, "(7)"},
    };
    for (const auto& c : cases) {
        prompter.Clear();
        UseFolder(c.sub);
        table.SetFrameGrabber(c.frameGrabber);
        table.SetFrameGrabberBuffer(c.options);
        RunCapture();
        EXPECT_FALSE(ran) << c.name;
        EXPECT_EQ(prompter.ids(), c.ids) << c.name;
        // A failing FGInit expects no message of the program's own, so that row has no text to
        // look at.
        if (!c.ids.empty() && !prompter.log().empty()) {
            EXPECT_NE(prompter.log().back().text.find(c.inText), std::string::npos)
                << c.name << ": " << prompter.log().back().text;
        }
        EXPECT_FALSE(Loaded(folder)) << c.name << ": the library is unloaded";
        if (c.ids == std::vector<int>{msg::DriverNotKnown}) {
            EXPECT_EQ(table.FrameGrabber(), "<None>");
        }
    }
}

// With capability 0 mono is fixed, with 1 colour is fixed, and with 2 both can be picked and
// colour is chosen at first; the mode buttons are enabled only in the last case.
TEST_F(CaptureTest, CapabilitySetsTheModeButtonsAndTheBoardMode) {
    struct Case {
        int capability;
        bool modeEnabled;
        bool mono;
        const char* call;
    };
    const Case cases[] = {
        {0, false, true, "FGMonoMode"},
        {1, false, false, "FGColorMode"},
        {2, true, false, "FGColorMode"},
    };
    for (const auto& c : cases) {
        // SetUp runs once for the whole test, so a mode kept from the last round could decide
        // which button is checked in this one.
        ProgramCaptureChoices() = {};
        // The options are separated by spaces, so the name carries an underscore, and the status
        // line is expected to show "Scope 2" for Scope_2.
        table.SetFrameGrabberBuffer("name=Scope_" + std::to_string(c.capability) +
                                    " capability=" + std::to_string(c.capability));
        bool liveEnabled = false, colourEnabled = true, monoEnabled = true, monoChecked = false;
        bool colourChecked = false, newChecked = false;
        QString status;
        RunCapture([&](CaptureDialog& d) {
            liveEnabled = d.liveButton()->isEnabled();
            colourEnabled = d.colourButton()->isEnabled();
            monoEnabled = d.monoButton()->isEnabled();
            monoChecked = d.monoButton()->isChecked();
            colourChecked = d.colourButton()->isChecked();
            newChecked = d.newWindowButton()->isChecked();
            status = Status();
        });
        ASSERT_TRUE(ran) << c.capability;
        EXPECT_TRUE(liveEnabled);
        EXPECT_EQ(colourEnabled, c.modeEnabled) << c.capability;
        EXPECT_EQ(monoEnabled, c.modeEnabled) << c.capability;
        EXPECT_EQ(monoChecked, c.mono) << c.capability;
        EXPECT_EQ(colourChecked, !c.mono) << c.capability;
        EXPECT_TRUE(newChecked);
        EXPECT_EQ(status, QString("Scope %1").arg(c.capability));
        // Comparing the whole log fixes the order too: the mode is set last, after the name and
        // FGGet, and no further call reaches the driver.
        EXPECT_EQ(log, std::string("FGInit FGGetBoardName FGGet ") + c.call) << c.capability;
        EXPECT_TRUE(prompter.ids().empty());
    }
    // Closing shut the board down and unloaded it.
    EXPECT_FALSE(Loaded(folder));
}

TEST_F(CaptureTest, FailingFGGetLeavesTheDialogUpWithNothingSetUp) {
    table.SetFrameGrabberBuffer("getfail=1");
    bool colourChecked = true, monoChecked = true;
    RunCapture([&](CaptureDialog& d) {
        colourChecked = d.colourButton()->isChecked();
        monoChecked = d.monoButton()->isChecked();
    });
    EXPECT_TRUE(ran);
    EXPECT_FALSE(colourChecked);
    EXPECT_FALSE(monoChecked);
    EXPECT_EQ(log, "FGInit FGGetBoardName FGGet");
}

TEST_F(CaptureTest, CaptureIntoNewWindowsMarksThemUntilTheDialogCloses) {
    // The next captures are numbered from here, giving Image7 and Image8.
    SetLastImageNumber(6);
    table.SetFrameGrabberBuffer("size=64x48");
    std::vector<std::pair<int16_t, int16_t>> flagsWhileOpen;  // hasFile, modified
    bool markedWhileOpen = false;
    RunCapture([&](CaptureDialog& d) {
        // The mono capture comes first, so windows[0] must hold 8 bits per pixel and windows[1]
        // 24.
        d.monoButton()->click();
        QTest::mouseClick(d.captureButton(), Qt::LeftButton);
        d.colourButton()->click();
        QTest::mouseClick(d.captureButton(), Qt::LeftButton);
        for (ImageWindow* w : frame->imageWindows()) {
            // While the dialog is open a captured image counts as unmodified and is known by the
            // newCapture property instead; closing removes the property and sets modified.
            flagsWhileOpen.push_back({w->record().hasFile, w->record().modified});
            markedWhileOpen = w->property("newCapture").toBool();
            EXPECT_EQ(w->record().ovlDisplay, 0);
        }
    });
    const auto windows = frame->imageWindows();
    ASSERT_EQ(windows.size(), 2);
    EXPECT_EQ(windows[0]->record().fileName, "Image7");
    EXPECT_EQ(windows[1]->record().fileName, "Image8");
    EXPECT_EQ(windows[0]->record().image.bitCount(), 8);
    EXPECT_EQ(windows[1]->record().image.bitCount(), 24);
    EXPECT_EQ(windows[0]->record().width, 64);
    EXPECT_EQ(flagsWhileOpen, (std::vector<std::pair<int16_t, int16_t>>{{0, 0}, {0, 0}}));
    EXPECT_TRUE(markedWhileOpen);
    for (ImageWindow* w : windows) {
        EXPECT_EQ(w->record().modified, 1) << "never saved: marked modified on close";
        // Reading a dynamic property that is not set gives an invalid QVariant, so this tells
        // removed from merely false.
        EXPECT_FALSE(w->property("newCapture").isValid());
    }
    EXPECT_EQ(Status(), "");
    EXPECT_EQ(Count(log, "FGGrabFrame"), 2);
    EXPECT_EQ(Count(log, "FGLive"), 0) << "one screen: the board's monitor is not used";
    EXPECT_EQ(ProgramCaptureChoices().mode, capture_ctl::Colour) << "kept for the next use";
}

TEST_F(CaptureTest, TwoScreensDisableLiveAndRestartTheMonitorAfterEachCapture) {
    table.SetNumFGScreens(2);
    bool liveEnabled = true;
    RunCapture([&](CaptureDialog& d) {
        liveEnabled = d.liveButton()->isEnabled();
        d.captureButton()->click();
        d.captureButton()->click();
    });
    EXPECT_FALSE(liveEnabled);
    // The monitor runs from opening and again after each frame is converted: two captures give
    // three FGLive calls, the first before a grab.
    EXPECT_EQ(log,
              "FGInit FGGetBoardName FGGet FGColorMode FGLive "
              "FGGrabFrame FGFrameToDib FGLive FGGrabFrame FGFrameToDib FGLive");
}

TEST_F(CaptureTest, SameWindowAsksToSaveAndCancelGrabsNothing) {
    ImageWindow* w = OpenRamp("cells.bmp", 20, 10);
    ASSERT_NE(w, nullptr);
    // Set by hand so that capturing over the window raises the save question.
    w->record().modified = 1;
    const Dib before = w->record().image;
    // Queued before the dialog runs, because the question comes up inside the capture click.
    prompter.Push(kAnswerCancel);
    RunCapture([&](CaptureDialog& d) {
        d.sameWindowButton()->click();
        frame->mdiArea()->setActiveSubWindow(w);
        d.captureButton()->click();
    });
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::SaveChangedImage});
    // The question comes before the grab, so after Cancel the driver has seen no grab call.
    EXPECT_EQ(Count(log, "FGGrabFrame"), 0);
    ASSERT_EQ(frame->imageWindows().size(), 1);
    EXPECT_TRUE(w->record().image == before);
    EXPECT_EQ(w->record().modified, 1);
    EXPECT_EQ(w->record().hasFile, 1);
}

TEST_F(CaptureTest, SameWindowAfterNoReplacesTheImageKeepingTheWindow) {
    ImageWindow* w = OpenRamp("cells.bmp", 20, 10);
    ASSERT_NE(w, nullptr);
    w->record().modified = 1;
    // No gives up the unsaved changes, so the capture goes ahead in the same window.
    prompter.Push(kAnswerNo);
    RunCapture([&](CaptureDialog& d) {
        d.sameWindowButton()->click();
        frame->mdiArea()->setActiveSubWindow(w);
        d.captureButton()->click();
    });
    ASSERT_EQ(frame->imageWindows().size(), 1);
    EXPECT_EQ(frame->imageWindows()[0], w);
    // No size option is set, so this is the width the pattern driver gives by itself, and it shows
    // that the image was replaced.
    EXPECT_EQ(w->record().width, 320);
    EXPECT_EQ(w->record().hasFile, 0);
    EXPECT_EQ(ProgramCaptureChoices().target, capture_ctl::SameWindow);
}

// A frame with a bad header and a grab that fails end alike: no window, no message and an empty
// status line.
TEST_F(CaptureTest, ABadFrameIsAFailedGrab) {
    for (const char* options : {"badheader=1", "grabfail=1"}) {
        prompter.Clear();
        table.SetFrameGrabberBuffer(options);
        RunCapture([&](CaptureDialog& d) { d.captureButton()->click(); });
        EXPECT_TRUE(frame->imageWindows().isEmpty()) << options;
        EXPECT_TRUE(prompter.ids().empty()) << options;
        EXPECT_EQ(Status(), "") << options;
    }
}

TEST_F(CaptureTest, CloseEscapeAndSystemCloseShutTheBoardDown) {
    const std::string path = folder + "/" + kPattern;
    // 0 is the Close button, 1 the Escape key and 2 a close request to the window.
    for (int how = 0; how < 3; ++how) {
        std::string after;
        bool visible = true;
        RunCapture([&](CaptureDialog& d) {
            // Hold the library so its log can be read once the dialog has let it go.
            void* hold = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
            // A fatal check in a lambda leaves only the lambda; RunCapture then goes on and the
            // checks after it report the rest.
            ASSERT_NE(hold, nullptr);
            if (how == 0) d.closeButton()->click();
            if (how == 1) QTest::keyClick(&d, Qt::Key_Escape);
            if (how == 2) d.close();
            visible = d.isVisible();
            // Read while hold keeps the library in memory. The log that RunCapture takes comes
            // after hold is dropped, when the driver is gone, so the shutdown call shows only
            // here.
            after = DriverLog(folder);
            ::dlclose(hold);
        });
        EXPECT_FALSE(visible) << how;
        EXPECT_EQ(Count(after, "FGShutDown"), 1) << how << ": " << after;
        EXPECT_FALSE(Loaded(folder)) << how;
    }
}

TEST_F(CaptureTest, LiveVideoReplacesFramesUntilCaptureStopsIt) {
    table.SetFrameGrabberBuffer("size=32x24 interval=5000");
    int replaced = 0;
    bool stopped = false;
    RunCapture([&](CaptureDialog& d) {
        d.liveButton()->click();
        ASSERT_TRUE(d.liveRunning());
        d.liveButton()->click();  // ignored while live video runs
        ASSERT_EQ(frame->imageWindows().size(), 1);
        ImageWindow* w = frame->imageWindows()[0];
        Dib last = w->record().image;
        // Waits for three changed frames, for about two seconds at most: 400 rounds of 5 ms.
        for (int i = 0; i < 400 && replaced < 3; ++i) {
            QTest::qWait(5);
            if (!(w->record().image == last)) {
                ++replaced;
                last = w->record().image;
                // Live frames leave modified at 0, so replacing them raises no save question.
                EXPECT_EQ(w->record().modified, 0);
            }
        }
        d.captureButton()->click();
        stopped = !d.liveRunning() && !d.liveRequested();
        const Dib kept = w->record().image;
        // Gives a late frame time to arrive, so that the comparison would catch one.
        QTest::qWait(50);
        EXPECT_TRUE(w->record().image == kept) << "the last frame stays";
        d.liveButton()->click();
        d.captureButton()->click();  // stops at once, a grab may still be under way
        d.captureButton()->click();  // a still waits for it and lands in a new window
    });
    EXPECT_GE(replaced, 3);
    EXPECT_TRUE(stopped);
    // One call for each accepted start; the click made while live video ran adds none.
    EXPECT_EQ(Count(log, "FGWinLive"), 2);
    EXPECT_TRUE(prompter.ids().empty()) << "live replacement never asks to save";
    // One window from each of the two live starts and one from the final still.
    EXPECT_EQ(frame->imageWindows().size(), 3);
}

TEST_F(CaptureTest, BoardThatShowsLiveItselfGetsNoHostLoop) {
    table.SetFrameGrabberBuffer("winlive=0");
    bool running = true;
    RunCapture([&](CaptureDialog& d) {
        d.liveButton()->click();
        running = d.liveRunning();
        // Gives a host loop time to show itself; a grab would then be in the log.
        QTest::qWait(30);
    });
    EXPECT_FALSE(running);
    EXPECT_EQ(Count(log, "FGGrabFrame"), 0);
    EXPECT_TRUE(frame->imageWindows().isEmpty());
}

TEST_F(CaptureTest, TenFailedLiveGrabsInARowStopWithAMessage) {
    table.SetFrameGrabberBuffer("size=16x16 interval=2000 failafter=1");
    bool stoppedByItself = false;
    RunCapture([&](CaptureDialog& d) {
        d.liveButton()->click();
        for (int i = 0; i < 500 && d.liveRunning(); ++i) QTest::qWait(5);
        stoppedByItself = !d.liveRunning();
    });
    EXPECT_TRUE(stoppedByItself);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::LiveFailedGrabs});
    EXPECT_EQ(Count(log, "FGGrabFrame"), 11) << "the first frame, then ten failures";
    EXPECT_EQ(frame->imageWindows().size(), 1) << "the first frame stays";
}

TEST_F(CaptureTest, AGrabThatHangsStopsLiveVideoWithAMessage) {
    // Shorter than the 1500 of the hang option, so the time limit passes while the grab is still
    // stuck.
    CaptureDialog::GrabTimeoutMs() = 500;
    table.SetFrameGrabberBuffer("size=16x16 interval=2000 hang=1500 hangafter=1");
    bool stopped = false;
    QString statusWhileStuck, statusAfter;
    RunCapture([&](CaptureDialog& d) {
        d.liveButton()->click();
        for (int i = 0; i < 600 && d.liveRunning(); ++i) {
            // Samples the status line only while the driver is busy; the last sample comes from
            // the stuck grab and must still show the grab text.
            if (d.session().driver().busy()) statusWhileStuck = Status();
            QTest::qWait(5);
        }
        stopped = !d.liveRunning();
        // Live video has ended here although the driver is still inside its call: stopping does
        // not wait for it.
        EXPECT_TRUE(d.session().driver().busy());
        statusAfter = Status();
    });
    EXPECT_TRUE(stopped);
    EXPECT_EQ(statusWhileStuck, "Live capture: grab frame");
    EXPECT_EQ(statusAfter, "");
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::LiveGrabTimedOut});
    // The stuck grab was left to finish on its own; the board was not shut down under it.
    EXPECT_EQ(Count(log, "FGShutDown"), 0);
    // Longer than the hang, so the abandoned grab is over before the fixture is torn down.
    QTest::qWait(1600);
}

// ---------------------------------------------------------------- Frame Grabbers

class BoardSetupTest : public CaptureTest {
  protected:
    /// Runs Frame Grabber Setup; `body` works the dialog. True when the dialog ended.
    int RunSetup(std::function<void(FrameGrabberDialog&)> body) {
        // ended follows the finished signal, so a test can read it between two steps inside body;
        // the return value is only what the command gives back.
        ended = false;
        dialogs.onDialog = [this, body](QDialog& d) {
            auto& f = dynamic_cast<FrameGrabberDialog&>(d);
            QObject::connect(&f, &QDialog::finished, [this] { ended = true; });
            f.show();
            body(f);
            // The dialog is shown and not executed here, so its result is passed on by hand as the
            // answer of the run.
            return f.result();
        };
        return frame->Command(cmd::FrameGrabberSetup);
    }
    bool ended = false;
};

TEST_F(BoardSetupTest, StartsOnTheConfiguredBoardWithSetupEnabledButForNone) {
    bool setupEnabled = false, cancelEnabled = false, setupOnNone = true;
    int index = -1;
    QStringList texts;
    RunSetup([&](FrameGrabberDialog& d) {
        index = d.list()->currentIndex();
        setupEnabled = d.setupButton()->isEnabled();
        cancelEnabled = d.cancelButton()->isEnabled();
        for (int i = 0; i < d.list()->count(); ++i) texts << d.list()->itemText(i);
        d.list()->setCurrentIndex(0);
        setupOnNone = d.setupButton()->isEnabled();
        d.cancelButton()->click();
    });
    EXPECT_EQ(index, 4);
    EXPECT_TRUE(setupEnabled);
    EXPECT_TRUE(cancelEnabled);
    EXPECT_FALSE(setupOnNone);
    EXPECT_EQ(texts.size(), 6);
    EXPECT_EQ(texts.value(5), "Video4Linux camera");
    EXPECT_TRUE(ended);
    EXPECT_EQ(table.FrameGrabber(), kPattern) << "Cancel stores nothing";
}

TEST_F(BoardSetupTest, AForeignNameIsResetWhenTheDialogOpens) {
    table.SetFrameGrabber("libfg_testpattern.so.bak");
    int index = -1;
    RunSetup([&](FrameGrabberDialog& d) {
        index = d.list()->currentIndex();
        // Cancel does not bring the old name back, because the reset happened as the dialog
        // opened.
        d.cancelButton()->click();
    });
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::DriverNotKnown});
    EXPECT_EQ(index, 0);
    EXPECT_EQ(table.FrameGrabber(), "<None>");
}

TEST_F(BoardSetupTest, OkAfterChangingTheBoardRunsItsSetupFirst) {
    table.SetFrameGrabber("<None>");
    RunSetup([&](FrameGrabberDialog& d) {
        d.list()->setCurrentIndex(4);
        // Setup is not pressed here, so the port value checked below shows that OK ran the
        // driver's setup.
        d.okButton()->click();
    });
    EXPECT_TRUE(ended);
    EXPECT_EQ(table.FrameGrabber(), kPattern);
    EXPECT_EQ(table.FrameGrabberPort(), "pattern") << "the driver's setup wrote through the host";
}

TEST_F(BoardSetupTest, AnAcceptedSetupLeavesOnlyOk) {
    table.SetFrameGrabber("<None>");
    // These start true and must be turned false in the body, so a body that does not run fails the
    // test.
    bool cancelAfter = true, endedByEscape = true, endedByCancel = true;
    RunSetup([&](FrameGrabberDialog& d) {
        d.list()->setCurrentIndex(4);
        d.setupButton()->click();
        cancelAfter = d.cancelButton()->isEnabled();
        // Once a setup has been accepted, neither Escape nor Cancel may end the dialog.
        QTest::keyClick(&d, Qt::Key_Escape);
        endedByEscape = ended;
        // click() does nothing on a disabled button, so ended has to stay false.
        d.cancelButton()->click();
        endedByCancel = ended;
        d.okButton()->click();
    });
    EXPECT_FALSE(cancelAfter);
    EXPECT_FALSE(endedByEscape);
    EXPECT_FALSE(endedByCancel);
    EXPECT_TRUE(ended);
    EXPECT_EQ(table.FrameGrabber(), kPattern);
}

TEST_F(BoardSetupTest, AFailedSetupKeepsTheDialogAndTheSetting) {
    struct Case {
        int index;
        const char* options;
        std::vector<int> ids;
    };
    const Case cases[] = {
        {4, "setup=5", {}},              // the driver's own refusal shows nothing more
        {1, "", {msg::CantLoadDriver}},  // a listed board whose driver is not installed
    };
    for (const auto& c : cases) {
        prompter.Clear();
        table.SetFrameGrabber("<None>");
        table.SetFrameGrabberBuffer(c.options);
        bool endedAfterOk = true, cancelEnabled = false;
        RunSetup([&](FrameGrabberDialog& d) {
            d.list()->setCurrentIndex(c.index);
            d.okButton()->click();
            // Sampled before Cancel, which sets ended as well.
            endedAfterOk = ended;
            cancelEnabled = d.cancelButton()->isEnabled();
            d.cancelButton()->click();
        });
        EXPECT_FALSE(endedAfterOk) << c.index;
        EXPECT_TRUE(cancelEnabled) << c.index;
        EXPECT_TRUE(ended) << c.index;
        EXPECT_EQ(prompter.ids(), c.ids) << c.index;
        EXPECT_EQ(table.FrameGrabber(), "<None>") << c.index;
    }
}

TEST_F(BoardSetupTest, CameraSetupIsTheDriversOwnDialogOverOurs) {
    table.SetFrameGrabber("<None>");
    QString parentName;
    bool answered = false;
    RunSetup([&](FrameGrabberDialog& d) {
        d.list()->setCurrentIndex(5);
        // The camera driver's dialog is modal: answer it from a timer, as a user would.
        QTimer::singleShot(50, [&] {
            QWidget* w = QApplication::activeModalWidget();
            if (!w || w->objectName() != "V4L2_SETUP") return;
            // The name of the parent shows that the driver's dialog was opened over this one and
            // not as a loose window.
            parentName = w->parentWidget() ? w->parentWidget()->objectName() : QString();
            auto* device = w->findChild<QComboBox*>("device");
            if (device) device->setCurrentText("/dev/video7");
            auto* buttons = w->findChild<QDialogButtonBox*>();
            if (buttons) buttons->button(QDialogButtonBox::Ok)->click();
            answered = true;
        });
        // Blocks in the modal dialog until the timer answers it, so the timer has to be started
        // first.
        d.setupButton()->click();
        d.okButton()->click();
    });
    EXPECT_TRUE(answered);
    EXPECT_EQ(parentName, "FG_SETUP");
    EXPECT_TRUE(ended);
    EXPECT_EQ(table.FrameGrabber(), "libfg_v4l2.so");
    EXPECT_EQ(table.FrameGrabberPort(), "/dev/video7");
    // The test does not touch this value, so it is what the driver's setup stores when the user
    // leaves it alone.
    EXPECT_EQ(table.FrameGrabberVideoStandard(), "640x480");
}

}  // namespace
}  // namespace orvel::test
