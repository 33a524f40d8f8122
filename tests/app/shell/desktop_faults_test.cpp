// The desktop as people meet it: real message boxes and dialogs answered by clicking, the real
// progress box, and (in the *Wm suites) a real window manager moving activation and focus.

#include <gtest/gtest.h>
#include <fstream>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QProcess>
#include <QStandardPaths>
#include <map>
#include <set>

#include "app/overlays/threshold_dialog.h"
#include "app/process/clearfield_dialog.h"
#include "app/process/image_math_dialog.h"
#include "app/process/splice_dialog.h"
#include "app/shell/help_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_files.h"
#include "app/shell/image_window.h"
#include "app/shell/shell_services.h"
#include "app/shell/tool_panes.h"
#include "app/shell/worksheet_link.h"
#include "app/worksheet/preference_dialogs.h"
#include "app/worksheet/worksheet_controller.h"
#include "app/worksheet/worksheet_dialogs.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/settings.h"
#include "core/overlay/plane_operations.h"
#include "desktop_test.h"

namespace orvel::test {
namespace {

using ActiveWindowWm = DesktopTest;

// With two images open, closing a dialog or a message box must leave the image that was
// active active, so the next command acts on it.
TEST_F(ActiveWindowWm, ClosingADialogOrAMessageKeepsTheActiveImage) {
    ORVEL_NEEDS_WM();
    ImageWindow* first = OpenRamp("first.bmp");
    ImageWindow* second = OpenRamp("second.bmp", 40, 30);
    ASSERT_TRUE(first && second);
    ASSERT_EQ(Active(), second);
    for (ImageWindow* chosen : {second, first}) {
        frame->mdiArea()->setActiveSubWindow(chosen);
        ASSERT_EQ(Active(), chosen);
        {
            ModalClicker clicker({"OK"});
            frame->Command(cmd::ImageInformation);
            ASSERT_EQ(clicker.seen.size(), 1u);
        }
        QTest::qWait(100);  // the window manager hands activation back
        EXPECT_EQ(Active(), chosen) << "after Image Information";
        if (chosen == first) SaveScreenShot("i11_active_after_dialog");
        {
            ModalClicker clicker({"OK"});
            MessageBoxById(prompter, msg::OperationRequiresImage, kButtonOk | kIconInformation);
            ASSERT_EQ(clicker.seen.size(), 1u);
        }
        QTest::qWait(100);
        EXPECT_EQ(Active(), chosen) << "after a message";
        EXPECT_EQ(frame->currentImageWindow(), chosen);
    }
}

// The same with the keys a person uses: Alt+M and Escape leave the menu bar holding the
// keyboard, and F3 then opens a dialog. The menu bar is disabled while the dialog runs and
// hands its focus on; the image that was active must stay active during the dialog and after.
TEST_F(ActiveWindowWm, ADialogOpenedWhileTheMenuBarHasTheKeysKeepsTheActiveImage) {
    ORVEL_NEEDS_WM();
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "needs xdotool";
    ImageWindow* first = OpenRamp("first.bmp");
    ImageWindow* second = OpenRamp("second.bmp", 40, 30);
    ASSERT_TRUE(first && second);
    for (ImageWindow* chosen : {second, first}) {
        frame->mdiArea()->setActiveSubWindow(chosen);
        ASSERT_TRUE(QTest::qWaitForWindowActive(frame.get()));
        ASSERT_EQ(Active(), chosen);
        for (const char* key : {"alt+m", "Escape"}) {
            QProcess::execute("xdotool", {"key", key});
            QTest::qWait(150);
        }
        ModalClicker clicker({"Cancel"});
        clicker.answerAfterMs = 200;
        ImageWindow* during = nullptr;
        clicker.onDialog = [&](QDialog&) { during = Active(); };
        QProcess::execute("xdotool", {"key", "F3"});
        ASSERT_TRUE(WaitUntil([&] { return !clicker.seen.empty(); }));
        EXPECT_EQ(clicker.seen[0].title, "Automatic Measurement");
        EXPECT_EQ(during, chosen) << "while the dialog is open";
        QTest::qWait(150);
        EXPECT_EQ(Active(), chosen) << "after the dialog";
    }
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

/// Clicks `button` with the window system's own pointer, as a person would; such a click
/// reaches the program only through its event loop.
void RealClick(QWidget* button) {
    const QPoint c = button->mapToGlobal(button->rect().center());
    QProcess::execute("xdotool",
                      {"mousemove", QString::number(c.x()), QString::number(c.y()), "click", "1"});
}

using ProgressBoxWm = DesktopTest;

// A click on Cancel while the work runs is seen on the next steps, well within 100 ms of work.
TEST_F(ProgressBoxWm, CancelIsSeenWhileTheWorkRuns) {
    ORVEL_NEEDS_WM();
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "needs xdotool";
    QtProgress progress("Filtering", frame.get());
    QElapsedTimer work;
    work.start();
    bool clicked = false, cancelled = false;
    int stepsAfterClick = 0;
    for (int64_t i = 0; work.elapsed() < 10000 && !cancelled; ++i) {
        QElapsedTimer slice;
        slice.start();
        while (slice.nsecsElapsed() < 1'000'000) {
        }  // a millisecond of work per step
        cancelled = progress.Step(i % 1000, 1000);
        if (clicked) ++stepsAfterClick;
        if (!clicked && progress.box() && progress.box()->isVisible()) {
            auto* cancel = progress.box()->findChild<QPushButton*>();
            ASSERT_NE(cancel, nullptr);
            QTest::qWait(50);  // mapped and placed by the window manager
            RealClick(cancel);
            clicked = true;
        }
    }
    ASSERT_TRUE(clicked) << "the box never showed";
    EXPECT_TRUE(cancelled);
    EXPECT_LT(stepsAfterClick, 100);
}

using QuestionsWm = DesktopTest;

// A question asked while an operation's box is up is never covered by it, and its Yes is Yes.
TEST_F(QuestionsWm, AQuestionDuringTheWorkHasNoProgressBoxOverIt) {
    ORVEL_NEEDS_WM();
    QtProgress progress("Thresholding", frame.get());
    ASSERT_EQ(progress.box(), nullptr);  // nothing before the work starts
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < QtProgress::kShowAfterMs + 100) progress.Step(t.elapsed(), 100000);
    ASSERT_TRUE(progress.box()->isVisible());
    ModalClicker clicker({"Yes"});
    EXPECT_EQ(
        MessageBoxById(prompter, msg::ThresholdOverlayInUse, kButtonsYesNo | kIconQuestion, 1),
        kAnswerYes);
    ASSERT_EQ(clicker.seen.size(), 1u);
    EXPECT_FALSE(clicker.seen[0].progressVisible);
    EXPECT_FALSE(progress.Step(1, 2));  // the work goes on and its box comes back
    EXPECT_TRUE(progress.box()->isVisible());
}

// The overwrite question of thresholding comes before the work: clicking Yes builds the
// overlay, with no box over the question and no "Operation canceled".
TEST_F(QuestionsWm, ThresholdOverwriteQuestionIsAnsweredByClickingYes) {
    ORVEL_NEEDS_WM();
    settings.noviceWarnings = false;
    frame->settings().noviceWarnings = false;
    ImageWindow* w = OpenRamp("t.bmp", 1200, 1000);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(OverlayDrawLine(w->record(), 0, 0, 0, 5, 0).ok());  // overlay 1 in other use
    ModalClicker clicker({"OK", "Yes"});
    clicker.answerAfterMs = QtProgress::kShowAfterMs + 200;
    clicker.onDialog = [](QDialog& d) {
        if (auto* t = dynamic_cast<ThresholdDialog*>(&d)) t->AddThreshold();
        if (qobject_cast<QMessageBox*>(&d)) SaveScreenShot("i11_question_no_progress");
    };
    frame->Command(cmd::Threshold);
    ASSERT_EQ(clicker.seen.size(), 2u);
    EXPECT_NE(clicker.seen[1].text.find("overwrite"), std::string::npos);
    EXPECT_FALSE(clicker.seen[1].progressVisible);
    EXPECT_TRUE(w->record().planes[0].bitmap.plane().get(0, 0));  // level 0 is in (0, 19)
    EXPECT_FALSE(w->record().planes[0].bitmap.plane().get(100, 0));
    ASSERT_FALSE(dialogs.progressTitles.empty());
    EXPECT_EQ(dialogs.progressTitles.back(), "Thresholding");  // its own title, not the program's
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

using OverviewTest = DesktopTest;

// At 1/8 and 1/16 a height (or width) times the zoom that is not whole used to paint nothing
// but black.
TEST_F(OverviewTest, ImagesWithFractionalZoomedSizesPaintAtOneEighthAndOneSixteenth) {
    struct Case {
        int w, h;
        double zoom;
    };
    for (const Case c :
         {Case{2592, 1944, 0.0625}, Case{600, 1005, 0.125}, Case{1005, 600, 0.0625}}) {
        Dib d = DibCreate(c.w, c.h, 8);
        for (int y = 0; y < c.h; ++y) std::fill_n(d.row(y), c.w, uint8_t{200});
        ImageWindow* w = OpenImage("big.bmp", d);
        ASSERT_NE(w, nullptr);
        w->view()->SetZoom(c.zoom, {c.w / 2, c.h / 2});
        w->SetImageWindowTitle();
        w->resize(400, 300);  // larger than the zoomed image, whose last row is a fraction
        QApplication::processEvents();
        if (c.w == 2592) SaveScreenShot("i11_overview_sixteenth");
        const QImage shown = w->view()->viewport()->grab().toImage();
        const int zw = static_cast<int>(c.w * c.zoom), zh = static_cast<int>(c.h * c.zoom);
        for (const QPoint p : {QPoint(0, 0), QPoint(zw / 2, zh / 2), QPoint(zw - 1, zh - 1)})
            EXPECT_EQ(QColor(shown.pixel(p)).red(), 200) << c.w << "x" << c.h << " at " << c.zoom;
        w->CloseWithoutAsking();
    }
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

using KeyboardWm = DesktopTest;

// Ctrl+F6 and Ctrl+Tab go round the children, with Shift backwards; Ctrl+F4 closes the
// active one.
TEST_F(KeyboardWm, ChildWindowKeysCycleAndClose) {
    ORVEL_NEEDS_WM();
    ImageWindow* a = OpenRamp("a.bmp");
    ImageWindow* b = OpenRamp("b.bmp");
    ImageWindow* c = OpenRamp("c.bmp");
    ASSERT_TRUE(a && b && c);
    ASSERT_EQ(Active(), c);
    auto press = [&](Qt::Key key, Qt::KeyboardModifiers mods) {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : frame.get();
        QTest::keyClick(target, key, mods);
        QApplication::processEvents();
        return Active();
    };
    const QList<QMdiSubWindow*> order = frame->mdiArea()->subWindowList();
    const int start = static_cast<int>(order.indexOf(c));
    EXPECT_EQ(press(Qt::Key_F6, Qt::ControlModifier), order[(start + 1) % 3]);
    EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), order[(start + 2) % 3]);
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier),
              order[(start + 1) % 3]);
    EXPECT_EQ(press(Qt::Key_F6, Qt::ControlModifier | Qt::ShiftModifier), order[start]);
    ImageWindow* closing = Active();
    press(Qt::Key_F4, Qt::ControlModifier);
    QTest::qWait(50);
    EXPECT_EQ(frame->imageWindows().size(), 2);
    EXPECT_FALSE(frame->imageWindows().contains(closing));
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

using DialogKeys = DesktopTest;

// Enter applies the chosen filter, before the first Apply and after it, and never closes.
TEST_F(DialogKeys, EnterInGrayFiltersAlwaysApplies) {
    Dib noise = DibCreate(64, 48, 8);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            noise.row(y)[x] = static_cast<uint8_t>((x * 37 + y * 91) % 251);
    ImageWindow* w = OpenImage("g.bmp", noise);
    ASSERT_NE(w, nullptr);
    std::vector<Dib> seen;
    bool stillOpen = false;
    QTimer::singleShot(100, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        for (int i = 0; i < 2; ++i) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d,
                            Qt::Key_Return);
            QApplication::processEvents();
            seen.push_back(w->record().image);
        }
        stillOpen = d->isVisible();
        d->reject();
    });
    const Dib before = w->record().image;
    frame->Command(cmd::GrayFilters);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(seen[0] == before) << "the first Enter applied nothing";
    EXPECT_FALSE(seen[1] == seen[0]) << "the second Enter applied nothing";
}

