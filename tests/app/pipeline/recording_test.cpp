// Recording steps in the program: the dialogs driven as a person drives them, the saved file
// compared with the expected text, replayed by orvel-cli run and by Run Steps.

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../../core/measure/measure_fixtures.h"
#include "../shell/shell_fixture.h"
#include "app/measure/measure_setup_dialog.h"
#include "app/overlays/binary_filter_dialog.h"
#include "app/overlays/threshold_dialog.h"
#include "app/pipeline/step_recorder.h"
#include "app/process/gray_filters_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/status_line.h"
#include "app/shell/worksheet_link.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/base/msg.h"
#include "core/base/settings.h"
#include "core/pipeline/pipeline.h"
#include "core/process/gray_filters.h"

namespace orvel::test {
namespace {

namespace fs = std::filesystem;

// Dark discs of radius 2 + (i + k) % 5 on a bright ground; image k has 1 + k % 4 of them.
Dib Discs(int k) {
    Dib d = DibCreate(80, 60, 8);
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) d.row(y)[x] = 200;
    for (int i = 0; i <= k % 4; ++i) {
        // Centres are 18 apart and radii at most 6, so discs do not touch. They also stay off the
        // border: x reaches at most 64 + 6 = 70 of 80, and y lies between 6 and 53 of 60.
        const int cx = 10 + 18 * i, cy = 12 + (k * 9 + i * 13) % 36, r = 2 + (i + k) % 5;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 80; ++x)
                if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) d.row(y)[x] = 50;
    }
    return d;
}

// A file that cannot be opened reads as an empty string and so shows up as a mismatch in the
// comparison. Binary mode keeps line ends as written.
std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The arguments go through a shell, so callers quote their paths. Error output is merged into the
// result, where it appears in the failure text.
std::string RunCliOut(const std::string& args) {
    std::string out;
    FILE* p = ::popen((std::string("'") + ORVEL_CLI_PATH + "' " + args + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose gives the wait status, which is 0 only when the program exited normally with code 0.
    EXPECT_EQ(::pclose(p), 0) << out;
    return out;
}

class RecordingTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        frame->settings().noviceWarnings = false;
        // Built after the base SetUp because it needs the frame's mdiArea.
        worksheet = std::make_unique<WorksheetController>(frame->mdiArea(), table, prompter);
        // Answers with no name, so a request for a file name cannot stop the test.
        worksheet->setFileNameAsker([](bool, const std::string&) { return std::nullopt; });
        ConnectWorksheet(*frame, *worksheet, table, [] { return Status(); });
    }
    void TearDown() override {
        // Sheets are closed before the base TearDown, and the controller itself is released only
        // after it.
        worksheet->CloseAll();
        ShellTest::TearDown();
        worksheet.reset();
    }
    // The script stays installed until the next call, so it must be replaced before a command that
    // opens another dialog type; otherwise the cast fails and the dialog is rejected.
    template <class D>
    void Script(std::function<int(D&)> script) {
        dialogs.onDialog = [script](QDialog& d) {
            auto* dialog = dynamic_cast<D*>(&d);
            EXPECT_NE(dialog, nullptr) << d.objectName().toStdString();
            return dialog ? script(*dialog) : int(QDialog::Rejected);
        };
    }

    // Declared before worksheet so that it is destroyed after the controller that was built with
    // it.
    Settings table;
    std::unique_ptr<WorksheetController> worksheet;
};

// The saved file must equal this text byte for byte. Overlays are numbered from 1 here but from 0
// in the record's planes, so --overlay 1 is planes[0].
const char* kRecorded =
    "orvel-pipeline 1\n"
    "# steps recorded from disc0.bmp\n"
    "filter median --iterations 2\n"
    "threshold --range 0-110 --overlay 1\n"
    "fill-holes --overlay 1\n"
    "binfilter dilate --overlay 1 --to 3 --edge-speed 4\n"
    "binfilter dilate --overlay 1 --to 3 --edge-speed 4\n"  // Apply clicked twice
    "# not replayable: manual measurement is done by hand on the image\n"
    "binmath clear --overlay 3\n"
    "measure --overlay 1 --features area,pixel-count,center-of-mass-binary\n";

// The same work with the overlay options left to their defaults. The dilations and the clear are
// missing because they write to overlay 3 only, so the measurement of overlay 1 is the same with
// or without them.
const char* kTyped =
    "orvel-pipeline 1\n"
    "filter median --iterations 2\n"
    "threshold --range 0-110\n"
    "fill-holes\n"
    "measure --features area,pixel-count,center-of-mass-binary\n";

