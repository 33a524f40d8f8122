#include "app/shell/undo_commands.h"

#include <QAction>
#include <QMdiArea>
#include <QPointer>
#include <QTimer>
#include <map>
#include <new>
#include <optional>

#include "app/overlays/annotation_mode.h"
#include "app/pipeline/step_recorder.h"
#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "app/shell/mouse_tasks.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/process/gray_filters.h"

namespace orvel {

namespace {

constexpr int kHistorySlots = cmd::HistoryLast - cmd::HistoryFirst + 1;

// The history hangs off its window as a child object, so closing the window frees it.
class UndoStore : public QObject {
  public:
    UndoStore(FrameWindow& frame, ImageWindow& window, size_t budget)
        : QObject(&window), history(budget), frame_(&frame) {
        setObjectName(QStringLiteral("orvelUndoHistory"));
    }
    // The window is going: the items must stop offering its steps once it is gone.
    ~UndoStore() override {
        QPointer<FrameWindow> frame = frame_;
        QTimer::singleShot(0, frame, [frame] {
            if (frame) RefreshUndoItems(*frame);
        });
    }
    UndoHistory history;
    /// Pipeline lines each step added to the recording, by step id.
    std::map<uint64_t, std::vector<std::string>> lines;
    std::optional<UndoSnapshot> pressed;