// Enter closes the histogram, wherever the first focus is; Store is never the default.
TEST_F(DialogKeys, EnterClosesTheHistogram) {
    ImageWindow* w = OpenRamp("h.bmp", 64, 48);
    ASSERT_NE(w, nullptr);
    QString focused;
    bool closedByEnter = false;
    QTimer::singleShot(100, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        if (auto* b = qobject_cast<QAbstractButton*>(QApplication::focusWidget()))
            focused = b->text();
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : d,
                        Qt::Key_Return);
        QApplication::processEvents();
        closedByEnter = !d->isVisible();
        if (!closedByEnter) d->reject();
    });
    frame->Command(cmd::Histogram);
    EXPECT_NE(focused, "&Store");
    EXPECT_TRUE(closedByEnter);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

using ImageListsTest = DesktopTest;

// The image lists of Image Math, Clearfield and Splice run topmost first, so the active image
// is the first and is chosen where the first is chosen.
TEST_F(ImageListsTest, ListsRunTopmostFirstFromTheActiveImage) {
    ImageWindow* a = OpenRamp("a.bmp");
    ImageWindow* b = OpenRamp("b.bmp");
    ImageWindow* c = OpenRamp("c.bmp");
    ASSERT_TRUE(a && b && c);
    frame->mdiArea()->setActiveSubWindow(b);
    frame->mdiArea()->setActiveSubWindow(a);  // stacking now a, b, c from the top
    const QStringList want = {a->windowTitle(), b->windowTitle(), c->windowTitle()};
    auto items = [](const QComboBox* box) {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
        return out;
    };
    std::vector<QStringList> lists;
    std::vector<QString> chosen;
    ModalClicker clicker;
    clicker.onDialog = [&](QDialog& d) {
        if (auto* m = dynamic_cast<ImageMathDialog*>(&d)) {
            lists.push_back(items(m->sourceList()));
            chosen.push_back(m->sourceList()->currentText());
        } else if (auto* s = dynamic_cast<SpliceDialog*>(&d)) {
            lists.push_back(items(s->topList()));
            chosen.push_back(s->topList()->currentText());
        } else if (auto* f = dynamic_cast<ClearfieldDialog*>(&d)) {
            lists.push_back(items(f->imageList()));
            chosen.push_back(f->imageList()->itemText(0));
        }
    };
    for (int id : {cmd::ImageMath, cmd::ImageSplice, cmd::Clearfield}) frame->Command(id);
    ASSERT_EQ(lists.size(), 3u);
    for (size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(lists[i], want) << i;
        EXPECT_EQ(chosen[i], a->windowTitle()) << i;
    }
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

// The open dialog's first filter reads plainly and shows every image file whatever the case
// of its extension, .tiff included.
TEST(OpenDialog, ImagesFilterShowsEveryImageInAnyCase) {
    TempDir dir;
    for (const char* name : {"a.tif", "b.TIFF", "c.Bmp", "d.dib", "e.RLE", "f.txt", "g.PNG"})
        WriteTestImage(dir / name, GreyRamp(4, 4));
    std::ofstream(dir / "h.jpg") << "the dialog goes by name";  // JPEG is read, never written
    QStringList shown, filters;
    QTimer poll;
    poll.setInterval(50);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!d) return;
        d->setDirectory(QString::fromStdString(dir.path.string()));
        filters = d->nameFilters();
        QTest::qWait(300);  // the directory is read in the background
        auto* view = d->findChild<QListView*>("listView");
        if (view && view->model()) {
            const QModelIndex root = view->rootIndex();
            for (int r = 0; r < view->model()->rowCount(root); ++r)
                shown << view->model()->index(r, 0, root).data().toString();
        }
        d->reject();
        poll.stop();
    });
    poll.start();
    DesktopDialogs desktop;
    EXPECT_EQ(desktop.ChooseOpenImage(kOpenImageFilters), "");
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_EQ(filters.first(), "Images (*.bmp *.dib *.rle *.tif *.tiff *.png *.jpg *.jpeg)");
    shown.sort();
    EXPECT_EQ(shown, (QStringList{"a.tif", "b.TIFF", "c.Bmp", "d.dib", "e.RLE", "g.PNG", "h.jpg"}));
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

