// Every command that changes an image, run as a person runs it: the menu's own QAction, the
// real modal dialog filled in and answered by clicking its buttons from a timer, message
// boxes answered the same way, strokes and clicks by real mouse events. Each is undone and
// redone through the Edit menu's items, and the whole state of every open image is compared
// byte for byte with the state before and after.

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <deque>
#include <map>
#include <sstream>

#include "app/measure/calibration_dialogs.h"
#include "app/measure/measure_setup_dialog.h"
#include "app/measure/measure_state.h"
#include "app/overlays/annotation_mode.h"
#include "app/overlays/binary_filter_dialog.h"
#include "app/overlays/lut_dialog.h"
#include "app/overlays/overlay_control_dialog.h"
#include "app/overlays/overlay_math_dialog.h"
#include "app/overlays/threshold_dialog.h"
#include "app/process/clearfield_dialog.h"
#include "app/process/crop_dialog.h"
#include "app/process/gray_filters_dialog.h"
#include "app/process/image_math_dialog.h"
#include "app/process/splice_dialog.h"
#include "app/process/stretch_dialog.h"
#include "app/shell/undo_commands.h"
#include "app/shell/worksheet_link.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/image/zoom.h"
#include "core/overlay/plane_operations.h"
#include "desktop_test.h"

namespace orvel::test {
namespace {

/// Everything undo must give back, of one image.
struct State {
    int width = 0, height = 0, bits = 0;
    std::vector<uint8_t> image;
    Palette lut;
    int palIndex = 0;
    // One overlay's share of the state. The bitmap and the auxiliary data are copied out, so the
    // snapshot doesn't depend on the plane still existing.
    struct Plane {
        bool created = false;
        std::vector<uint8_t> bits;
        int displayed = 0, fromThreshold = 0, annotationTarget = 0, modified = 0;
        LevelSet levels{};
        ColorRef colour = 0;
        std::vector<uint8_t> auxiliary;
        OverlayExtent extent;
        bool operator==(const Plane&) const = default;
    };
    std::vector<Plane> planes;
    Calibration calibration;
    int modified = 0;
    // Compares member by member, so a field added here takes part at once; it must then be filled
    // in StateOf as well, or both sides hold the default and the check says nothing.
    bool operator==(const State&) const = default;
};

// Takes a full copy of a record at one moment. The tests call it before the work, after it, after
// undo and after redo, and the window may have been replaced in between.
State StateOf(const ImageRecord& r) {
    State s;
    s.width = r.width;
    s.height = r.height;
    s.bits = r.image.bitCount();
    s.image.assign(r.image.bytes().begin(), r.image.bytes().end());
    s.lut = r.palette;
    s.palIndex = r.palIndex;
    for (const OverlayPlane& p : r.planes) {
        State::Plane q;
        // Whether a plane was created is kept apart from its bytes, so a plane that undo should
        // have removed counts as a difference by itself.
        q.created = p.created();
        q.bits.assign(p.bitmap.bytes().begin(), p.bitmap.bytes().end());
        q.displayed = p.displayed;
        q.fromThreshold = p.fromThreshold;
        q.annotationTarget = p.annotationTarget;
        q.modified = p.modified;
        q.levels = p.thresholdLevels;
        q.colour = p.rgbColor;
        q.auxiliary = p.auxiliary;
        q.extent = p.rcExtent;
        s.planes.push_back(std::move(q));
    }
    s.calibration = r.calibration;
    s.modified = r.modified;
    return s;
}

/// Names the parts of two states that differ, for the failure message.
std::string Differences(const State& a, const State& b) {
    std::ostringstream out;
    // Gives, for a cropped image against the original, " size 15x12x8 vs 40x36x8;".
    if (a.width != b.width || a.height != b.height || a.bits != b.bits)
        out << " size " << a.width << "x" << a.height << "x" << a.bits << " vs " << b.width << "x"
            << b.height << "x" << b.bits << ";";
    if (a.image != b.image) out << " pixels;";
    if (!(a.lut == b.lut)) out << " colour table;";
    if (a.palIndex != b.palIndex) out << " palette index;";
    // Stops at the shorter of the two lists, so neither index can run past its end.
    for (size_t k = 0; k < a.planes.size() && k < b.planes.size(); ++k) {
        const State::Plane &p = a.planes[k], &q = b.planes[k];
        if (p.created != q.created) out << " plane " << k << " created;";
        if (p.bits != q.bits) out << " plane " << k << " bits;";
        if (p.displayed != q.displayed) out << " plane " << k << " displayed;";
        if (p.modified != q.modified) out << " plane " << k << " modified;";
        if (p.fromThreshold != q.fromThreshold || p.levels != q.levels)
            out << " plane " << k << " threshold;";
        if (!(p.extent == q.extent)) out << " plane " << k << " extent;";
        if (p.annotationTarget != q.annotationTarget || p.colour != q.colour ||
            p.auxiliary != q.auxiliary)
            out << " plane " << k << " other fields;";
    }
    if (!(a.calibration == b.calibration)) out << " calibration;";
    if (a.modified != b.modified) out << " modified " << a.modified << " vs " << b.modified << ";";
    return out.str();
}

// Finds a button by what the user reads on it. The mnemonic marks are stripped first, so "&Apply"
// matches "Apply"; hidden buttons are passed over, and null means that no visible one fits.
QAbstractButton* ButtonNamed(QWidget& w, const QString& text) {
    for (QAbstractButton* b : w.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->text().remove('&') == text) return b;
    return nullptr;
}

/// Answers the modal dialogs as they come on top, in order: each step fills the dialog in and
/// names the buttons to click. Message boxes are answered with Yes or OK and their texts kept.
/// Clicks run from the event loop, so a click may open further modal loops (progress, boxes).
class DialogScript : public QObject {
  public:
    // One dialog's worth of work: the fill function runs first and may be empty, then the named
    // buttons are clicked in order until the dialog closes.
    struct Step {
        std::function<void(QDialog&)> fill;
        QStringList buttons;
    };
    // Steps still to be played. A step leaves the queue when its dialog is found, before it is
    // filled in, so an empty queue means that the last expected dialog has appeared.
    std::deque<Step> steps;
    std::vector<std::string> boxes;

