// The Threshold command and the Clear commands of the Overlays menu, driven through the frame
// with scripted answers; results are checked on the record's planes.

#include <QLineEdit>

#include "../shell/shell_fixture.h"
#include "app/overlays/threshold_dialog.h"
#include "app/shell/commands.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/overlay/plane_operations.h"
#include "core/overlay/threshold.h"

namespace orvel::test {
namespace {

// Checks what the Threshold and Clear commands do to an image record: its planes, palette and
// change flags, and the messages shown. A Threshold test passes a script to RunThreshold, which
// installs it as the dialog handler and sends the command; the script edits the dialog and returns
// its result code, and the checks after the call see what the command left behind. Answers to
// questions are pushed on prompter before the command that asks. The ids it collects stay until
// Clear, so a test that sends several commands has to clear them to compare exact lists.
class ThresholdCommandTest : public ShellTest {
  protected:
    /// Runs Threshold with `script` acting on the dialog; returns the command's result.
    int RunThreshold(ImageWindow*, std::function<int(ThresholdDialog&)> script) {
        // The script is copied into the handler because the handler stays installed after this
        // method returns. Scripts that capture test locals by reference still need those locals
        // alive whenever a dialog opens.
        dialogs.onDialog = [script](QDialog& d) {
            // EXPECT is used since a gtest ASSERT cannot return from a lambda that yields int; the
            // null test below then ends the wrong dialog with Rejected instead of dereferencing
            // null.
            auto* t = dynamic_cast<ThresholdDialog*>(&d);
            EXPECT_NE(t, nullptr);
            return t ? script(*t) : int(QDialog::Rejected);
        };
        return frame->Command(cmd::Threshold);
    }
    // A refused OK becomes Rejected, so a script with bad input ends the command as a cancel.
    static int Ok(ThresholdDialog& d) {
        return d.TryOk() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    }
    // Row 0 of a plane is the bottom line of the window, which is why the tests that grab pixels
    // use height - 1 to look at the same row.
    static bool PlaneBit(const ImageRecord& r, int index, int x, int y) {
        return r.planes[static_cast<size_t>(index)].bitmap.plane().get(x, y);
    }
};

TEST_F(ThresholdCommandTest, RangesBuildThePlaneAndTheLutShowsThemWhileUp) {
    ImageWindow* w = OpenRamp("t.bmp");
    ASSERT_NE(w, nullptr);
    ImageRecord& r = w->record();
    // Taken by value before the dialog opens, because the dialog rewrites the record's palette
    // while it is up.
    const Palette before = r.palette;
    EXPECT_TRUE(frame->IsBuilt(cmd::Threshold));
    const int rc = RunThreshold(w, [&](ThresholdDialog& d) {
        EXPECT_EQ(d.current(), 0);
        EXPECT_TRUE(d.ranges(0).ranges().empty());
        d.AddThreshold();  // (0, 19)
        EXPECT_EQ(d.lowerEdit()->text(), "0");
        EXPECT_EQ(d.upperEdit()->text(), "19");
        d.TypeEdits("10", "20");
        // Live: levels in range show red, the others keep the image's grey.
        EXPECT_EQ(r.palette[15], (Rgb{255, 0, 0}));
        // Levels 21 and 9 lie one step outside 10 to 20, so these two checks pin both ends of the
        // live range.
        EXPECT_EQ(r.palette[21], (Rgb{21, 21, 21}));
        EXPECT_EQ(r.palette[9], (Rgb{9, 9, 9}));
        EXPECT_EQ(QColor(Grab(w).pixel(15, r.height - 1)), QColor(255, 0, 0));  // value 15
        return Ok(d);
    });
    EXPECT_EQ(rc, 0);
    const OverlayPlane& p = r.planes[0];
    ASSERT_TRUE(p.created());
    EXPECT_TRUE(p.displayed && p.modified && p.fromThreshold);
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) {
            // The ramp's level wraps at 256: a sum of 15 stays 15 and is in range, while 262
            // becomes 6 and is not.
            const int v = (x + 3 * y) & 0xFF;
            // ASSERT stops at the first wrong pixel; EXPECT would report one failure per pixel.
            ASSERT_EQ(PlaneBit(r, 0, x, y), v >= 10 && v <= 20) << x << "," << y;
        }
    EXPECT_EQ(r.palette, before);  // the window's own LUT is back
    const QImage shown = Grab(w);
    EXPECT_EQ(QColor(shown.pixel(15, r.height - 1)), QColor(255, 0, 0));  // now the overlay
    EXPECT_EQ(QColor(shown.pixel(9, r.height - 1)), QColor(9, 9, 9));
    EXPECT_FALSE(r.planes[1].created());
    // This notice belongs to the novice warnings; tests that turn those off expect their lists
    // without it.
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::ThresholdShowsOneOverlay});
}