// Started as the program starts, the frame's title bar is on the screen and a remembered
// toolbox shows in front of the frame, at its right edge.
TEST(StartupLayoutWm, FrameOnScreenAndToolboxInFront) {
    ORVEL_NEEDS_WM();
    ScriptedPrompter prompter;
    ScriptedDialogs dialogs;
    ShellSettings settings;
    settings.toolboxPresent = true;
    FrameWindow frame(prompter, dialogs, settings);
    frame.PlaceOnScreen();
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    QWidget* box = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        box = frame.toolPanes()->toolbox();
        return box && box->isVisible();
    }));
    QTest::qWait(300);  // the window manager has placed and stacked both
    const QRect screen = frame.screen()->availableGeometry();
    EXPECT_GE(frame.frameGeometry().top(), screen.top());
    EXPECT_GE(frame.frameGeometry().left(), screen.left());
    EXPECT_LE(frame.frameGeometry().bottom(), screen.bottom());
    EXPECT_TRUE(frame.action(cmd::Toolbox)->isChecked());
    const QRect tb = box->frameGeometry();
    EXPECT_TRUE(screen.contains(tb)) << tb.x() << "," << tb.y();
    EXPECT_LE(std::abs(tb.right() - frame.frameGeometry().right()), 40);
    // In front: what the screen shows at the toolbox's centre is the toolbox's own drawing.
    const QPoint centre = box->rect().center();
    const QImage onScreen =
        frame.screen()
            ->grabWindow(0, box->mapToGlobal(centre).x(), box->mapToGlobal(centre).y(), 1, 1)
            .toImage();
    const QImage own = box->grab(QRect(centre, QSize(1, 1))).toImage();
    EXPECT_EQ(onScreen.pixel(0, 0), own.pixel(0, 0));
    SaveScreenShot("i11_startup_layout");
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