  private:
    QPointer<FrameWindow> frame_;
};

UndoStore* FindStore(ImageWindow& window) {
    return window.findChild<UndoStore*>(QStringLiteral("orvelUndoHistory"),
                                        Qt::FindDirectChildrenOnly);
}

UndoStore& StoreOf(FrameWindow& frame, ImageWindow& window) {
    if (UndoStore* s = FindStore(window)) return *s;
    const int mb = std::max(1, frame.settings().undoMemoryMB);
    return *new UndoStore(frame, window, size_t(mb) << 20);
}

bool Watched(int id) {
    if (id >= cmd::Undo && id <= cmd::HistoryLast) return false;
    // Zoom and the cursor window change only the view.
    if (id == cmd::ZoomIn || id == cmd::ZoomOut) return false;
    if (id >= cmd::CursorSize1 && id <= cmd::CursorSize19) return false;
    return TargetOf(id) == CommandTarget::ActiveChild || id == cmd::Paste || id == cmd::CropImage ||
           id == cmd::RestoreImage;
}

void Refresh(ImageWindow& window) {
    if (ImageCanvas* view = window.view()) {
        view->RebuildDisplay();
        view->OverlaysChanged();
    }
    window.SetImageWindowTitle();
}

std::vector<std::string> Lines(const std::vector<std::string>& all, size_t from) {
    return {all.begin() + static_cast<long>(std::min(from, all.size())), all.end()};
}

// Undoing a step takes its lines off the recording when they are still its last lines.
void DropRecorded(FrameWindow& frame, ImageWindow& window, UndoStore& store, uint64_t id) {
    const auto it = store.lines.find(id);
    if (it == store.lines.end()) return;
    StepRecorder& recorder = StepRecorderOf(frame);
    if (!recorder.IsRecorded(window.record())) return;
    const auto& all = recorder.lines();
    const auto& mine = it->second;
    if (all.size() < mine.size() ||
        !std::equal(mine.begin(), mine.end(), all.end() - static_cast<long>(mine.size())))
        return;
    recorder.DropLastLines(mine.size());
}

void ReRecord(FrameWindow& frame, ImageWindow& window, UndoStore& store, uint64_t id) {
    const auto it = store.lines.find(id);
    if (it == store.lines.end()) return;
    StepRecorder& recorder = StepRecorderOf(frame);
    for (const std::string& line : it->second) recorder.Record(window.record(), line);
}

int UndoOn(FrameWindow& frame, ImageWindow& window, int count) {
    UndoStore& store = StoreOf(frame, window);
    int done = 0;
    for (; done < count && store.history.canUndo(); ++done) {
        const uint64_t id = store.history.undoIds().front();
        if (!store.history.Undo(window.record())) break;
        DropRecorded(frame, window, store, id);
    }
    if (done > 0) Refresh(window);
    RefreshUndoItems(frame);
    return 0;
}

int RedoOn(FrameWindow& frame, ImageWindow& window) {
    UndoStore& store = StoreOf(frame, window);
    const uint64_t id = store.history.redoId();
    if (store.history.Redo(window.record())) {
        ReRecord(frame, window, store, id);
        Refresh(window);
    }
    RefreshUndoItems(frame);
    return 0;
}

// The item names the work more closely than the menu does where that is known: the filter
// that ran, the overlays a threshold built.
std::string StepName(FrameWindow& frame, int id, const UndoSnapshot& before,
                     const ImageRecord& after) {
    if (id == cmd::GrayFilters) {
        std::string name =
            frame.lastChoices()
                .grayFilters[static_cast<size_t>(frame.lastChoices().grayFilterIndex)]
                .name;
        if (const size_t cut = name.find(" ("); cut != std::string::npos) name.resize(cut);
        return name + " filter";
    }
    std::string name = UndoCommandName(frame, id);
    if (id == cmd::Threshold) {
        for (int k = 0; k < kUserOverlayCount; ++k) {
            const auto i = static_cast<size_t>(k);
            if (!(before.planes[i].bitmap == after.planes[i].bitmap) ||
                before.planes[i].thresholdLevels != after.planes[i].thresholdLevels)
                name += " Overlay " + std::to_string(k + 1);
        }
    }
    return name;
}

}  // namespace

UndoHistory& UndoHistoryOf(FrameWindow& frame, ImageWindow& window) {
    return StoreOf(frame, window).history;
}

std::string UndoCommandName(FrameWindow& frame, int id) {
    QAction* a = frame.action(id);
    if (!a) return "Command " + std::to_string(id);
    QString text = a->text();
    text = text.section(QLatin1Char('\t'), 0, 0);
    text.remove(QLatin1Char('&'));
    while (text.endsWith(QLatin1Char('.'))) text.chop(1);
    return text.trimmed().toStdString();
}

// A command run from inside another belongs to the outer one's step: two steps over the
// same change would undo it twice.
static int watchDepth = 0;

struct UndoWatch::Seen {
    QPointer<UndoStore> store;
    UndoSnapshot before;
};

namespace {

// Image math and clearfield write to the image chosen in their dialogs, which need not be
// the active one: every open image is watched for them.
bool MayChangeAnother(int id) {
    return id == cmd::ImageMath || id == cmd::Clearfield;
}

// Without memory for a snapshot the work still runs, unrecorded: undo must never be the
// reason a command fails.
bool Capture(FrameWindow& frame, const std::vector<ImageWindow*>& windows,
             std::vector<UndoWatch::Seen>& seen) {
    try {
        for (ImageWindow* w : windows)
            seen.push_back({&StoreOf(frame, *w), CaptureUndoSnapshot(w->record())});
    } catch (const std::bad_alloc&) {
        seen.clear();
        return false;
    }
    return true;
}

UndoRecordResult Keep(FrameWindow& frame, UndoStore& store, const std::string& name,
                      const UndoSnapshot& before, const ImageRecord& after) {
    UndoRecordResult result = UndoRecordResult::TooLarge;
    try {
        result = store.history.Record(name, before, after);
    } catch (const std::bad_alloc&) {
        store.history.Clear();  // a half-kept step must not be undone into
    }
    if (result == UndoRecordResult::TooLarge) {
        store.lines.clear();
        frame.SetStatusText(QString::fromStdString(MessageText(msg::UndoStepTooLarge)));
    }
    // A press taken before this change would record it a second time on release.
    if (result != UndoRecordResult::NoChange) store.pressed.reset();
    return result;
}

// Pixels and planes as they were, whatever the marks say.
bool SameContent(const UndoSnapshot& before, const ImageRecord& now) {
    if (!(before.image == now.image)) return false;
    for (size_t k = 0; k < before.planes.size(); ++k)
        if (!(before.planes[k].bitmap == now.planes[k].bitmap)) return false;
    return true;
}

ImageWindow* WindowOfStore(UndoStore* store) {
    return store ? qobject_cast<ImageWindow*>(store->parent()) : nullptr;
}

}  // namespace

UndoWatch::UndoWatch(FrameWindow& frame, int id) : frame_(frame), id_(id) {
    if (watchDepth > 0 || !Watched(id)) return;
    ImageWindow* w = frame.currentImageWindow();
    if (!w) return;
    // Choosing a mode changes no image (the annotation target it marks is a choice of the
    // mode); only a stroke the change of mode ends is kept, as the stroke.
    if (id == cmd::FloodMode || id == cmd::ManualMode || id == cmd::AnnotationMode ||
        id == cmd::SelectionMode) {
        const UndoStore* store = FindStore(*w);
        if (!store || !store->pressed || frame.mode() != kAnnotationMode) return;
        strokeEnded_ = true;
    }
    std::vector<ImageWindow*> windows{w};
    if (MayChangeAnother(id))
        for (ImageWindow* other : frame.imageWindows())
            if (other != w) windows.push_back(other);
    if (!Capture(frame, windows, seen_)) return;
    // A command in the middle of a stroke (leaving the mode ends it) keeps the stroke in its
    // own step: the state before is the one from before the stroke began.
    if (UndoStore* store = seen_[0].store.data(); store && store->pressed) {
        seen_[0].before = std::move(*store->pressed);
        store->pressed.reset();
    }
    ++watchDepth;
    StepRecorder& recorder = StepRecorderOf(frame);
    if (recorder.IsRecorded(w->record())) recordedLines_ = recorder.lines().size() + 1;
}

UndoWatch::~UndoWatch() {
    if (seen_.empty()) return;
    --watchDepth;
    for (size_t i = 0; i < seen_.size(); ++i) {
        // The history follows a window replaced by a new one (colour to mono); a window
        // closed by the command took its history with it.
        UndoStore* found = seen_[i].store.data();
        ImageWindow* w = WindowOfStore(found);
        if (!w) continue;
        UndoStore& store = *found;
        UndoSnapshot& before = seen_[i].before;
        const bool saved =
            (id_ == cmd::Save || id_ == cmd::SaveImageAs) && w->record().modified == 0;
        if (saved && SameContent(before, w->record())) {
            // Saving clears the modified marks; that is not a change to undo. Only what a
            // save did to the pixels (overlays merged in) becomes a step, and that step
            // gives the marks back: the overlays it restores are not in the file.
            before.modified = w->record().modified;
            for (int k = 0; k < kOverlayCount; ++k)
                before.planes[static_cast<size_t>(k)].modified =
                    w->record().planes[static_cast<size_t>(k)].modified;
        }
        const std::string name =
            strokeEnded_ ? "Annotation stroke" : StepName(frame_, id_, before, w->record());
        const UndoRecordResult result = Keep(frame_, store, name, before, w->record());
        if (i == 0 && result == UndoRecordResult::Recorded && recordedLines_ > 0) {
            StepRecorder& recorder = StepRecorderOf(frame_);
            if (recorder.IsRecorded(w->record())) {
                std::vector<std::string> added = Lines(recorder.lines(), recordedLines_ - 1);
                if (!added.empty()) store.lines[store.history.undoIds().front()] = std::move(added);
            }
        }
        if (saved) store.history.MarkSaved();
    }
    RefreshUndoItems(frame_);
}

UndoScope::UndoScope(FrameWindow& frame, ImageWindow& window, std::string name)
    : frame_(frame), name_(std::move(name)) {
    if (watchDepth > 0) return;  // inside a command, whose own step takes the change
    Capture(frame, {&window}, seen_);
}

UndoScope::~UndoScope() {
    if (seen_.empty()) return;
    if (ImageWindow* w = WindowOfStore(seen_[0].store.data()))
        Keep(frame_, *seen_[0].store, name_, seen_[0].before, w->record());
    RefreshUndoItems(frame_);
}

void MoveUndoHistory(ImageWindow& from, ImageWindow& to) {
    UndoStore* store = FindStore(from);
    if (!store) return;
    if (UndoStore* old = FindStore(to)) delete old;
    store->setParent(&to);
}

namespace {

// A polyline or freehand stroke spans several presses and ends with the right button; the
// whole stroke is one step, from its first press to its end.
bool StrokeGoesOn(FrameWindow& frame, int mode) {
    if (mode != kAnnotationMode) return false;
    const AnnotationMode* annotation = AnnotationMode::Of(frame);
    return annotation && annotation->strokeInProgress();
}

}  // namespace

void UndoMousePress(FrameWindow& frame, ImageWindow& window) {
    UndoStore& store = StoreOf(frame, window);
    if (store.pressed && StrokeGoesOn(frame, frame.mode())) return;
    store.pressed = CaptureUndoSnapshot(window.record());
}

void UndoMouseRelease(FrameWindow& frame, ImageWindow& window, int mode) {
    UndoStore& store = StoreOf(frame, window);
    if (!store.pressed || StrokeGoesOn(frame, mode)) return;
    const UndoSnapshot before = std::move(*store.pressed);
    store.pressed.reset();
    const char* name = mode == kAnnotationMode ? "Annotation stroke"
                       : mode == kFloodMode    ? "Flood mark"
                                               : "Mouse edit";
    Keep(frame, store, name, before, window.record());
    RefreshUndoItems(frame);
}

void RefreshUndoItems(FrameWindow& frame) {
    ImageWindow* w = frame.currentImageWindow();
    UndoStore* store = w ? FindStore(*w) : nullptr;
    UndoHistory* h = store ? &store->history : nullptr;
    if (QAction* a = frame.action(cmd::Undo)) {
        const bool can = h && h->canUndo();
        a->setEnabled(can);
        a->setText(can ? QStringLiteral("&Undo %1\tAlt+Backspace")
                             .arg(QString::fromStdString(h->undoName()))
                       : QStringLiteral("&Undo\tAlt+Backspace"));
    }
    if (QAction* a = frame.action(cmd::Redo)) {
        const bool can = h && h->canRedo();
        a->setEnabled(can);
        a->setText(can ? QStringLiteral("R&edo %1\tAlt+Shift+Backspace")
                             .arg(QString::fromStdString(h->redoName()))
                       : QStringLiteral("R&edo\tAlt+Shift+Backspace"));
    }
    const std::vector<std::string> names = h ? h->undoNames() : std::vector<std::string>{};
    for (int k = 0; k < kHistorySlots; ++k) {
        QAction* a = frame.action(cmd::HistoryFirst + k);
        if (!a) continue;
        const bool shown = static_cast<size_t>(k) < names.size();
        a->setVisible(shown || k == 0);
        a->setEnabled(shown);
        // Keys 1…9 and 0 for the first ten; "&1" on the eleventh would share the first's key.
        const QString number = k < 9    ? QStringLiteral("&%1").arg(k + 1)
                               : k == 9 ? QStringLiteral("1&0")
                                        : QString::number(k + 1);
        a->setText(shown ? QStringLiteral("Undo %1 %2")
                               .arg(number, QString::fromStdString(names[static_cast<size_t>(k)]))
                         : QStringLiteral("(nothing to undo)"));
    }
}

void RegisterUndoCommands(FrameWindow& frame) {
    FrameWindow* f = &frame;
    frame.RegisterImageCommand(cmd::Undo, [f](ImageWindow& w, bool) { return UndoOn(*f, w, 1); });
    frame.RegisterImageCommand(cmd::Redo, [f](ImageWindow& w, bool) { return RedoOn(*f, w); });
    for (int k = 0; k < kHistorySlots; ++k) {
        frame.RegisterImageCommand(cmd::HistoryFirst + k,
                                   [f, k](ImageWindow& w, bool) { return UndoOn(*f, w, k + 1); });
    }
    QObject::connect(frame.mdiArea(), &QMdiArea::subWindowActivated, &frame,
                     [f](QMdiSubWindow*) { RefreshUndoItems(*f); });
    RefreshUndoItems(frame);
}

}  // namespace orvel