    DialogScript() {
        // Polls for a modal dialog every 20 ms. The timer also fires inside a dialog's own event
        // loop, which is how the script gets to run while the command that opened it is blocked.
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &DialogScript::Tick);
        timer_.start();
    }
    // Must be called before the command that opens the dialog, since that command may not return
    // until the dialog has been answered.
    void Then(QStringList buttons, std::function<void(QDialog&)> fill = {}) {
        steps.push_back({std::move(fill), std::move(buttons)});
    }

  private:
    // Looks at the topmost modal widget and decides who answers it. Progress dialogs finish by
    // themselves, and splice point dialogs are filled in by the test, so both are left alone.
    // Message boxes come next, ahead of the busy check, because a scripted click may itself raise
    // one and would wait for its answer forever.
    void Tick() {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || qobject_cast<QProgressDialog*>(d) ||
            qobject_cast<SplicePointDialog*>(d))
            return;
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            // A box still up a second after its click gets the click again.
            if (box == box_ && boxClock_.elapsed() < 1000) return;
            // The text is kept once for each box, even when the same box has to be clicked again.
            if (box != box_) boxes.push_back(box->text().toStdString());
            box_ = box;
            boxClock_.start();
            // Yes is preferred, then OK, then whatever the box treats as its default; with none of
            // these the box is rejected below.
            QAbstractButton* b = box->button(QMessageBox::Yes);
            if (!b) b = box->button(QMessageBox::Ok);
            if (!b) b = box->defaultButton();
            // The click is posted, and the box may be gone by the time it runs, so both pointers
            // are guarded and become null in that case.
            QPointer<QAbstractButton> target(b);
            QPointer<QMessageBox> p(box);
            QTimer::singleShot(0, this, [target, p] {
                if (target)
                    QTest::mouseClick(target, Qt::LeftButton);
                else if (p)
                    p->reject();
            });
            return;
        }
        // The previous step is still clicking, perhaps inside a nested event loop. Taking another
        // step now would play it on a dialog that is already being answered.
        if (busy_) return;
        if (steps.empty()) {
            ADD_FAILURE() << "a dialog nobody expected: " << d->windowTitle().toStdString();
            // Closing it matters as much as reporting it: left open, it would keep the command,
            // and with it the whole test, waiting.
            d->reject();
            return;
        }
        busy_ = true;
        Step step = std::move(steps.front());
        steps.pop_front();
        QPointer<QDialog> p(d);
        // Posted rather than run here, so that Tick returns first and the timer can go on firing
        // while a click sits in a nested modal loop.
        QTimer::singleShot(0, this, [this, step, p] {
            if (p && step.fill) step.fill(*p);
            for (const QString& name : step.buttons) {
                // A click may close or even destroy the dialog, so it is checked before each
                // button. With {"Apply", "Close"}, Apply leaves it open and Close ends the loop.
                if (!p || !p->isVisible()) break;
                QAbstractButton* b = ButtonNamed(*p, name);
                if (!b) {
                    ADD_FAILURE() << p->windowTitle().toStdString() << " has no button "
                                  << name.toStdString();
                    break;
                }
                QTest::mouseClick(b, Qt::LeftButton);
            }
            // The last button was expected to close the dialog. If it didn't, the failure is
            // recorded and the dialog rejected so that the command can return.
            if (p && p->isVisible()) {
                ADD_FAILURE() << p->windowTitle().toStdString() << " stayed open";
                p->reject();
            }
            // Cleared after the last click has returned; from here the next dialog can take its
            // step.
            busy_ = false;
        });
    }

    QTimer timer_;
    QPointer<QMessageBox> box_;
    QElapsedTimer boxClock_;
    bool busy_ = false;
};

void Type(QLineEdit* field, const QString& text) {
    ASSERT_NE(field, nullptr);
    // Selects the old contents so that the first key replaces them. Real key events are used so
    // that the field's own input checks see the text.
    field->selectAll();
    QTest::keyClicks(field, text);
}

Dib Rough(int w, int h) {
    // A ramp is its own median: the pixels need some roughness for a filter to change.
    Dib d = DibCreate(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.row(y)[x] = static_cast<uint8_t>((x * x * 7 + y * 13) & 0xFF);
    return d;
}

/// Overlay 1 holds a ring (a hole in the middle), overlay 2 a bar through it.
void DrawPlanes(ImageRecord& r) {
    // The shapes need an image at least 20 wide and 11 high. A failed assertion leaves this
    // function alone, not the test that called it.
    ASSERT_EQ(CreateOverlayPlane(r, 0), kPlaneCreated);
    ASSERT_EQ(CreateOverlayPlane(r, 1), kPlaneCreated);
    for (int y = 4; y <= 10; ++y)
        for (int x = 4; x <= 10; ++x)
            if (x == 4 || x == 10 || y == 4 || y == 10) r.planes[0].bitmap.plane().set(x, y, true);
    // The bar covers x 2 to 19 at y 7 and crosses the ring's sides at x 4 and x 10. The planes
    // overlap without being equal, so their OR differs from either one.
    for (int x = 2; x < 20; ++x) r.planes[1].bitmap.plane().set(x, 7, true);
    r.planes[0].displayed = r.planes[1].displayed = 1;
}

class UndoTableTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        // Novice warnings are switched off both in the fixture's settings and in those of the
        // frame, which has already been built by now.
        settings.noviceWarnings = false;
        frame->settings().noviceWarnings = false;
        worksheet = std::make_unique<WorksheetController>(frame->mdiArea(), table, prompter);
        // Answers each request for a worksheet file name with nothing, so no file chooser can stop
        // a test.
        worksheet->setFileNameAsker([](bool, const std::string&) { return std::nullopt; });
        ConnectWorksheet(*frame, *worksheet, table, [] { return Status(); });
        QApplication::processEvents();
    }
    void TearDown() override {
        // A splice or a mode left behind by a failed test is ended first, while its windows still
        // exist. The images and worksheets close next, then the base class clears up, and the
        // controller goes last because the frame was connected to it in SetUp.
        if (auto running = ActiveSplice(*frame)) running->Cancel();
        if (frame->mode() != kSelectionMode) frame->SetMode(kSelectionMode);
        for (ImageWindow* w : frame->imageWindows()) w->CloseWithoutAsking();
        worksheet->CloseAll();
        DesktopTest::TearDown();
        worksheet.reset();
    }
    void Trigger(int id) {
        QAction* a = frame->action(id);
        ASSERT_NE(a, nullptr) << id;
        // Triggering a disabled action does nothing, which would show up much later as a missing
        // change, so it is reported here with the item's text.
        ASSERT_TRUE(a->isEnabled()) << a->text().toStdString();
        a->trigger();
        QApplication::processEvents();
    }
    // Turns image pixels into viewport coordinates at the window's present zoom, for the simulated
    // mouse events.
    QPoint At(ImageWindow* w, IntPoint p) {
        IntPoint c;
        ImageToClient(w->view()->zoomView(), p, &c);
        return QPoint(c.x, c.y);
    }

    // Handed to the controller when it is built, and declared before it so that it is destroyed
    // after it.
    Settings table;
    std::unique_ptr<WorksheetController> worksheet;
    // Polls from construction until the fixture is destroyed, so dialogs that appear during
    // clearing up are seen too.
    DialogScript script;
};