TEST_F(ThresholdCommandTest, ReopeningShowsTheLevelSetAsRangesAndCancelRestoresEverything) {
    ImageWindow* w = OpenRamp("t.bmp");
    ImageRecord& r = w->record();
    ASSERT_EQ(CreateOverlayPlane(r, 0), kPlaneCreated);
    RangeList two{{10, 20}, {40, 50}};
    // Only the level set is filled in, with no matching bits in the bitmap: the dialog takes its
    // ranges from the levels.
    r.planes[0].thresholdLevels = LevelSetFromRanges(two);
    r.planes[0].displayed = 1;
    ASSERT_EQ(CreateOverlayPlane(r, 2), kPlaneCreated);
    // One plane shown and one hidden, so that Cancel has to put back each flag's own value and
    // cannot pass by showing both.
    r.planes[2].displayed = 0;
    const auto saved0 = r.planes[0].bitmap;
    const Palette lut = r.palette;
    RunThreshold(w, [&](ThresholdDialog& d) {
        EXPECT_EQ(d.ranges(0).ranges(), two);
        // With two ranges the dialog opens on the last one, index 1, hence the 40 in the lower
        // edit.
        EXPECT_EQ(d.ranges(0).current(), 1);
        EXPECT_EQ(d.lowerEdit()->text(), "40");
        // No overlay is drawn while the dialog is up.
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r.planes[static_cast<size_t>(i)].displayed, 0);
        // From here the script alters overlay 1's list and starts one for overlay 2; Cancel has to
        // drop both changes.
        d.DeleteThreshold();
        d.SelectOverlay(1);
        d.AddThreshold();
        EXPECT_EQ(r.palette[5], (Rgb{0, 255, 0}));  // overlay 2's colour for its range
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(r.planes[0].displayed, 1);
    EXPECT_EQ(r.planes[2].displayed, 0);
    EXPECT_EQ(r.planes[0].thresholdLevels, LevelSetFromRanges(two));
    EXPECT_EQ(r.planes[0].bitmap, saved0);
    // The range added for this overlay lived in the dialog alone, so no plane was made for it.
    EXPECT_FALSE(r.planes[1].created());
    EXPECT_EQ(r.palette, lut);
}

TEST_F(ThresholdCommandTest, DeletingEveryRangeMakesAnEmptyPlaneAndUntouchedOverlaysStayAbsent) {
    ImageWindow* w = OpenRamp("t.bmp");
    ImageRecord& r = w->record();
    RunThreshold(w, [&](ThresholdDialog& d) {
        d.SelectOverlay(3);
        d.AddThreshold();
        // The list is empty again, but the overlay has been touched. That is what separates it
        // from the other three: it gets a plane with no bits set, they get none.
        d.DeleteThreshold();
        EXPECT_TRUE(d.lowerEdit()->text().isEmpty());
        return Ok(d);
    });
    ASSERT_TRUE(r.planes[3].created());
    EXPECT_TRUE(r.planes[3].displayed && r.planes[3].modified);
    bool any = false;
    for (int y = 0; y < r.height; ++y)
        for (int x = 0; x < r.width; ++x) any |= PlaneBit(r, 3, x, y);
    EXPECT_FALSE(any);
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(r.planes[static_cast<size_t>(i)].created());
}

TEST_F(ThresholdCommandTest, BadEditsAtOkAreReportedAndTheDialogStays) {
    ImageWindow* w = OpenRamp("t.bmp");
    struct Case {
        const char *lower, *upper;
        int id;
        bool upperFocus;
    } cases[] = {{"300", "20", msg::InvalidIntensityValue, false},
                 {"5", "x", msg::InvalidIntensityValue, true},
                 {"30", "20", msg::LowerAboveUpperThreshold, false}};
    for (const Case& c : cases) {
        // The same window and prompter serve all three cases, so earlier ids must go before the
        // exact list is compared.
        prompter.Clear();
        bool stayed = false;
        RunThreshold(w, [&](ThresholdDialog& d) {
            d.AddThreshold();
            d.TypeEdits(c.lower, c.upper);  // silently ignored while typing
            // The pair is taken as a whole: with "5" and "x" the valid 5 is not applied either,
            // and the range stays 0 to 19.
            EXPECT_EQ(d.ranges(0).ranges().front(), (ThresholdRange{0, 19}));
            // TryOk is called directly and returns false on bad input; the script then rejects the
            // dialog itself so that the command can finish.
            stayed = !d.TryOk();
            return int(QDialog::Rejected);
        });
        EXPECT_TRUE(stayed) << c.lower << " " << c.upper;
        EXPECT_EQ(prompter.ids(), (std::vector<int>{msg::ThresholdShowsOneOverlay, c.id}));
        EXPECT_FALSE(w->record().planes[0].created());
    }
}

TEST_F(ThresholdCommandTest, NoToOverwriteKeepsThatOverlayAndStillBuildsTheOthers) {
    frame->settings().noviceWarnings = false;
    ImageWindow* w = OpenRamp("t.bmp");
    ImageRecord& r = w->record();
    ASSERT_TRUE(OverlayDrawLine(r, 0, 0, 0, 5, 0).ok());  // a modified plane of other use
    const auto old = r.planes[0].bitmap;
    // One answer is enough, since overlay 2 has no plane yet and raises no question.
    prompter.Push(kAnswerNo);
    RunThreshold(w, [&](ThresholdDialog& d) {
        d.AddThreshold();
        d.SelectOverlay(1);
        d.AddThreshold();
        return Ok(d);
    });
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::ThresholdOverlayInUse});
    EXPECT_EQ(r.planes[0].bitmap, old);
    // A No leaves the stored levels alone as well as the bits; the drawn line had put none there.
    EXPECT_EQ(r.planes[0].thresholdLevels, LevelSet{});
    ASSERT_TRUE(r.planes[1].created());
    // In row 0 the level equals x, so column 19 is the last one inside 0 to 19 and column 20 the
    // first outside.
    EXPECT_TRUE(PlaneBit(r, 1, 19, 0));
    EXPECT_FALSE(PlaneBit(r, 1, 20, 0));
}

