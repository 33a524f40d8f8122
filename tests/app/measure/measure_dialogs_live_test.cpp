// The measuring dialogs as a user meets them: each dialog runs modally, counts run under the
// real progress box, and every message box is a real QMessageBox answered by clicking its
// button. A script waits for each window to appear and acts on it from a timer.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <cmath>
#include <deque>
#include <functional>

#include "../../core/measure/measure_fixtures.h"
#include "../shell/shell_fixture.h"
#include "app/measure/calibration_dialogs.h"
#include "app/measure/measure_setup_dialog.h"
#include "app/measure/measure_state.h"
#include "app/shell/commands.h"
#include "app/shell/help_window.h"
#include "app/shell/qt_prompter.h"
#include "app/shell/worksheet_link.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/base/messages.h"
#include "core/base/msg.h"

namespace orvel::test {
namespace {

/// Real modal dialogs and progress boxes; images are opened by name.
class LiveDialogs : public DesktopDialogs {
  public:
    std::deque<std::string> openNames;
    std::string ChooseOpenImage(const std::string&) override {
        if (openNames.empty()) return {};
        std::string s = openNames.front();
        openNames.pop_front();
        return s;
    }
};

/// Waits for modal windows to come on top, in order, and acts on each from the event loop
/// (so an action may open further modal loops). A step not met within the deadline is a
/// failure, and every dialog still up is rejected so the test ends.
class ModalScript : public QObject {
  public:
    using Match = std::function<bool(QWidget*)>;
    using Act = std::function<void(QWidget*)>;

    ModalScript() {
        timer_.setInterval(25);
        connect(&timer_, &QTimer::timeout, this, &ModalScript::Tick);
        timer_.start();
        clock_.start();
    }
    void Then(std::string what, Match match, Act act) {
        steps_.push_back({std::move(what), std::move(match), std::move(act)});
    }
    bool finished() const { return steps_.empty() && !acting_; }

  private:
    struct Step {
        std::string what;
        Match match;
        Act act;
    };
    void Tick() {
        if (failed_) {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible()) d->reject();
            return;
        }
        if (steps_.empty() || acting_) return;
        if (clock_.elapsed() > 20000) {
            ADD_FAILURE() << "never shown: " << steps_.front().what;
            steps_.clear();
            failed_ = true;
            return;
        }
        // Only the window on top of the modal stack can be answered, as for a user.
        QWidget* w = QApplication::activeModalWidget();
        if (w && w->isVisible() && steps_.front().match(w)) {
            Step step = std::move(steps_.front());
            steps_.pop_front();
            clock_.restart();
            acting_ = true;
            QPointer<QWidget> target(w);
            QTimer::singleShot(0, this, [this, step, target] {
                acting_ = false;
                if (target) step.act(target);
            });
            return;
        }
    }

    std::deque<Step> steps_;
    QTimer timer_;
    QElapsedTimer clock_;
    bool acting_ = false;
    bool failed_ = false;
};

template <class T>
ModalScript::Match Is() {
    return [](QWidget* w) { return qobject_cast<T*>(w) != nullptr; };
}

ModalScript::Match MessageWith(const QString& words) {
    return [words](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        return box && box->text().contains(words);
    };
}

/// Whether a progress box is on the screen.
bool ProgressShown() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<QProgressDialog*>(w) && w->isVisible()) return true;
    return false;
}

void ClickButton(QAbstractButton* b) {
    ASSERT_NE(b, nullptr);
    // A check box answers clicks on its box and caption, which sit at its left.
    const bool box = qobject_cast<QCheckBox*>(b) != nullptr;
    QTest::mouseClick(b, Qt::LeftButton, {}, box ? QPoint(8, b->height() / 2) : QPoint());
}

QPushButton* ButtonText(QWidget* w, const QString& text) {
    for (auto* b : w->findChildren<QPushButton*>())
        if (b->text().remove('&') == text) return b;
    return nullptr;
}

class MeasureDialogsLiveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ShellSettings s;
        s.noviceWarnings = false;
        frame = std::make_unique<FrameWindow>(prompter, dialogs, s);
        prompter.setOwner(frame.get());
        frame->resize(1000, 800);
        frame->show();
        worksheet = std::make_unique<WorksheetController>(frame->mdiArea(), table, prompter);
        worksheet->setFileNameAsker([](bool, const std::string&) { return std::nullopt; });
        ConnectWorksheet(*frame, *worksheet, table, [] { return Status(); });
        QApplication::processEvents();
    }
    void TearDown() override {
        for (ImageWindow* w : frame->imageWindows()) w->CloseWithoutAsking();
        worksheet->CloseAll();
        frame.reset();
        worksheet.reset();
    }

    /// Opens an 8-bit image whose overlay 1 holds `plane` (the image itself from `grey`).
    ImageWindow* Open(const Dib& grey, const Dib* plane = nullptr) {
        const std::string path = dir / ("image" + std::to_string(++opened) + ".bmp");
        WriteTestImage(path, grey);
        dialogs.openNames.push_back(path);
        frame->Command(cmd::OpenImage);
        QApplication::processEvents();
        ImageWindow* w = frame->imageWindows().isEmpty() ? nullptr : frame->imageWindows().last();
        if (w && plane) w->record().planes[0].bitmap = *plane;
        return w;
    }

    /// Runs command `id` while `script` drives what it opens, and lets posted work run.
    void Run(int id, ModalScript& script) {
        frame->Command(id, true);
        for (int i = 0; i < 200 && !script.finished(); ++i) QTest::qWait(10);
        EXPECT_TRUE(script.finished());
        QApplication::processEvents();
    }

    double Cell(int row, int col) {
        bool isNumber = false;
        const double v = worksheet->sheet().GetWorksheetValue(row, col, &isNumber);
        return isNumber ? v : std::nan("");
    }

    TempDir dir;
    int opened = 0;
    QtPrompter prompter;
    LiveDialogs dialogs;
    Settings table;
    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<WorksheetController> worksheet;
};

// Three objects in overlay 1, one of them U-shaped.
const std::vector<std::string> kThree = {
    "..............",  //
    ".#.#....###...",  //
    ".#.#....###...",  //
    ".###..........",  //
    "..........##..",  //
    "..........##..",  //
    "..............",
};

TEST_F(MeasureDialogsLiveTest, SetupOkStartsItsModeAndTheNextClickMeasures) {
    const Dib plane = PlaneFromRows(kThree);
    Dib grey = GreyImage(plane.width(), plane.height(), 200);
    ImageWindow* w = Open(grey);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(frame->mode(), kSelectionMode);

    ModalScript manual;
    manual.Then("Manual Measurement Setup", Is<MeasureSetupDialog>(), [](QWidget* d) {
        auto* dialog = static_cast<MeasureSetupDialog*>(d);
        ClickButton(dialog->check(kIdxTally));
        EXPECT_FALSE(dialog->column(kIdxTally)->text().isEmpty());
        ClickButton(ButtonText(d, "OK"));
    });
    Run(cmd::ManualSetup, manual);
    EXPECT_EQ(frame->mode(), kManualMode);
    const int h = w->record().image.height();
    QTest::mouseClick(w->view()->viewport(), Qt::LeftButton, {}, QPoint(5, h - 1 - 3));
    const int tally = MeasureStateOf(*frame).set().entries[kIdxTally].firstCol;
    EXPECT_EQ(Cell(0, tally), 1);  // the tally of the first click

    // The flood setup starts flood mode the same way; Cancel starts nothing.
    ModalScript cancelled;
    cancelled.Then("Flood Measurement Setup", Is<MeasureSetupDialog>(),
                   [](QWidget* d) { ClickButton(ButtonText(d, "Cancel")); });
    Run(cmd::FloodSetup, cancelled);
    EXPECT_EQ(frame->mode(), kManualMode);
    ModalScript flood;
    flood.Then("Flood Measurement Setup", Is<MeasureSetupDialog>(),
               [](QWidget* d) { ClickButton(ButtonText(d, "OK")); });
    Run(cmd::FloodSetup, flood);
    EXPECT_EQ(frame->mode(), kFloodMode);
}