// Each row of the table names one way to change an image, and the run lambda below puts it through
// the same course: open fresh images, prepare, snapshot, work, snapshot, undo, compare, redo,
// compare. A new image-changing command gets a row here. The work must change one window, leave
// exactly one undo step on it, and leave the other window, if there is one, as it was.
TEST_F(UndoTableTest, EveryChangeUndoesToTheBytesBeforeAndRedoesToTheBytesAfter) {
    struct Case {
        const char* name;
        /// Prepares the first (and only) image; a second one is opened when `two` is set,
        /// and is then the active window.
        std::function<void(ImageRecord&)> prepare;
        // With this set, the work receives two windows: index 0 is the image prepared first and
        // index 1 the smaller one opened after it.
        bool two;
        std::function<void(std::vector<ImageWindow*>&)> act;
        int changed;  ///< the window the work changes, by order of opening
        // Compared with the start of the Undo item's text, so the key that follows a tab need not
        // be repeated in each row.
        const char* undoText;
        bool replacesWindow = false;  ///< the work puts a new window in the first one's place
        /// The mode chosen before the work (a choice of mode changes no image).
        int modeCommand = 0;
        /// The work saves the image: undoing past the save marks the image modified.
        bool saves = false;
    };
    // Builds the work for the cases that need one menu command. The dialog steps are queued first
    // and the command triggered second, since the trigger may not return until its dialogs are
    // answered.
    auto menu = [this](int id, std::function<void()> dialogs = {}) {
        return [this, id, dialogs](std::vector<ImageWindow*>&) {
            if (dialogs) dialogs();
            Trigger(id);
        };
    };
    auto planes = [](ImageRecord& r) { DrawPlanes(r); };
    auto selectWindow = [this](ImageWindow* w) {
        frame->mdiArea()->setActiveSubWindow(w);
        QApplication::processEvents();
    };
    // Chooses the entry by the document id stored with it instead of its text. If the window isn't
    // listed, findData gives -1 and the list is left with nothing selected.
    auto listed = [](QComboBox* list, ImageWindow* w) {
        list->setCurrentIndex(list->findData(QVariant::fromValue<qulonglong>(w->document().id())));
    };

    const std::vector<Case> cases = {
        {"threshold",
         {},
         false,
         menu(cmd::Threshold,
              [this] {
                  script.Then({"OK"}, [](QDialog& d) {
                      auto& t = dynamic_cast<ThresholdDialog&>(d);
                      // The level fields apply to the threshold just added, so this has to come
                      // before the typing.
                      t.AddThreshold();
                      Type(t.lowerEdit(), "10");
                      Type(t.upperEdit(), "60");
                  });
              }),
         0,
         "&Undo Threshold Overlay 1\t"},
        {"overlay math OR", planes, false,
         menu(cmd::OverlayMath,
              [this] {
                  script.Then({"Apply", "Close"}, [](QDialog& d) {
                      OverlayMathRequest r;
                      r.source1 = 0;
                      r.source2 = 1;
                      // The result goes to the third plane, which DrawPlanes did not create, so
                      // undo has to take the plane itself away again and not just its pixels.
                      r.destination = 2;
                      r.function = PlaneOp::Or;
                      r.operation = OverlayMathOperation::Function;
                      dynamic_cast<OverlayMathDialog&>(d).SetRequest(r);
                  });
              }),
         0, "&Undo Overlay Math"},
        {"binary dilate", planes, false,
         menu(cmd::BinaryFilters,
              [this] {
                  script.Then({"Apply", "Close"}, [](QDialog& d) {
                      auto& b = dynamic_cast<BinaryFilterDialog&>(d);
                      // Source and destination are the same overlay, so the filter overwrites its
                      // own input and undo has to bring that input back.
                      b.SetSource(1);
                      b.SetDestination(1);
                      b.ChooseKind(BinaryFilterKind::Dilate);
                  });
              }),
         0, "&Undo Binary Filters"},
        {"fill holes", planes, false,
         menu(cmd::AutoMeasure,
              [this] {
                  // Works on the ring from DrawPlanes, whose closed outline leaves a hole to fill.
                  script.Then({"Fill Holes", "Close"});
              }),
         0, "&Undo Automatic Measurement"},
        {"clear overlay 2", planes, false, menu(cmd::ClearOverlay2), 0, "&Undo Overlay 2 (Green)"},
        {"clear all overlays", planes, false, menu(cmd::ClearAllOverlays), 0, "&Undo All Overlays"},
        {"overlay control hides an overlay", planes, false,
         menu(cmd::OverlayControl,
              [this] {
                  script.Then({"OK"}, [](QDialog& d) {
                      QCheckBox* shown = dynamic_cast<OverlayControlDialog&>(d).box(1);
                      // DrawPlanes displays both overlays, so the box must start checked;
                      // otherwise the click would show the overlay instead of hiding it.
                      ASSERT_TRUE(shown->isChecked());
                      // Clicks 8 pixels from the left edge, on the check mark. The middle of a
                      // wide box can lie past the end of its label, where a click has no effect.
                      QTest::mouseClick(shown, Qt::LeftButton, {}, QPoint(8, shown->height() / 2));
                      ASSERT_FALSE(shown->isChecked());
                  });
              }),
         0, "&Undo Overlay Control"},
        {"annotation stroke",
         {},
         false,
         [this](std::vector<ImageWindow*>& w) {
             QWidget* vp = w[0]->view()->viewport();
             QTest::mousePress(vp, Qt::LeftButton, {}, At(w[0], {5, 20}));
             QTest::mouseMove(vp, At(w[0], {30, 20}));
             QTest::mouseRelease(vp, Qt::LeftButton, {}, At(w[0], {30, 20}));
             // The right button ends the stroke, so the press, drag, release and this click are
             // expected to make a single step.
             QTest::mouseClick(vp, Qt::RightButton, {}, At(w[0], {30, 20}));
             QApplication::processEvents();
         },
         0,
         "&Undo Annotation stroke",
         false,
         cmd::AnnotationMode},
        {"flood mark", planes, false,
         [this](std::vector<ImageWindow*>& w) {
             // The point (30, 30) lies inside the 40 × 36 image and away from both the ring and
             // the bar.
             QTest::mouseClick(w[0]->view()->viewport(), Qt::LeftButton, {}, At(w[0], {30, 30}));
             QApplication::processEvents();
         },
         0, "&Undo Flood mark", false, cmd::FloodMode},
        {"median filter",
         {},
         false,
         menu(cmd::GrayFilters,
              [this] {
                  script.Then({"Apply", "Close"}, [](QDialog& d) {
                      auto& g = dynamic_cast<GrayFiltersDialog&>(d);
                      g.filterList()->setCurrentIndex(
                          g.filterList()->findText("Median", Qt::MatchStartsWith));
                  });
              }),
         0,
         "&Undo Median filter\t"},
        {"image math into the other image",
         {},
         true,
         [this, selectWindow, listed](std::vector<ImageWindow*>& w) {
             // The source window is made active while the result goes into the other one. The
             // history must therefore belong to the image that changed, not to the one in front.
             selectWindow(w[1]);
             ImageWindow *src = w[1], *dst = w[0];
             // The window pointers are copied into the lambda, because it runs later, from the
             // script's timer.
             script.Then({"Apply", "Close"}, [src, dst, listed](QDialog& d) {
                 auto& m = dynamic_cast<ImageMathDialog&>(d);
                 listed(m.sourceList(), src);
                 listed(m.destinationList(), dst);
                 m.operationButton(MathOperation::Add)->setChecked(true);
             });
             Trigger(cmd::ImageMath);
         },
         0,
         "&Undo Image Math"},
        {"clearfield by the other image",
         {},
         true,
         [this, listed](std::vector<ImageWindow*>& w) {
             // The image corrected is the first window, while the second, opened last, is the
             // active one and serves as the field.
             ImageWindow *image = w[0], *field = w[1];
             script.Then({"OK"}, [image, field, listed](QDialog& d) {
                 auto& c = dynamic_cast<ClearfieldDialog&>(d);
                 c.trueButton()->setChecked(true);
                 listed(c.imageList(), image);
                 listed(c.clearfieldList(), field);
             });
             Trigger(cmd::Clearfield);
         },
         0,
         "&Undo Clearfield Equalization"},
        {"pseudo clearfield",
         {},
         false,
         menu(cmd::Clearfield,
              [this] {
                  script.Then({"OK"}, [](QDialog& d) {
                      auto& c = dynamic_cast<ClearfieldDialog&>(d);
                      c.pseudoButton()->setChecked(true);
                      Type(c.xDivisions(), "3");
                      Type(c.yDivisions(), "3");
                  });
              }),
         0,
         "&Undo Clearfield Equalization"},
        {"stretch, pixels remapped",
         {},
         false,
         menu(cmd::HistogramStretch,
              [this] {
                  script.Then({"OK"}, [](QDialog& d) {
                      auto& s = dynamic_cast<StretchDialog&>(d);
                      // The same four levels are used in this case and the next; the two differ in
                      // whether the pixels or the colour table take the change.
                      const char* texts[4] = {"0", "255", "50", "100"};
                      for (int i = 0; i < 4; ++i) Type(s.box(i), texts[i]);
                      s.remapPixelsButton()->setChecked(true);
                  });
              }),
         0,
         "&Undo Histogram Stretch"},
        {"stretch, colour table",
         {},
         false,
         menu(cmd::HistogramStretch,
              [this] {
                  script.Then({"OK"}, [](QDialog& d) {
                      auto& s = dynamic_cast<StretchDialog&>(d);
                      const char* texts[4] = {"0", "255", "50", "100"};
                      for (int i = 0; i < 4; ++i) Type(s.box(i), texts[i]);
                      // Undo has to restore the palette here, and the state comparison checks it
                      // separately from the pixels.
                      s.remapLutButton()->setChecked(true);
                  });
              }),
         0,
         "&Undo Histogram Stretch"},
        {"Set LUTs",
         {},
         false,
         menu(cmd::SetLuts,
              [this] {
                  script.Then({"OK"}, [](QDialog& d) {
                      Type(dynamic_cast<LutDialog&>(d).edit(157), "16");
                  });
              }),
         0,
         "&Undo Set LUTs"},
        {"save with the overlays merged into the image", planes, false,
         menu(cmd::SaveImageAs,
              [this] {
                  // Two answers are needed: the name for the scripted file chooser, and the
                  // options dialog that the script fills in. This row also sets the saves flag,
                  // because the file then holds the merged pixels and the unmerged image no longer
                  // matches it.
                  dialogs.saveNames.push_back(dir / "merged.bmp");
                  script.Then({"OK"}, [](QDialog& d) {
                      auto* merge = d.findChild<QRadioButton*>("120");
                      ASSERT_NE(merge, nullptr);
                      // Clicked near the left edge, on the round mark itself, for the same reason
                      // as the check box above.
                      QTest::mouseClick(merge, Qt::LeftButton, {}, QPoint(8, merge->height() / 2));
                      ASSERT_TRUE(merge->isChecked());
                  });
              }),
         0, "&Undo Save Image As", false, 0, true},
        {"colour to mono",
         [](ImageRecord& r) {
             Palette p = r.palette;
             // Gives each entry unequal parts, for example (100, 155, 50) for entry 100, so the
             // image counts as coloured and the conversion has work to do.
             for (int v = 0; v < 256; ++v) p[v] = Rgb{uint8_t(v), uint8_t(255 - v), uint8_t(v / 2)};
             Dib image = r.image;
             image.setPalette(p);
             r.SetImage(std::move(image));
         },
         false, menu(cmd::ColorToMono), 0, "&Undo Color to Mono Image", true},
        {"crop",
         {},
         false,
         menu(cmd::CropImage,
              [this] {
                  script.Then({"OK"}, [](QDialog& d) {
                      auto& c = dynamic_cast<CropDialog&>(d);
                      // Both edges are included, so this keeps 16 - 2 + 1 = 15 columns and 12 - 1
                      // + 1 = 12 rows.
                      const char* texts[4] = {"2", "1", "16", "12"};
                      for (int i = 0; i < 4; ++i) Type(c.box(i), texts[i]);
                  });
              }),
         0,
         "&Undo Crop Image"},
        {"delete a selection", planes, false,
         [this](std::vector<ImageWindow*>& w) {
             QWidget* vp = w[0]->view()->viewport();
             // The drag from (3, 3) to (12, 9) takes in most of the ring and part of the bar, so
             // the deletion has marks to remove.
             QTest::mousePress(vp, Qt::LeftButton, {}, At(w[0], {3, 3}));
             QTest::mouseMove(vp, At(w[0], {12, 9}));
             QTest::mouseRelease(vp, Qt::LeftButton, {}, At(w[0], {12, 9}));
             QApplication::processEvents();
             Trigger(cmd::Delete);
         },
         0, "&Undo Delete", false, cmd::SelectionMode},
        {"cut a selection", planes, false,
         [this](std::vector<ImageWindow*>& w) {
             QWidget* vp = w[0]->view()->viewport();
             // This selection cuts through the ring and along the bar, so parts of both stay
             // outside it and must survive.
             QTest::mousePress(vp, Qt::LeftButton, {}, At(w[0], {5, 6}));
             QTest::mouseMove(vp, At(w[0], {20, 12}));
             QTest::mouseRelease(vp, Qt::LeftButton, {}, At(w[0], {20, 12}));
             QApplication::processEvents();
             Trigger(cmd::Cut);
         },
         0, "&Undo Cut", false, cmd::SelectionMode},
        {"restore the image from its file",
         [](ImageRecord& r) {
             // Changes the pixels behind the commands' back. The file still holds the old row, so
             // restoring makes a real difference, and undoing that has to bring the zeros back.
             for (int x = 0; x < r.width; ++x) r.image.row(3)[x] = 0;
             r.modified = 1;
         },
         false, menu(cmd::RestoreImage), 0, "&Undo Restore Image", true},
        {"splice onto the other image",
         {},
         true,
         [this, listed](std::vector<ImageWindow*>& w) {
             // The second window is laid on the first, and the result is expected in the first,
             // the one this row gives as changed.
             ImageWindow *top = w[1], *bottom = w[0];
             script.Then({"OK"}, [top, bottom, listed](QDialog& d) {
                 auto& s = dynamic_cast<SpliceDialog&>(d);
                 listed(s.topList(), top);
                 listed(s.bottomList(), bottom);
             });
             Trigger(cmd::ImageSplice);
             auto task = ActiveSplice(*frame);
             ASSERT_NE(task, nullptr);
             // One point is entered for each image, first (3, 2) and then (1, 1). The dialog is
             // asked for again in each round, as setting the first point may bring up another one.
             // The script's timer leaves these dialogs to this loop.
             for (auto [x, y] : {std::pair{"3", "2"}, std::pair{"1", "1"}}) {
                 SplicePointDialog* box = task->pointDialog();
                 ASSERT_NE(box, nullptr);
                 Type(box->xBox(), x);
                 Type(box->yBox(), y);
                 QTest::mouseClick(box->findChild<QPushButton*>("set"), Qt::LeftButton);
                 QApplication::processEvents();
             }
             // The second point completes the work, so no splice may be running any more.
             ASSERT_EQ(ActiveSplice(*frame), nullptr);
         },
         0,
         "&Undo Image Splice"},
        {"spatial calibration",
         {},
         false,
         menu(cmd::SpatialCalibration,
              [this] {
                  script.Then({"OK"}, [](QDialog& d) {
                      auto& s = dynamic_cast<SpatialCalibrationDialog&>(d);
                      s.SetMode(kCalThreePoints);
                      const char* pixel[6] = {"0", "0", "20", "0", "20", "20"};
                      // Matches three pixel positions with three calibrated ones: 20 pixels
                      // correspond to 5 units along both axes, a scale of 0.25 per pixel.
                      const char* cal[6] = {"0", "0", "5", "0", "5", "5"};
                      for (int i = 0; i < 3; ++i) {
                          Type(s.pixelX[i], pixel[2 * i]);
                          Type(s.pixelY[i], pixel[2 * i + 1]);
                          Type(s.calX[i], cal[2 * i]);
                          Type(s.calY[i], cal[2 * i + 1]);
                      }
                      Type(s.lengthUnit, "mm");
                      Type(s.areaUnit, "mm2");
                  });
              }),
         0,
         "&Undo Spatial Calibration"},
        {"spatial calibration, the point picked on the image",
         {},
         false,
         [this](std::vector<ImageWindow*>& w) {
             // The dialog is met twice. The first time the fields are filled in and "Image" takes
             // it off the screen, so that a point can be picked with the mouse; after the pick it
             // is back, and the second step accepts it.
             script.Then({"Image"}, [](QDialog& d) {
                 auto& s = dynamic_cast<SpatialCalibrationDialog&>(d);
                 s.SetMode(kCalOnePoint);
                 Type(s.newX, "100");
                 Type(s.newY, "50");
             });
             script.Then({"OK"});
             Trigger(cmd::SpatialCalibration);
             // Comes after Trigger has returned, when the dialog is out of the way and the image
             // can receive the click.
             QTest::mouseClick(w[0]->view()->viewport(), Qt::LeftButton, {}, At(w[0], {10, 10}));
             QApplication::processEvents();
         },
         0,
         "&Undo Spatial Calibration"},
        {"intensity calibration, the levels picked on the image",
         {},
         false,
         [this](std::vector<ImageWindow*>& w) {
             script.Then({"Image"}, [](QDialog& d) {
                 auto& c = dynamic_cast<IntensityCalibrationDialog&>(d);
                 c.SetKind(129);
                 Type(c.value1, "0.5");
                 Type(c.value2, "1.9");
             });
             script.Then({"OK"});
             Trigger(cmd::IntensityCalibration);
             // Two picks for two levels. By the formula in Rough the pixels hold 63 + 26 = 89 and
             // (6300 + 260) mod 256 = 160, so the levels differ.
             for (IntPoint p : {IntPoint{3, 2}, IntPoint{30, 20}}) {
                 QTest::mouseClick(w[0]->view()->viewport(), Qt::LeftButton, {}, At(w[0], p));
                 QApplication::processEvents();
             }
         },
         0,
         "&Undo Intensitometric Calibration"},
        {"intensity calibration",
         {},
         false,
         menu(cmd::IntensityCalibration,
              [this] {
                  script.Then({"OK"}, [](QDialog& d) {
                      auto& c = dynamic_cast<IntensityCalibrationDialog&>(d);
                      Type(c.level2, "200");
                      Type(c.value1, "0.5");
                      Type(c.value2, "1.9");
                      Type(c.unit, "OD");
                  });
              }),
         0,
         "&Undo Intensitometric Calibration"},
    };

    // One case's fatal failure ends that case only.
    auto run = [&](const Case& c) {
        // An earlier case may have stopped halfway at a fatal failure, so the mode and the windows
        // are reset here rather than at the end of a case.
        if (frame->mode() != kSelectionMode) frame->SetMode(kSelectionMode);
        for (ImageWindow* old : frame->imageWindows()) old->CloseWithoutAsking();
        QApplication::processEvents();
        std::vector<ImageWindow*> w{OpenImage("a.bmp", Rough(40, 36))};
        ASSERT_NE(w[0], nullptr);
        if (c.prepare) c.prepare(w[0]->record());
        // The preparation wrote to the record directly, so the view has to be told before it is
        // drawn or clicked on.
        w[0]->view()->OverlaysChanged();
        if (c.two) {
            // Of another size than the first image, so a mix-up of the two would show in the
            // compared states.
            w.push_back(OpenImage("b.bmp", GreyRamp(24, 20)));
            ASSERT_NE(w[1], nullptr);
        }
        // Chosen before the snapshot, so whatever entering a mode marks on the image isn't taken
        // for part of the work.
        if (c.modeCommand) Trigger(c.modeCommand);
        std::vector<State> before;
        for (ImageWindow* x : w) before.push_back(StateOf(x->record()));

        // A fresh image has nothing to undo or redo, and the items say so.
        EXPECT_FALSE(frame->action(cmd::Undo)->isEnabled());
        EXPECT_EQ(frame->action(cmd::Undo)->text(), "&Undo\tAlt+Backspace");
        EXPECT_FALSE(frame->action(cmd::Redo)->isEnabled());
        EXPECT_EQ(frame->action(cmd::Redo)->text(), "R&edo\tAlt+Shift+Backspace");

        c.act(w);
        // Fails if a scripted dialog never came up, instead of letting its step answer a dialog of
        // the next case.
        ASSERT_TRUE(WaitUntil([&] { return script.steps.empty(); })) << "dialogs never shown";
        if (c.replacesWindow) {
            QApplication::processEvents();
            ASSERT_EQ(frame->imageWindows().size(), 1);
            // The old window has been replaced, so its pointer is stale; the snapshots and menu
            // checks below need the new one.
            w[0] = frame->imageWindows().front();
        }
        // The mode is left before the second snapshot, so undo and redo are compared with a state
        // taken in the same mode they run in.
        if (frame->mode() != kSelectionMode) frame->SetMode(kSelectionMode);
        QApplication::processEvents();
        std::vector<State> after;
        for (ImageWindow* x : w) after.push_back(StateOf(x->record()));
        ImageWindow* changed = w[static_cast<size_t>(c.changed)];
        const size_t i = static_cast<size_t>(c.changed);
        // A case whose work did nothing would pass all the comparisons below, so it must fail
        // here.
        ASSERT_FALSE(after[i] == before[i]) << "the work changed nothing";
        for (size_t k = 0; k < w.size(); ++k) {
            if (k != i) {
                EXPECT_TRUE(after[k] == before[k]) << "another image changed";
            }
        }

        // The Edit items act for the active window, and in the two-image cases that may be the
        // other one.
        frame->mdiArea()->setActiveSubWindow(changed);
        QApplication::processEvents();
        QAction* undo = frame->action(cmd::Undo);
        QAction* redo = frame->action(cmd::Redo);
        ASSERT_TRUE(undo->isEnabled());
        EXPECT_TRUE(undo->text().startsWith(QString::fromUtf8(c.undoText)))
            << undo->text().toStdString();
        Trigger(cmd::Undo);
        const State undone = StateOf(changed->record());
        State wanted = before[i];
        // The file now holds the result of the work, so the image brought back by undo differs
        // from it and must count as modified, whatever the flag was before.
        if (c.saves) wanted.modified = 1;
        EXPECT_TRUE(undone == wanted) << "undo left:" << Differences(undone, wanted);
        EXPECT_FALSE(undo->isEnabled()) << "one change, one step";
        // Checks the picture the view draws, not just the record; a crop undone in the record
        // alone would still show at 15 × 12.
        const QImage shown = changed->view()->displayImage();
        EXPECT_EQ(shown.width(), before[i].width);
        EXPECT_EQ(shown.height(), before[i].height);
        ASSERT_TRUE(redo->isEnabled());
        Trigger(cmd::Redo);
        const State redone = StateOf(changed->record());
        EXPECT_TRUE(redone == after[i]) << "redo left:" << Differences(redone, after[i]);
        EXPECT_EQ(changed->view()->displayImage().width(), after[i].width);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c);
    }
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