TEST_F(ThresholdCommandTest, CancelInTheProgressBoxBuildsNothingAndIsReported) {
    frame->settings().noviceWarnings = false;
    ImageWindow* w = OpenRamp("t.bmp");
    ImageRecord& r = w->record();
    // Two overlays are requested below, so the checks show that a cancel leaves neither plane
    // behind, not even a finished one.
    dialogs.makeProgress = [] { return std::make_unique<CancelAfter>(1); };
    const int rc = RunThreshold(w, [&](ThresholdDialog& d) {
        d.AddThreshold();
        d.SelectOverlay(2);
        d.AddThreshold();
        return Ok(d);
    });
    EXPECT_EQ(rc, msg::OperationCanceled);
    EXPECT_FALSE(r.planes[0].created());
    EXPECT_FALSE(r.planes[2].created());
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::OperationCanceled});
}

TEST_F(ThresholdCommandTest, ColourImagesWorkInTheHistogramsColourOrder) {
    frame->settings().noviceWarnings = false;
    // Chromatic entries come first by hue (red 0, green 200, blue 1), then the greys.
    Dib dib = DibCreate(4, 1, 8);
    Palette p = Palette::Gray();
    p[0] = {255, 0, 0};
    p[1] = {0, 0, 255};
    p[200] = {0, 255, 0};
    dib.setPalette(p);
    const uint8_t values[] = {0, 1, 200, 3};
    for (int x = 0; x < 4; ++x) dib.row(0)[x] = values[x];
    auto doc = std::make_unique<ImageDocument>(CreateImageRecord("pal"));
    doc->record().SetImage(std::move(dib));
    ImageWindow* w = frame->CreateImageWindow(std::move(doc));
    ImageRecord& r = w->record();
    RunThreshold(w, [&](ThresholdDialog& d) {
        // The three coloured entries mean bins no longer equal palette indexes: bin 0 is entry 0,
        // bin 1 is entry 200 and bin 2 is entry 1.
        EXPECT_FALSE(d.histogram().grayOrder);
        d.AddThreshold();
        d.TypeEdits("1", "1");  // bin 1: the green entry
        EXPECT_EQ(r.palette[200], (Rgb{255, 0, 0}));
        // Entry 1 keeps its blue, which would fail if the typed 1 were used as a palette index.
        EXPECT_EQ(r.palette[1], (Rgb{0, 0, 255}));
        return Ok(d);
    });
    ASSERT_TRUE(r.planes[0].created());
    for (int x = 0; x < 4; ++x) EXPECT_EQ(PlaneBit(r, 0, x, 0), x == 2) << x;
    // The plane stores pixel levels, not bins. Typing bin 1 saved level 200, and reopening below
    // has to map 200 back to bin 1.
    EXPECT_TRUE(LevelInSet(r.planes[0].thresholdLevels, 200));
    RunThreshold(w, [&](ThresholdDialog& d) {
        EXPECT_EQ(d.ranges(0).ranges(), (RangeList{{1, 1}}));
        return int(QDialog::Rejected);
    });
}

