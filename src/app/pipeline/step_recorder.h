#pragma once
// Recording what is done to one image as pipeline steps (Edit › Record Steps…), saving them
// as a pipeline file and replaying a file on the active image.
//
// The dialogs that run an operation with values (threshold, binary filters, overlay math,
// grey filters, the measurement dialog) tell the recorder what they ran; every command passes
// through a RecordingWatch, which notes calibration changes, the modes that need a person,
// and any other change of the image's pixels or planes, as a comment that says why it cannot
// be replayed.

#include <QObject>
#include <QPointer>
#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/commands.h"
#include "core/base/msg.h"
#include "core/image/image_record.h"
#include "core/measure/measure_catalogue.h"
#include "core/measure/measure_options.h"
#include "core/overlay/binary_filters.h"
#include "core/overlay/binary_math.h"
#include "core/process/gray_filters.h"

namespace orvel {

class FrameWindow;
class ImageWindow;

class StepRecorder : public QObject {
    Q_OBJECT
  public:
    explicit StepRecorder(FrameWindow& frame);

    bool recording() const { return recording_; }
    /// The image being recorded (null while not recording or once its window closed).
    ImageWindow* recordedWindow() const { return window_; }
    bool IsRecorded(const ImageRecord& record) const;
    /// Starts a new recording of `window`'s image; the steps of the last one are dropped.
    void Start(ImageWindow& window);
    void Stop();

    /// Appends step lines (several separated by newlines) when `record` is being recorded.
    void Record(const ImageRecord& record, const std::string& lines);
    /// The recorded steps; the file text adds the header.
    const std::vector<std::string>& lines() const { return lines_; }
    std::string FileText() const;
    /// Whether steps were recorded since the last save.
    bool unsaved() const { return unsaved_; }
    void MarkSaved() { unsaved_ = false; }
    /// Takes the last `count` lines off (their step was undone).
    void DropLastLines(size_t count) {
        lines_.resize(lines_.size() - std::min(count, lines_.size()));
    }

    /// A `calibrate` step when the recorded image's calibration differs from the last one seen.
    void NoteCalibration();

  private:
    FrameWindow& frame_;
    QPointer<ImageWindow> window_;
    uint64_t document_ = 0;
    std::string name_;
    bool recording_ = false;
    bool unsaved_ = false;
    std::vector<std::string> lines_;
    Calibration lastCalibration_;
};

/// The frame's recorder (made on first use).
StepRecorder& StepRecorderOf(FrameWindow& frame);

/// What the dialogs tell the recorder after an operation succeeded.
void RecordThresholds(FrameWindow& frame, const ImageRecord& record,
                      const std::array<std::optional<LevelSet>, kUserOverlayCount>& changes);
void RecordBinaryFilter(FrameWindow& frame, const ImageRecord& record,
                        const BinaryFilterSettings& settings);
void RecordOverlayMath(FrameWindow& frame, const ImageRecord& record,
                       const OverlayMathRequest& request);
void RecordGrayFilter(FrameWindow& frame, const ImageRecord& record, const GrayFilter& filter,
                      int index);
void RecordFullCount(FrameWindow& frame, const ImageRecord& record, const MeasureSet& set,
                     const MeasureOptions& options);
void RecordFillHoles(FrameWindow& frame, const ImageRecord& record, const MeasureOptions& options);
void RecordNotReplayable(FrameWindow& frame, const ImageRecord& record, const std::string& why);

/// Lives for one command: notes what the command did to the recorded image that no dialog
/// reported.
class RecordingWatch {
  public:
    RecordingWatch(FrameWindow& frame, int id);
    ~RecordingWatch();
    RecordingWatch(const RecordingWatch&) = delete;
    RecordingWatch& operator=(const RecordingWatch&) = delete;

  private:
    FrameWindow& frame_;
    int id_;
    bool active_ = false;
    size_t before_ = 0;
};

/// Record Steps…, Save Steps As… and Run Steps… of the Edit menu.
void RegisterPipelineCommands(FrameWindow& frame);

}  // namespace orvel