TEST_F(MeasureDialogsLiveTest, FastCountResultComesInFrontAndIsWritten) {
    const Dib plane = PlaneFromRows(kThree);
    ImageWindow* w = Open(GreyImage(plane.width(), plane.height(), 100), &plane);
    ASSERT_NE(w, nullptr);
    bool progressWithResult = true;
    QString result;
    ModalScript script;
    script.Then("Automatic Measurement", Is<MeasureSetupDialog>(),
                [](QWidget* d) { ClickButton(ButtonText(d, "Fast Count")); });
    script.Then("Fast Count result", MessageWith("Fast Count Results"), [&](QWidget* box) {
        // Long enough for a progress box left behind to show itself.
        QTest::qWait(700);
        progressWithResult = ProgressShown();
        result = static_cast<QMessageBox*>(box)->text();
        ClickButton(static_cast<QMessageBox*>(box)->button(QMessageBox::Ok));
    });
    script.Then("Automatic Measurement again", Is<MeasureSetupDialog>(),
                [](QWidget* d) { ClickButton(ButtonText(d, "Close")); });
    Run(cmd::AutoMeasure, script);
    EXPECT_FALSE(progressWithResult);
    EXPECT_TRUE(result.endsWith("Total number of objects: 3")) << result.toStdString();
    const int objCount = MeasureStateOf(*frame).set().entries[kIdxObjCount].firstCol;
    EXPECT_EQ(Cell(0, objCount), 3);
}

TEST_F(MeasureDialogsLiveTest, LabelLimitNotesComeInFrontAndTheCountGoesOn) {
    // Isolated dots on every second pixel of every second row: each is an object, so the
    // provisional labels pass 65535 − 640/2 before the top of the image.
    constexpr int kW = 640, kH = 420;
    Dib plane = DibCreate(kW, kH, 1);
    MaskPrepare(plane);
    for (int y = 2; y < kH - 1; y += 2)
        for (int x = 2; x < kW - 1; x += 2) plane.plane().set(x, y, true);
    ImageWindow* w = Open(GreyImage(kW, kH, 100), &plane);
    ASSERT_NE(w, nullptr);
    QString note;
    bool progressWithNote = true, progressWithCrop = true;
    ModalScript script;
    script.Then("Automatic Measurement", Is<MeasureSetupDialog>(), [](QWidget* d) {
        auto* dialog = static_cast<MeasureSetupDialog*>(d);
        ClickButton(ButtonText(d, "Clear All"));
        ClickButton(dialog->check(kIdxPixels));
        if (dialog->drawNumbers()->isChecked()) ClickButton(dialog->drawNumbers());
        ClickButton(ButtonText(d, "Full Count"));
    });
    script.Then("label limit note", MessageWith("The Full Count limit of 65535"),
                [&](QWidget* box) {
                    QTest::qWait(700);
                    progressWithNote = ProgressShown();
                    note = static_cast<QMessageBox*>(box)->text();
                    ClickButton(static_cast<QMessageBox*>(box)->button(QMessageBox::Ok));
                });
    script.Then("crop hint", MessageWith("To continue the count, select"), [&](QWidget* box) {
        progressWithCrop = ProgressShown();
        ClickButton(static_cast<QMessageBox*>(box)->button(QMessageBox::Ok));
    });
    // Once the count has written its rows only Close remains.
    auto afterCount = [](QWidget* d) {
        auto* dialog = qobject_cast<MeasureSetupDialog*>(d);
        return dialog && dialog->cancelButton()->isHidden();
    };
    script.Then("Automatic Measurement after the count", afterCount,
                [](QWidget* d) { ClickButton(ButtonText(d, "Close")); });
    Run(cmd::AutoMeasure, script);
    EXPECT_FALSE(progressWithNote);
    EXPECT_FALSE(progressWithCrop);
    // The note names how many objects were counted; every one of them has its row.
    const int counted = note.section(' ', 0, 0).toInt();
    EXPECT_GT(counted, 65535 - kW / 2) << note.toStdString();
    EXPECT_EQ(worksheet->sheet().ColumnUsedRows(0), counted);
    EXPECT_EQ(Cell(counted - 1, 0), 1);
}