TEST_F(RecordingTest, DialogsRecordTheirStepsAndTheFileReplaysAsTheStepsTypedByHand) {
    fs::create_directory(dir / "in");
    for (int k = 0; k < 6; ++k)
        WriteTestImage(dir / ("in/disc" + std::to_string(k) + ".bmp"), Discs(k));
    ImageWindow* w = OpenPath(dir / "in/disc0.bmp");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(frame->IsBuilt(cmd::RecordSteps));
    QAction* record = frame->action(cmd::RecordSteps);
    EXPECT_TRUE(record->isEnabled());
    EXPECT_FALSE(record->isChecked());
    // The command is a toggle: this call starts the recording and the same call further down stops
    // it.
    frame->Command(cmd::RecordSteps);
    EXPECT_TRUE(record->isChecked());
    EXPECT_EQ(frame->statusLine()->text(), "Recording the steps done to disc0.bmp.");

    Script<GrayFiltersDialog>([](GrayFiltersDialog& d) {
        d.filterList()->setCurrentIndex(kFilterMedian);
        d.box(GrayFilterControl::Iterations)->setText("2");
        // The filter is recorded on Apply; closing with Accepted adds no second line.
        EXPECT_EQ(d.Apply(), 0);
        return int(QDialog::Accepted);
    });
    frame->Command(cmd::GrayFilters);
    Script<ThresholdDialog>([](ThresholdDialog& d) {
        d.AddThreshold();
        // 110 lies between the discs' 50 and the ground's 200, so the range picks the discs.
        d.TypeEdits("0", "110");
        return d.TryOk() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    });
    frame->Command(cmd::Threshold);
    Script<MeasureSetupDialog>([](MeasureSetupDialog& a) {
        // The holes are filled as soon as this runs, so the step is recorded even though the
        // dialog is then rejected.
        EXPECT_EQ(a.FillHoles(), 0);
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::AutoMeasure);
    Script<BinaryFilterDialog>([](BinaryFilterDialog& d) {
        d.ChooseKind(BinaryFilterKind::Dilate);
        d.edgeSpeedEdit()->setText("4");
        EXPECT_EQ(d.Apply(), 0);
        EXPECT_EQ(d.Apply(), 0);
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::BinaryFilters);
    frame->Command(cmd::ManualMode);
    frame->Command(cmd::ManualMode);         // said once
    frame->Command(cmd::ClearOverlay1 + 2);  // the dilation's overlay 3
    frame->Command(cmd::ClearOverlay1 + 1);  // overlay 2 holds nothing: no step
    Script<MeasureSetupDialog>([](MeasureSetupDialog& a) {
        // The boxes are cleared first so that the recorded feature list holds just the three
        // checked next.
        a.ClearAll();
        for (int e : {kIdxArea, kIdxPixels, kIdxCmBin}) a.check(e)->setChecked(true);
        EXPECT_EQ(a.FullCount(), 0);
        a.accept();
        return a.result();
    });
    frame->Command(cmd::AutoMeasure);
    // Only the question before the cleared overlay's changes are dropped (answered Yes).
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::DiscardOverlayChanges});
    frame->Command(cmd::RecordSteps);  // stops
    EXPECT_FALSE(record->isChecked());
    frame->Command(cmd::ZoomIn);  // not recorded any more

    // Supplies the file name that the next pipeline command asks for.
    dialogs.pipelineNames.push_back(dir / "steps.txt");
    EXPECT_EQ(frame->Command(cmd::SaveStepsAs), 0);
    EXPECT_EQ(Read(dir / "steps.txt"), kRecorded);

    // The temporary stream is closed at the end of this statement, so the text is on disk before
    // the command line program reads it.
    std::ofstream(dir / "typed.txt", std::ios::binary) << kTyped;
    const std::string replay =
        RunCliOut("run '" + dir / "steps.txt" + "' '" + dir / "in" + "' --csv -");
    const std::string typed =
        RunCliOut("run '" + dir / "typed.txt" + "' '" + dir / "in" + "' --csv -");
    // The steps were recorded on disc0 alone but are replayed over all six images, so they must
    // not depend on that one picture.
    EXPECT_EQ(replay, typed);
    // Also keeps two empty outputs from passing as equal.
    EXPECT_EQ(replay.rfind("file,object-id,area,pixel-count,center-of-mass-binary-x,", 0), 0u)
        << replay;
    // Six images, 1 … 4 discs each.
    EXPECT_EQ(std::count(replay.begin(), replay.end(), '\n'), 1 + 1 + 2 + 3 + 4 + 1 + 2);
}