using HelpWm = DesktopTest;

// F1 in a modal dialog shows its help page in front, and the page takes a click while the
// dialog stays open; after the dialog the page is still there.
TEST_F(HelpWm, HelpFromADialogShowsInFrontAndIsUsable) {
    ORVEL_NEEDS_WM();
    if (QStandardPaths::findExecutable("xdotool").isEmpty()) GTEST_SKIP() << "needs xdotool";
    ASSERT_NE(OpenRamp("h.bmp"), nullptr);
    bool inFront = false, activated = false, dialogStayed = false;
    QTimer::singleShot(200, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        QTest::keyClick(d, Qt::Key_F1);
        HelpWindow* help = frame->helpWindow();
        ASSERT_TRUE(WaitUntil([&] { return help->isVisible(); }));
        QTest::qWait(300);
        const QPoint c = help->mapToGlobal(help->rect().center());
        const QImage onScreen = frame->screen()->grabWindow(0, c.x(), c.y(), 1, 1).toImage();
        const QImage own = help->grab(QRect(help->rect().center(), QSize(1, 1))).toImage();
        inFront = onScreen.pixel(0, 0) == own.pixel(0, 0);
        RealClick(help);
        activated = WaitUntil([&] { return QApplication::activeWindow() == help; }, 2000);
        SaveScreenShot("i11_help_over_dialog");
        dialogStayed = d->isVisible();
        d->reject();
    });
    frame->Command(cmd::GrayFilters);
    EXPECT_TRUE(inFront);
    EXPECT_TRUE(activated);
    EXPECT_TRUE(dialogStayed);
    QApplication::processEvents();
    EXPECT_EQ(frame->helpWindow()->parentWidget(), frame.get());
    EXPECT_TRUE(frame->helpWindow()->isVisible());
}