TEST_F(ThresholdCommandTest, ImagesThatAreNot8BitsAreRefused) {
    auto doc = std::make_unique<ImageDocument>(CreateImageRecord("rgb"));
    doc->record().SetImage(DibCreate(8, 8, 24));
    frame->CreateImageWindow(std::move(doc));
    // Emptied so that the last check speaks for the Threshold command alone.
    dialogs.dialogsRun.clear();
    EXPECT_EQ(frame->Command(cmd::Threshold), msg::Requires8BitTypo);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::Requires8BitTypo});
    EXPECT_TRUE(dialogs.dialogsRun.empty());
}

TEST_F(ThresholdCommandTest, ClearCommandsAskAboutModifiedOverlaysAndLeaveThemChanged) {
    ImageWindow* w = OpenRamp("t.bmp");
    ImageRecord& r = w->record();
    ASSERT_TRUE(OverlayDrawLine(r, 1, 0, 0, 5, 0).ok());
    ASSERT_EQ(CreateOverlayPlane(r, 2), kPlaneCreated);
    // Set by hand so that this plane does not count as modified, whatever creating it did to the
    // flag.
    r.planes[2].modified = 0;

    prompter.Push(kAnswerNo);
    // The clear commands have consecutive ids: ClearOverlay1 + n acts on planes[n], so this one
    // asks about the line drawn above.
    EXPECT_EQ(frame->Command(cmd::ClearOverlay1 + 1), msg::OperationCanceled);
    EXPECT_TRUE(r.planes[1].created());
    EXPECT_EQ(prompter.ids(),
              std::vector<int>{msg::DiscardOverlayChanges});  // No: nothing more is shown

    prompter.Clear();
    EXPECT_EQ(frame->Command(cmd::ClearOverlay1 + 2), 0);  // unmodified: no question
    EXPECT_TRUE(prompter.ids().empty());
    EXPECT_FALSE(r.planes[2].created());
    // The flag is set although the plane is gone, so removing an overlay counts as a change to the
    // image.
    EXPECT_TRUE(r.planes[2].modified);

    // Overlay 2 is still there and modified after the earlier No, yet a single question covers the
    // whole command.
    EXPECT_EQ(frame->Command(cmd::ClearAllOverlays), 0);  // Yes by default
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::ClearAllOverlaysQuestion});
    EXPECT_FALSE(r.planes[1].created());
    EXPECT_TRUE(w->HasChanges());
}

}  // namespace
}  // namespace orvel::test