using UndoKeysWm = UndoTableTest;

// The keys as a person presses them, to the window that has the focus: F6 chooses annotation,
// F7 and Ctrl+K open their dialogs, a drag makes a stroke, Alt+Backspace takes each
// back, Alt+Shift+Backspace puts it back, and Edit › History (Alt+E, H, 2) goes back two
// at once.
TEST_F(UndoKeysWm, AltBackspaceTakesBackAThresholdACropAndAStroke) {
    ORVEL_NEEDS_WM();
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "needs xdotool";
    ImageWindow* w = OpenImage("k.bmp", Rough(60, 50));
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    // Sends a key to the widget that has the focus, or to the frame if none has. An assertion that
    // fails in here ends the lambda, not the test.
    auto press = [this](Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        // A closed dialog hands activation back through the window manager, a moment later.
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        QWidget* target = QApplication::focusWidget();
        if (!target) target = frame.get();
        QTest::keyClick(target, key, mods);
        QApplication::processEvents();
    };
    // The mode first: choosing it marks its target plane, which is no change to undo.
    press(Qt::Key_F6);
    ASSERT_EQ(frame->mode(), kAnnotationMode);
    const State start = StateOf(w->record());

    script.Then({"OK"}, [](QDialog& d) {
        auto& t = dynamic_cast<ThresholdDialog&>(d);
        t.AddThreshold();
        Type(t.lowerEdit(), "10");
        Type(t.upperEdit(), "90");
    });
    press(Qt::Key_F7);
    // The key press may return before the dialog has been dealt with, so the state is read after
    // the script has taken its step.
    ASSERT_TRUE(WaitUntil([&] { return script.steps.empty(); }));
    const State thresholded = StateOf(w->record());
    ASSERT_FALSE(thresholded == start);

    script.Then({"OK"}, [](QDialog& d) {
        auto& c = dynamic_cast<CropDialog&>(d);
        const char* texts[4] = {"5", "5", "44", "40"};
        for (int i = 0; i < 4; ++i) Type(c.box(i), texts[i]);
    });
    press(Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(WaitUntil([&] { return script.steps.empty(); }));
    QApplication::processEvents();
    // Columns 5 to 44 are kept: 44 - 5 + 1 = 40.
    ASSERT_EQ(w->record().width, 40);
    const State cropped = StateOf(w->record());

    // The stroke with the window system's own pointer: press, drag, release, and the right
    // button that ends it.
    QWidget* vp = w->view()->viewport();
    // The external pointer tool works in screen coordinates, so the viewport position has to be
    // mapped to the desktop as well.
    auto screen = [&](IntPoint p) {
        const QPoint g = vp->mapToGlobal(At(w, p));
        return QStringList{QString::number(g.x()), QString::number(g.y())};
    };
    // Waits for the tool to exit and expects its exit code to be 0. The drag stops at x 18 on the
    // way to 30, so the window sees movement while the button is down. The events themselves reach
    // this program through the window system and are handled in the wait below.
    ASSERT_EQ(QProcess::execute("xdotool", QStringList{"mousemove"} + screen({5, 20}) +
                                               QStringList{"mousedown", "1", "mousemove"} +
                                               screen({18, 20}) + QStringList{"mousemove"} +
                                               screen({30, 20}) +
                                               QStringList{"mouseup", "1", "click", "3"}),
              0);
    const AnnotationMode* annotation = AnnotationMode::Of(*frame);
    ASSERT_NE(annotation, nullptr);
    // Both conditions are needed: the pixels may change while the drag is still going on, and
    // before the events arrive no stroke is in progress either.
    EXPECT_TRUE(WaitUntil(
        [&] { return !(StateOf(w->record()) == cropped) && !annotation->strokeInProgress(); }));
    const State stroked = StateOf(w->record());
    ASSERT_FALSE(stroked == cropped);
    EXPECT_TRUE(frame->action(cmd::Undo)->text().startsWith("&Undo Annotation stroke"));

    // Steps come back newest first: stroke, crop, threshold. Each state is compared with the
    // snapshot taken just before that piece of work.
    press(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_TRUE(StateOf(w->record()) == cropped)
        << "after undoing the stroke:" << Differences(StateOf(w->record()), cropped) << " "
        << frame->action(cmd::Undo)->text().toStdString();
    press(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_TRUE(StateOf(w->record()) == thresholded) << "after undoing the crop";
    EXPECT_EQ(w->view()->displayImage().width(), 60);
    press(Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_TRUE(StateOf(w->record()) == start) << "after undoing the threshold";
    EXPECT_FALSE(frame->action(cmd::Undo)->isEnabled());
    // Redo runs the other way, oldest first, so the snapshots are listed in the order in which
    // they were taken.
    for (const State* s : {&thresholded, &cropped, &stroked}) {
        press(Qt::Key_Backspace, Qt::AltModifier | Qt::ShiftModifier);
        EXPECT_TRUE(StateOf(w->record()) == *s) << "redo " << (s - &thresholded);
    }
    EXPECT_FALSE(frame->action(cmd::Redo)->isEnabled());

    // Edit › History › "Undo 2 Crop Image" through the menus' own keys.
    frame->SetMode(kSelectionMode);
    // The menu keys go to the active window, so the frame is made active again before Alt+E.
    frame->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    press(Qt::Key_E, Qt::AltModifier);
    QMenu* edit = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(edit, nullptr) << "Alt+E opened no menu";
    EXPECT_EQ(edit->title(), "&Edit");
    // Sent to the menu itself, because an open popup takes the keyboard input.
    QTest::keyClick(edit, Qt::Key_H);
    QApplication::processEvents();
    QMenu* history = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(history, nullptr) << "H opened no submenu";
    // Had the key opened no submenu, the Edit menu would still be the active popup and the texts
    // below would be read from the wrong menu.
    ASSERT_NE(history, edit);
    QStringList texts;
    for (QAction* a : history->actions())
        if (a->isVisible()) texts << a->text();
    EXPECT_EQ(texts, QStringList({"Undo &1 Annotation stroke", "Undo &2 Crop Image",
                                  "Undo &3 Threshold Overlay 1"}));
    // Picks the second entry, which takes back the stroke and the crop together and leaves the
    // threshold in place.
    QTest::keyClick(history, Qt::Key_2);
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_TRUE(StateOf(w->record()) == thresholded) << "History › 2 undoes two steps";
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

using MenuKeysTest = UndoTableTest;

// No two items of one menu, or two menus of the bar, share a key. The texts are read from the
// real menus after each has been about to show (some items rename themselves then) and with a
// full History, whose item texts are made at run time.
TEST_F(MenuKeysTest, NoTwoItemsOfAMenuShareAKey) {
    ImageWindow* w = OpenImage("m.bmp", Rough(20, 10));
    ASSERT_NE(w, nullptr);
    UndoHistory& history = UndoHistoryOf(*frame, *w);
    // Records 25 steps, more than the 20 slots of the History menu, so each slot has a text to
    // check.
    for (int k = 0; k < 25; ++k) {
        // Taken before the pixel changes; Record is given this earlier state together with the
        // record as it is afterwards.
        const UndoSnapshot before = CaptureUndoSnapshot(w->record());
        // Inverting the pixel makes each step differ from the one before it, so there is a real
        // change to record each time.
        w->record().image.row(0)[0] ^= 0xff;
        ASSERT_EQ(history.Record("step " + std::to_string(k), before, w->record()),
                  UndoRecordResult::Recorded);
    }
    // The steps went straight into the history without a command, so the menu items have to be
    // brought up to date by hand.
    RefreshUndoItems(*frame);
    std::vector<std::string> faults;
    int menus = 0;
    // Finds the key of an item: the shortcut after the tab is cut off, doubled ampersands, which
    // stand for a literal one, are dropped, and the character after the remaining mark is lowered.
    // "R&edo\tAlt+Shift+Backspace" gives 'e'; an item without a mark gives a null character.
    auto key = [](QString text) {
        text = text.section('\t', 0, 0).replace("&&", "");
        const int at = text.indexOf('&');
        return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
    };
    // Held in a std::function so that the lambda can call itself for submenus; a lambda kept in an
    // auto variable can't name itself in its own body.
    std::function<void(const QString&, const QList<QAction*>&)> walk =
        [&](const QString& where, const QList<QAction*>& actions) {
            // Made anew for each menu, since the same key may serve in two different menus.
            std::map<QChar, QString> seen;
            ++menus;
            for (QAction* a : actions) {
                // Hidden items can't be reached by key, so they are left out, for instance history
                // slots without a step.
                if (a->isSeparator() || !a->isVisible()) continue;
                if (const QChar k = key(a->text()); !k.isNull()) {
                    if (seen.count(k))
                        faults.push_back((where + ": '" + a->text() + "' and '" + seen[k] +
                                          "' share the key " + k)
                                             .toStdString());
                    seen[k] = a->text();
                }
                if (QMenu* sub = a->menu()) {
                    // Sent by hand because the menu isn't really opened. It has to come before the
                    // actions are read, as some items change their text on this signal.
                    emit sub->aboutToShow();
                    walk(where + " › " + a->text(), sub->actions());
                    emit sub->aboutToHide();
                }
            }
        };
    walk("menu bar", frame->menuBar()->actions());
    EXPECT_GE(menus, 11);  // the bar, its eight menus and at least two submenus
    // Reported after the whole walk, so one run lists all the clashes instead of stopping at the
    // first.
    for (const std::string& f : faults) ADD_FAILURE() << f;
    // The History lists its 20 slots, the first ten with a key each.
    QAction* tenth = frame->action(cmd::HistoryFirst + 9);
    ASSERT_NE(tenth, nullptr);
    // The newest step, 24, is in the first slot, so the tenth holds 24 - 9 = 15. Its key is the 0
    // of the 10.
    EXPECT_EQ(tenth->text(), "Undo 1&0 step 15");
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

using UndoBudgetTest = UndoTableTest;

// UndoMemoryMB bounds each image's history: filter runs on noise (which does not compress)
// push the oldest steps out, the newest stay and still undo.
TEST_F(UndoBudgetTest, TheSettingBoundsTheHistoryAndTheOldestStepsGoFirst) {
    // Set before the image is opened, so its history works with this limit from the first step; 3
    // MB is 3 × 1048576 = 3145728 bytes.
    frame->settings().undoMemoryMB = 3;
    Dib noise = DibCreate(1024, 1024, 8);
    // A fixed seed gives the same noise in each run, so the number of steps that fit doesn't vary
    // by chance.
    uint32_t seed = 12345;
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 1024; ++x) {
            seed = seed * 1664525u + 1013904223u;
            // Takes the top 8 bits, because the low bits of this kind of generator repeat after
            // short cycles and could be compressed. The multiplication wraps modulo 2^32, which is
            // well defined for an unsigned type.
            noise.row(y)[x] = static_cast<uint8_t>(seed >> 24);
        }
    ImageWindow* w = OpenImage("noise.bmp", noise);
    ASSERT_NE(w, nullptr);
    const UndoHistory& history = UndoHistoryOf(*frame, *w);
    EXPECT_EQ(history.budget(), size_t(3) << 20);
    const char* filters[] = {"Median", "Median", "Median", "Median", "Median", "Median"};
    // Entry 0 is the untouched image and entry k the state after k filter runs, seven entries at
    // the end.
    std::vector<State> states{StateOf(w->record())};
    for (const char* f : filters) {
        script.Then({"Apply", "Close"}, [f](QDialog& d) {
            auto& g = dynamic_cast<GrayFiltersDialog&>(d);
            g.filterList()->setCurrentIndex(g.filterList()->findText(f, Qt::MatchStartsWith));
        });
        Trigger(cmd::GrayFilters);
        ASSERT_TRUE(WaitUntil([&] { return script.steps.empty(); }));
        // Copied outside the history, so the states are still there for comparison after their
        // steps have been pushed out.
        states.push_back(StateOf(w->record()));
        EXPECT_LE(history.bytes(), history.budget());
    }
    const size_t kept = history.size();
    EXPECT_GE(kept, 1u);
    EXPECT_LT(kept, 6u) << "a 1 MB step of noise each: not all of them fit in 3 MB";
    // Undoes exactly as many steps as were kept, after which the Undo item must be disabled
    // although the image isn't back at its first state.
    for (size_t k = 0; k < kept; ++k) Trigger(cmd::Undo);
    EXPECT_FALSE(frame->action(cmd::Undo)->isEnabled());
    // With 2 steps kept, for example, the index is 7 - 1 - 2 = 4: the state after the fourth
    // filter, from which the two kept ones started.
    EXPECT_TRUE(StateOf(w->record()) == states[states.size() - 1 - kept])
        << "the kept steps lead back to the state before the oldest of them";
}

}  // namespace
}  // namespace orvel::test