// Both preference dialogs answer F1 and Help with their own page.
TEST(PreferencesHelp, F1AndHelpAskForTheDialogsPage) {
    for (int kind : {1, 2}) {
        Settings settings;
        ScriptedPrompter prompter;
        std::vector<int> asked;
        QTimer::singleShot(100, [&] {
            auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(d, nullptr);
            QTest::keyClick(d, Qt::Key_F1);
            for (QDialogButtonBox* box : d->findChildren<QDialogButtonBox*>())
                if (QPushButton* help = box->button(QDialogButtonBox::Help))
                    QTest::mouseClick(help, Qt::LeftButton);
            d->reject();
        });
        ShowPreferences(kind, settings, prompter, nullptr, nullptr,
                        [&](int context) { asked.push_back(context); });
        const int page = kind == 1 ? 53261 : 53259;
        EXPECT_EQ(asked, (std::vector<int>{page, page})) << kind;
    }
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

using NarrowImageTest = DesktopTest;

// A 1-pixel-wide image (a crop, say) still gets a window wide enough for its title bar.
TEST_F(NarrowImageTest, OnePixelWideImageKeepsAUsableWindow) {
    ImageWindow* w = OpenImage("thin.bmp", GreyRamp(1, 40));
    ASSERT_NE(w, nullptr);
    w->OptimizeWindowSize();
    QApplication::processEvents();
    EXPECT_GE(w->width(), kMinImageWindowWidth);
    EXPECT_EQ(QColor(w->view()->viewport()->grab().toImage().pixel(0, 0)).red(),
              3 * 39);  // top row
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

// With the worksheet wired as the program wires it, so its dialogs come up too.
class MnemonicsTest : public DesktopTest {
  protected:
    void SetUp() override {
        DesktopTest::SetUp();
        worksheet = std::make_unique<WorksheetController>(frame->mdiArea(), table, prompter);
        worksheet->setFileNameAsker([](bool, const std::string&) { return std::nullopt; });
        ConnectWorksheet(*frame, *worksheet, table, [] { return Status(); });
    }
    void TearDown() override {
        worksheet->CloseAll();
        DesktopTest::TearDown();
        worksheet.reset();
    }
    Settings table;
    std::unique_ptr<WorksheetController> worksheet;
};

// In every dialog a caption with a mnemonic has a field to go to (else Qt shows the '&'), and
// no two controls of one dialog share a key.
TEST_F(MnemonicsTest, EveryDialogsKeysAreRealAndDistinct) {
    settings.noviceWarnings = false;
    frame->settings().noviceWarnings = false;
    ImageWindow* w = OpenRamp("m.bmp");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(OverlayDrawLine(w->record(), 0, 0, 0, 5, 0).ok());
    std::vector<std::string> faults;
    std::set<std::string> seen;
    auto check = [&](QDialog& d) {
        const std::string name = d.windowTitle().toStdString();
        seen.insert(name);
        std::map<QChar, QString> keys;
        auto key = [](const QString& text) {
            const int at = QString(text).replace("&&", "").indexOf('&');
            return at >= 0 && at + 1 < text.size() ? text.at(at + 1).toLower() : QChar();
        };
        auto note = [&](const QString& text) {
            const QChar k = key(text);
            if (k.isNull()) return;
            if (keys.count(k))
                faults.push_back(name + ": '" + text.toStdString() + "' and '" +
                                 keys[k].toStdString() + "' share a key");
            keys[k] = text;
        };
        for (QLabel* l : d.findChildren<QLabel*>()) {
            if (!l->isVisibleTo(&d) || key(l->text()).isNull()) continue;
            if (!l->buddy())
                faults.push_back(name + ": '" + l->text().toStdString() + "' has no buddy");
            note(l->text());
        }
        for (QAbstractButton* b : d.findChildren<QAbstractButton*>())
            if (b->isVisibleTo(&d)) note(b->text());
    };
    ModalClicker clicker;
    clicker.onDialog = [&](QDialog& d) {
        if (!qobject_cast<QMessageBox*>(&d)) check(d);
    };
    for (int id : {cmd::GrayFilters,
                   cmd::Histogram,
                   cmd::ImageMath,
                   cmd::Clearfield,
                   cmd::SetLuts,
                   cmd::ImageInformation,
                   cmd::Threshold,
                   cmd::OverlayMath,
                   cmd::BinaryFilters,
                   cmd::OverlayControl,
                   cmd::HistogramStretch,
                   cmd::ImageSplice,
                   cmd::SpatialCalibration,
                   cmd::IntensityCalibration,
                   cmd::ManualSetup,
                   cmd::FloodSetup,
                   cmd::AutoMeasure,
                   cmd::ObjectClassify,
                   cmd::PrefDataWorksheet,
                   cmd::PrefMeasurements,
                   cmd::PrefSystem,
                   cmd::PlotSetup})
        frame->Command(id);
    // Transforms stays up beside the sheet rather than modal.
    frame->Command(cmd::Transforms);
    if (auto* transforms = worksheet->RunTransforms(frame.get())) {
        check(*transforms);
        transforms->close();
    }
    const char* expected[] = {"Gray Filters",
                              "Spatial Calibration",
                              "Intensity Calibration",
                              "Manual Measurement Setup",
                              "Flood Measurement Setup",
                              "Automatic Measurement",
                              "Classify Objects",
                              "Data Worksheet Format",
                              "Measurement Preferences",
                              "System-Wide Preferences",
                              "Data Plot Setup",
                              "Transforms"};
    for (const char* title : expected) EXPECT_TRUE(seen.count(title)) << title;
    EXPECT_GE(seen.size(), 23u);
    for (const std::string& f : faults) ADD_FAILURE() << f;
}

}  // namespace
}  // namespace orvel::test
