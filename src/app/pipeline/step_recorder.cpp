/*
 * Keeps a list of text steps for one image, writes the list to a file, and replays such a file on
 * an image. Dialog code hands over finished operations through the Record helpers, while a
 * RecordingWatch compares the image before and after a command to catch what those helpers did not
 * report. Both routes end in StepRecorder::Record, which ignores images other than the recorded
 * one. They share one recorder, a child of the frame. Calibration changes are noted before the
 * step that follows them, so a replay measures with the calibration that was in force.
 */
#include "app/pipeline/step_recorder.h"

#include <QAction>
#include <QFileInfo>
#include <algorithm>
#include <functional>
#include <string_view>

#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "app/shell/status_line.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/base/file_util.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/pipeline/pipeline.h"
#include "core/pipeline/step_lines.h"
#include "core/worksheet/worksheet.h"

namespace orvel {

namespace {

// Status line and reports of recording and replaying.

size_t Fingerprint(const ImageRecord& r) {
    // Hashes the raw pixel bytes in place; the view borrows the bitmap's memory only for the
    // duration of the call.
    auto bytes = [](const Dib& d) {
        const auto b = d.bytes();
        return std::hash<std::string_view>{}(
            std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    };
    // Multiplying before each XOR makes the order of the planes count, so swapping two different
    // planes normally changes the result. With h = 1 and a plane hash of 5, the new value is
    // 1000003 ^ 5 = 1000006.
    size_t h = bytes(r.image);
    for (const OverlayPlane& p : r.planes) h = h * 1000003u ^ bytes(p.bitmap);
    return h;
}

// Reduces a menu label to plain words: "&Crop...\tCtrl+K" becomes "Crop". The shortcut after the
// tab goes first, then the mnemonic mark and the dots. A command without an action is named by its
// number.
std::string MenuText(FrameWindow& frame, int id) {
    QAction* a = frame.action(id);
    QString t = a ? a->text() : QString::number(id);
    t = t.section('\t', 0, 0).remove('&').remove("...");
    return t.toStdString();
}

// Commands whose dialogs report their own steps (or that handle recording itself).
bool ReportsItsSteps(int id) {
    // If a command records its own step but is absent here, its work is listed twice: once as the
    // step and once as a comment saying it has none.
    static const int ids[] = {cmd::Threshold,   cmd::BinaryFilters,      cmd::OverlayMath,
                              cmd::GrayFilters, cmd::AutoMeasure,        cmd::ManualSetup,
                              cmd::FloodSetup,  cmd::SpatialCalibration, cmd::IntensityCalibration,
                              cmd::RunSteps,    cmd::RecordSteps,        cmd::SaveStepsAs};
    // Undo, Redo and History take steps off the recording and put them back themselves.
    if (id >= cmd::Undo && id <= cmd::HistoryLast) return true;
    return std::find(std::begin(ids), std::end(ids), id) != std::end(ids);
}

// The result is both the text and the test: null means the command does not switch on a mode
// worked by hand.
const char* ModeReason(int id) {
    switch (id) {
        case cmd::ManualMode:
            return "manual measurement is done by hand on the image";
        case cmd::FloodMode:
            return "flood measurement picks each object by hand";
        case cmd::AnnotationMode:
            return "annotation strokes are drawn by hand";
        default:
            return nullptr;
    }
}

}  // namespace

StepRecorder::StepRecorder(FrameWindow& frame) : QObject(&frame), frame_(frame) {
    // StepRecorderOf finds the recorder by this name. If the two strings differed, each call would
    // create another recorder with an empty list.
    setObjectName("StepRecorder");
}

// Compares addresses, not contents, so a copy of the recorded image does not count. A closed
// window clears the QPointer and the answer becomes false.
bool StepRecorder::IsRecorded(const ImageRecord& record) const {
    return recording_ && window_ && &window_->record() == &record;
}

void StepRecorder::Start(ImageWindow& window) {
    window_ = &window;
    document_ = window.document().id();
    name_ = QFileInfo(QString::fromStdString(window.record().fileName)).fileName().toStdString();
    // Must be set, like window_, before the calls below, because NoteCalibration and Record do
    // nothing unless a recording is on.
    recording_ = true;
    unsaved_ = false;
    lines_.clear();
    // The steps start from the image as it is: an existing calibration is the first step.
    lastCalibration_ = DefaultCalibration();
    // Compared with the default set just above, so an image without its own calibration adds no
    // line.
    NoteCalibration();
    // A mode that needs a person may already be on: its work is done by hand from here.
    const int modeCommand = frame_.mode() == 1   ? cmd::FloodMode
                            : frame_.mode() == 2 ? cmd::ManualMode
                            : frame_.mode() == 4 ? cmd::AnnotationMode
                                                 : 0;
    if (const char* why = ModeReason(modeCommand)) Record(window.record(), NotReplayableLine(why));
}

// The calibration is noted while the flag is still on, since NoteCalibration returns at once
// afterwards. The lines stay, so they can be saved after stopping.
void StepRecorder::Stop() {
    NoteCalibration();
    recording_ = false;
}

void StepRecorder::Record(const ImageRecord& record, const std::string& lines) {
    if (!IsRecorded(record) || lines.empty()) return;
    size_t start = 0;
    // The bound includes size() so that a trailing newline ends in one empty piece, which is
    // skipped. For "a\n\nb" the pieces are "a", "" and "b"; start then becomes 5, past the size of
    // 4, and the loop ends.
    while (start <= lines.size()) {
        size_t end = lines.find('\n', start);
        if (end == std::string::npos) end = lines.size();
        std::string line = lines.substr(start, end - start);
        // One comment says it for a run of the same work done by hand.
        const bool repeated = !lines_.empty() && line.rfind("#", 0) == 0 && lines_.back() == line;
        // Only comment lines are merged with an equal predecessor. An operation run twice must
        // stay in the list twice, because the second run can change the image again.
        if (!line.empty() && !repeated) lines_.push_back(std::move(line));
        start = end + 1;
    }
    unsaved_ = true;
}

// Adds a step only when the calibration differs from the last one seen, so it can be called freely
// before other steps. Going from A to B and back to A between calls that see each state gives two
// lines.
void StepRecorder::NoteCalibration() {
    if (!recording_ || !window_) return;
    const Calibration& now = window_->record().calibration;
    if (now == lastCalibration_) return;
    lastCalibration_ = now;
    Record(window_->record(), CalibrateStepLine(now));
}

// The image name was taken when recording started, so the text can still be built after the window
// has closed.
std::string StepRecorder::FileText() const {
    std::string text = PipelineHeader();
    if (!name_.empty()) text += "# steps recorded from " + name_ + "\n";
    for (const std::string& line : lines_) text += line + "\n";
    return text;
}

// The new recorder takes the frame as its parent, which owns and deletes it; the reference is good
// for as long as the frame lives.
StepRecorder& StepRecorderOf(FrameWindow& frame) {
    if (auto* r = frame.findChild<StepRecorder*>("StepRecorder", Qt::FindDirectChildrenOnly))
        return *r;
    return *new StepRecorder(frame);
}

void RecordThresholds(FrameWindow& frame, const ImageRecord& record,
                      const std::array<std::optional<LevelSet>, kUserOverlayCount>& changes) {
    // An entry without a value means that overlay was not changed. If only entry 2 is set, one
    // line is recorded, for overlay index 2.
    for (int i = 0; i < kUserOverlayCount; ++i)
        if (const auto& levels = changes[static_cast<size_t>(i)])
            StepRecorderOf(frame).Record(record, ThresholdStepLine(*levels, i));
}

void RecordBinaryFilter(FrameWindow& frame, const ImageRecord& record,
                        const BinaryFilterSettings& settings) {
    StepRecorderOf(frame).Record(record, BinFilterStepLine(settings));
}

void RecordOverlayMath(FrameWindow& frame, const ImageRecord& record,
                       const OverlayMathRequest& request) {
    StepRecorderOf(frame).Record(record, BinMathStepLine(request));
}

void RecordGrayFilter(FrameWindow& frame, const ImageRecord& record, const GrayFilter& filter,
                      int index) {
    StepRecorderOf(frame).Record(record, FilterStepLine(filter, index));
}

void RecordFullCount(FrameWindow& frame, const ImageRecord& record, const MeasureSet& set,
                     const MeasureOptions& options) {
    StepRecorder& r = StepRecorderOf(frame);
    // Has to come before the measure line, or a replay would count with the earlier calibration.
    r.NoteCalibration();
    // An empty line means the chosen set has nothing to write as a step. Record would drop it
    // silently, so a comment takes its place.
    const std::string line = MeasureStepLine(set, options.sourceOverlay, options.axisSampleFreq);
    r.Record(record,
             line.empty() ? NotReplayableLine("the count measured no object measurement") : line);
}

void RecordFillHoles(FrameWindow& frame, const ImageRecord& record, const MeasureOptions& options) {
    StepRecorderOf(frame).Record(record, FillHolesStepLine(options.sourceOverlay));
}

void RecordNotReplayable(FrameWindow& frame, const ImageRecord& record, const std::string& why) {
    StepRecorderOf(frame).Record(record, NotReplayableLine(why));
}

// Stays inactive, and skips the cost of hashing, when nothing is being recorded. The command that
// starts a recording is therefore not watched itself.
RecordingWatch::RecordingWatch(FrameWindow& frame, int id) : frame_(frame), id_(id) {
    StepRecorder& r = StepRecorderOf(frame);
    if (!r.recording() || !r.recordedWindow()) return;
    active_ = true;
    // A calibration change still pending belongs ahead of whatever this command records.
    r.NoteCalibration();
    before_ = Fingerprint(r.recordedWindow()->record());
}

RecordingWatch::~RecordingWatch() {
    if (!active_) return;
    StepRecorder& r = StepRecorderOf(frame_);
    // The command may have stopped the recording or closed the window, so both are checked again
    // before the record is touched.
    if (!r.recording() || !r.recordedWindow()) return;
    const ImageRecord& record = r.recordedWindow()->record();
    r.NoteCalibration();
    if (const char* why = ModeReason(id_)) {
        // Only a mode that is now on (a mode without its task stays off).
        const int mode = id_ == cmd::FloodMode ? 1 : id_ == cmd::ManualMode ? 2 : 4;
        if (frame_.mode() == mode) r.Record(record, NotReplayableLine(why));
        return;
    }
    // The pixels are hashed again only for commands that do not report themselves; an equal hash
    // counts as no change.
    if (ReportsItsSteps(id_) || Fingerprint(record) == before_) return;
    if (id_ >= cmd::ClearOverlay1 && id_ <= cmd::ClearOverlay4) {
        OverlayMathRequest clear;
        clear.operation = OverlayMathOperation::Clear;
        // Turns the command id into an overlay index: the first id gives 0 and the third gives 2.
        // This needs the four ids to be consecutive and in overlay order.
        clear.destination = id_ - cmd::ClearOverlay1;
        r.Record(record, BinMathStepLine(clear));
        return;
    }
    if (id_ == cmd::ClearAllOverlays) {
        // Written as one clear step per user overlay, including those that were already empty.
        for (int i = 0; i < kUserOverlayCount; ++i) {
            OverlayMathRequest clear;
            clear.operation = OverlayMathOperation::Clear;
            clear.destination = i;
            r.Record(record, BinMathStepLine(clear));
        }
        return;
    }
    // The pixels or planes changed and no step describes it, so the file at least names the
    // command that did it.
    r.Record(record, NotReplayableLine(MenuText(frame_, id_) + " has no pipeline step"));
}

// ---------------------------------------------------------------- commands

namespace {

// Toggles the recording. Starting again drops the old lines, so unsaved ones are asked about
// first; any answer but Yes leaves them untouched.
int RecordSteps(FrameWindow& frame, ImageWindow& window) {
    StepRecorder& r = StepRecorderOf(frame);
    if (r.recording()) {
        r.Stop();
        frame.SetStatusText(QString::fromStdString(MessageText(msg::RecordingStopped)));
    } else {
        if (r.unsaved() && !r.lines().empty() &&
            MessageBoxById(frame.prompter(), msg::DiscardRecordedSteps,
                           kButtonsYesNo | kIconQuestion) != kAnswerYes)
            return msg::DiscardRecordedSteps;
        r.Start(window);
        frame.SetStatusText(QString::fromStdString(MessageText(
            msg::RecordingSteps,
            QFileInfo(QString::fromStdString(window.record().fileName)).fileName().toStdString())));
    }
    if (QAction* a = frame.action(cmd::RecordSteps)) a->setChecked(r.recording());
    // Stays enabled after stopping, because the lines remain available.
    if (QAction* a = frame.action(cmd::SaveStepsAs)) a->setEnabled(true);
    return 0;
}

int SaveSteps(FrameWindow& frame) {
    StepRecorder& r = StepRecorderOf(frame);
    // Picks up a calibration changed since the last command; it does nothing once the recording
    // has stopped.
    r.NoteCalibration();
    if (r.lines().empty()) {
        MessageBoxById(frame.prompter(), msg::NoStepsRecorded, kButtonOk | kIconInformation);
        return msg::NoStepsRecorded;
    }
    const std::string name = frame.dialogs().ChoosePipelineFile(true, "steps.txt");
    // No name chosen counts as a normal end. The steps stay marked unsaved, as they do after a
    // failed write.
    if (name.empty()) return 0;
    const std::string text = r.FileText();
    const Status s = WriteFileAtomic(
        name, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (!s) return ReportStatus(frame.prompter(), s);
    r.MarkSaved();
    return 0;
}

// The measure step's rows go below the worksheet's data, with titles where a column has none.
int AppendTable(FrameWindow& frame, const PipelineResult& result) {
    if (!frame.worksheetController) return 0;
    Worksheet& sheet = frame.worksheetController->sheet();
    // Read once before any value is written, since writing rows can raise it. With 10 used rows,
    // three results go to rows 10, 11 and 12 with object ids 1, 2 and 3.
    const int first = sheet.UsedRows();
    std::vector<std::string> titles = {"object-id"};
    titles.insert(titles.end(), result.columns.begin(), result.columns.end());
    for (size_t c = 0; c < titles.size(); ++c)
        if (sheet.ColumnTitle(static_cast<int>(c)).empty())
            sheet.SetColumnTitle(static_cast<int>(c), titles[c]);
    for (size_t r = 0; r < result.rows.size(); ++r) {
        const int row = first + static_cast<int>(r);
        if (Status s = sheet.PutWorksheetValue(row, 0, static_cast<double>(r + 1)); !s)
            return ReportStatus(frame.prompter(), s);
        // Result column c lands in worksheet column c + 1, because column 0 holds the object id. A
        // missing value leaves its cell alone.
        for (size_t c = 0; c < result.rows[r].size(); ++c)
            if (const auto& v = result.rows[r][c])
                if (Status s = sheet.PutWorksheetValue(row, static_cast<int>(c) + 1, *v); !s)
                    return ReportStatus(frame.prompter(), s);
    }
    return 0;
}

// Replays a file in stages: read it, run it on a copy, put the copy in place, then record the
// steps and add the table. Every return before the copy is moved in leaves the window's image
// unchanged.
int RunSteps(FrameWindow& frame, ImageWindow& window) {
    const std::string name = frame.dialogs().ChoosePipelineFile(false, {});
    if (name.empty()) return 0;
    Pipeline pipeline;
    if (Status s = ReadPipelineFile(name, &pipeline); !s) {
        MessageBoxById(frame.prompter(), s.id(), kButtonOk | kIconWarning, s.arg());
        return s.id();
    }
    // The steps run on a copy, so a failure or Cancel leaves the image as it was.
    ImageRecord copy = window.record();
    PipelineResult result;
    PipelineFailure failure;
    auto box = frame.dialogs().MakeProgress(MessageText(
        msg::RunningSteps, QFileInfo(QString::fromStdString(name)).fileName().toStdString()));
    const Status s = RunPipeline(pipeline, copy, &result, *box, &failure);
    // Takes the progress box down before any message is shown.
    box.reset();
    if (s.cancelled()) return msg::OperationCanceled;
    if (!s) {
        std::string text = StatusText(s);
        // The status text is put inside one sentence with the step and line numbers, so its line
        // breaks become spaces.
        std::replace(text.begin(), text.end(), '\n', ' ');
        MessageBoxById(frame.prompter(), msg::PipelineStep, kButtonOk | kIconWarning,
                       std::to_string(failure.step) + " (line " + std::to_string(failure.line) +
                           ", " + failure.name + "): " + text);
        return msg::PipelineStep;
    }
    // Assigns into the existing record, so its address stays the same and IsRecorded still
    // recognises the image.
    window.record() = std::move(copy);
    window.view()->RebuildDisplay();
    window.view()->OverlaysChanged();
    window.view()->viewport()->update();
    StepRecorder& r = StepRecorderOf(frame);
    // Recorded only after the whole run succeeded. If another image is being recorded, Record
    // ignores these lines.
    for (const PipelineStep& step : pipeline.steps) r.Record(window.record(), step.text);
    if (result.measured) {
        if (const int report = AppendTable(frame, result)) return report;
        frame.SetStatusText(QString::fromStdString(
            MessageText(msg::StepsReplayedMeasured, std::to_string(result.rows.size()))));
    } else {
        frame.SetStatusText(QString::fromStdString(
            MessageText(msg::StepsReplayed, std::to_string(pipeline.steps.size()))));
    }
    return 0;
}

}  // namespace

void RegisterPipelineCommands(FrameWindow& frame) {
    // The handlers outlive this call, so each keeps its own copy of the pointer; the frame must
    // exist whenever one of them runs.
    FrameWindow* f = &frame;
    frame.RegisterImageCommand(cmd::RecordSteps,
                               [f](ImageWindow& w, bool) { return RecordSteps(*f, w); });
    frame.RegisterFrameCommand(cmd::SaveStepsAs, [f] { return SaveSteps(*f); });
    frame.RegisterImageCommand(cmd::RunSteps,
                               [f](ImageWindow& w, bool) { return RunSteps(*f, w); });
}

}  // namespace orvel