TEST_F(MeasureDialogsLiveTest, IntensityCalibrationReportsUnderItsOwnCaption) {
    Dib grey = GreyImage(16, 16, 100);
    ImageWindow* w = Open(grey);
    ASSERT_NE(w, nullptr);
    QString caption, text;
    ModalScript script;
    script.Then("Intensity Calibration", Is<IntensityCalibrationDialog>(), [](QWidget* d) {
        auto* dialog = static_cast<IntensityCalibrationDialog*>(d);
        // The calibrated values are shown with three decimals from the first opening.
        EXPECT_EQ(dialog->value1->text(), "0.000");
        EXPECT_EQ(dialog->value2->text(), "0.000");
        // Typing into the two-point fields chooses the two-point calibration.
        for (auto [field, text] : {std::pair{dialog->level2, "200"},
                                   {dialog->value1, "dark"},
                                   {dialog->value2, "1.9"}}) {
            field->selectAll();
            QTest::keyClicks(field, text);
        }
        EXPECT_EQ(dialog->kind(), 129);
        ClickButton(qobject_cast<QDialogButtonBox*>(dialog->findChild<QDialogButtonBox*>())
                        ->button(QDialogButtonBox::Ok));
    });
    script.Then("the field's message", Is<QMessageBox>(), [&](QWidget* box) {
        caption = box->windowTitle();
        text = static_cast<QMessageBox*>(box)->text();
        ClickButton(static_cast<QMessageBox*>(box)->button(QMessageBox::Ok));
    });
    script.Then("Intensity Calibration again", Is<IntensityCalibrationDialog>(), [](QWidget* d) {
        auto* dialog = static_cast<IntensityCalibrationDialog*>(d);
        EXPECT_EQ(dialog->focusWidget(), dialog->value1);  // the field to correct
        dialog->reject();
    });
    Run(cmd::IntensityCalibration, script);
    EXPECT_EQ(caption, "Calibration");
    EXPECT_EQ(text.toStdString(), MessageText(msg::InvalidUserIntensity));
    EXPECT_FALSE(w->record().calibration.intensityOn);
}

TEST_F(MeasureDialogsLiveTest, F1OpensTheDialogsHelpInFrontOfIt) {
    ImageWindow* w = Open(GreyImage(16, 16, 100));
    ASSERT_NE(w, nullptr);
    ModalScript script;
    script.Then("Automatic Measurement", Is<MeasureSetupDialog>(), [this](QWidget* d) {
        QTest::keyClick(d, Qt::Key_F1);
        HelpWindow* help = frame->helpWindow();
        EXPECT_TRUE(help->isVisible());
        EXPECT_EQ(help->shownContext(), 58373);
        // A window of the modal dialog's own takes input while the dialog waits.
        EXPECT_EQ(help->window()->parentWidget(), d);
        ClickButton(ButtonText(d, "Help"));
        EXPECT_TRUE(help->isVisible());
        ClickButton(ButtonText(d, "Close"));
    });
    Run(cmd::AutoMeasure, script);
    // With the dialog gone the window is the frame's again and stays open.
    EXPECT_EQ(frame->helpWindow()->parentWidget(), frame.get());
    EXPECT_TRUE(frame->helpWindow()->isVisible());
}

TEST_F(MeasureDialogsLiveTest, HelpOpensBesideTheDialogOnTheScreen) {
    ImageWindow* w = Open(GreyImage(16, 16, 100));
    ASSERT_NE(w, nullptr);
    // Narrow enough to stand beside the dialog on the test's small screen.
    frame->helpWindow()->resize(140, 240);
    ModalScript script;
    script.Then("Automatic Measurement", Is<MeasureSetupDialog>(), [this](QWidget* d) {
        QTest::keyClick(d, Qt::Key_F1);
        const QRect help = frame->helpWindow()->frameGeometry();
        // Not over the fields the page explains, and not pinned to the screen's corner, where
        // a window manager's title bar lies off the screen and the frame's menus are hidden.
        EXPECT_FALSE(help.intersects(d->frameGeometry()));
        EXPECT_TRUE(frame->screen()->availableGeometry().contains(help));
        const QWidget* menus = frame->menuBar();
        EXPECT_FALSE(help.intersects(QRect(menus->mapToGlobal(QPoint(0, 0)), menus->size())));
        ClickButton(ButtonText(d, "Close"));
    });
    Run(cmd::AutoMeasure, script);
}

}  // namespace
}  // namespace orvel::test