TEST_F(RecordingTest, RunStepsReplaysAFileOnTheActiveImageOrLeavesItAsItWas) {
    WriteTestImage(dir / "disc3.bmp", Discs(3));
    ImageWindow* w = OpenPath(dir / "disc3.bmp");
    ASSERT_NE(w, nullptr);
    std::ofstream(dir / "typed.txt", std::ios::binary) << kTyped;
    // This file is refused while being read, so none of its steps runs.
    std::ofstream(dir / "bad.txt", std::ios::binary)
        << "orvel-pipeline 1\nthreshold --range 0-110\nfill-holes --overlay 0\n";
    // This one reads correctly and fails only while running, after two steps have already done
    // their work.
    std::ofstream(dir / "fails.txt", std::ios::binary)
        << "orvel-pipeline 1\nfilter median\nthreshold --range 0-110\nmeasure --overlay 2\n";

    const Dib before = w->record().image;
    dialogs.pipelineNames = {dir / "bad.txt"};
    EXPECT_EQ(frame->Command(cmd::RunSteps), msg::PipelineError);
    ASSERT_EQ(prompter.log().size(), 1u);
    EXPECT_NE(prompter.log()[0].text.find("bad.txt:3:22: --overlay: 0 is outside 1 … 4"),
              std::string::npos)
        << prompter.log()[0].text;
    // The last step fails (overlay 2 was never made): the filter's change is not kept either.
    dialogs.pipelineNames = {dir / "fails.txt"};
    EXPECT_EQ(frame->Command(cmd::RunSteps), msg::PipelineStep);
    ASSERT_EQ(prompter.log().size(), 2u);
    EXPECT_EQ(prompter.log()[1].text.rfind("Step 3 (line 4, measure): ", 0), 0u)
        << prompter.log()[1].text;
    EXPECT_EQ(w->record().image, before);
    EXPECT_FALSE(w->record().planes[0].created());

    // A good file: the image and plane as the core's run gives them, the rows in the sheet.
    ImageRecord expected = w->record();
    Pipeline pipeline;
    ASSERT_TRUE(ReadPipelineFile(dir / "typed.txt", &pipeline).ok());
    PipelineResult result;
    NullProgress progress;
    // Runs on a copy made while the window's record is still unchanged, which gives the result the
    // command below has to match.
    ASSERT_TRUE(RunPipeline(pipeline, expected, &result, progress).ok());
    dialogs.pipelineNames = {dir / "typed.txt"};
    EXPECT_EQ(frame->Command(cmd::RunSteps), 0);
    EXPECT_EQ(w->record().image, expected.image);
    EXPECT_EQ(w->record().planes[0].bitmap, expected.planes[0].bitmap);
    EXPECT_EQ(frame->statusLine()->text(),
              "Steps replayed; 4 objects measured into the data worksheet.");
    const Worksheet& sheet = worksheet->sheet();
    EXPECT_EQ(sheet.ColumnTitle(0), "object-id");
    EXPECT_EQ(sheet.ColumnTitle(1), "area");
    // disc3 has 1 + 3 % 4 = 4 discs. ASSERT is needed because the loop indexes the rows.
    ASSERT_EQ(result.rows.size(), 4u);
    for (int r = 0; r < 4; ++r) {
        bool number = false;
        EXPECT_EQ(sheet.GetWorksheetValue(r, 0, &number), r + 1);
        // Column 0 of the sheet holds the object id, so sheet column 1 corresponds to feature 0 in
        // the result rows.
        EXPECT_EQ(sheet.GetWorksheetValue(r, 1, &number), *result.rows[static_cast<size_t>(r)][0]);
    }
}

TEST_F(RecordingTest, UnsavedStepsAreKeptUnlessDiscardedAndReplayedStepsAreRecorded) {
    WriteTestImage(dir / "disc1.bmp", Discs(1));
    ImageWindow* w = OpenPath(dir / "disc1.bmp");
    ASSERT_NE(w, nullptr);
    std::ofstream(dir / "typed.txt", std::ios::binary) << kTyped;
    EXPECT_EQ(frame->Command(cmd::SaveStepsAs), msg::NoStepsRecorded);  // nothing recorded yet
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::NoStepsRecorded});
    prompter.Clear();

    frame->Command(cmd::RecordSteps);
    dialogs.pipelineNames = {dir / "typed.txt"};
    EXPECT_EQ(frame->Command(cmd::RunSteps), 0);  // the replayed steps are recorded too
    frame->Command(cmd::RecordSteps);
    // Held as a reference, so the checks further down read the recorder's state at that moment.
    const StepRecorder& recorder = StepRecorderOf(*frame);
    ASSERT_EQ(recorder.lines().size(), 4u);
    // A replayed step is recorded as it stands in the file: there is no --overlay 1 here, unlike
    // the measure step recorded from the dialog.
    EXPECT_EQ(recorder.lines()[3], "measure --features area,pixel-count,center-of-mass-binary");

    // A new recording over unsaved steps asks first; No keeps them.
    prompter.Push(kAnswerNo);
    // On No the command returns the id of the question, and the four lines stay as they were.
    EXPECT_EQ(frame->Command(cmd::RecordSteps), msg::DiscardRecordedSteps);
    EXPECT_FALSE(recorder.recording());
    EXPECT_EQ(recorder.lines().size(), 4u);
    prompter.Push(kAnswerYes);
    // Raises no question of its own, so the Yes pushed above is still waiting for the recording
    // command.
    frame->Command(cmd::FloodMode);
    EXPECT_EQ(frame->Command(cmd::RecordSteps), 0);
    EXPECT_TRUE(recorder.recording());
    // Flood measurement was on before the recording started.
    EXPECT_EQ(recorder.lines(), std::vector<std::string>{"# not replayable: flood measurement "
                                                         "picks each object by hand"});
    EXPECT_EQ(prompter.ids(),
              (std::vector<int>{msg::DiscardRecordedSteps, msg::DiscardRecordedSteps}));
}

}  // namespace
}  // namespace orvel::test
