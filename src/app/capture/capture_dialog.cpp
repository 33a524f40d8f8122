/*
 * Turns frames from the capture driver into images in MDI windows, one at a time or as repeated
 * live replacements. Run opens the session, shows the dialog and closes it again. A still grab
 * blocks the dialog's thread in GrabOne; live video takes its first frame the same way, then
 * LiveTick starts worker-thread grabs whose results reach LiveFrameArrived as queued calls, with
 * watchdog_ limiting the wait. liveRequested_ records that live was asked for, liveRunning_ that
 * the dialog itself fetches the frames. MarkCaptured tags windows that the destructor later flags
 * as unsaved.
 */
#include "app/capture/capture_dialog.h"

#include <QApplication>
#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QMdiArea>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/capture/capture_commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "app/shell/status_line.h"
#include "app/shell/user_input.h"
#include "core/base/msg.h"
#include "core/base/settings.h"
#include "core/base/string_table.h"
#include "core/process/image_names.h"

namespace orvel {

namespace {

// Dynamic property that marks a window filled by this dialog; MarkCaptured sets it and the
// destructor removes it.
constexpr const char* kNewCapture = "newCapture";

// An id without a string gives an empty QString, not a null pointer passed on to Qt.
QString Text(int id) {
    const char* s = LookupString(id);
    return s ? QString::fromUtf8(s) : QString();
}

}  // namespace

// Grab callbacks hold their own shared_ptr to this, so the mutex is still there to lock after the
// dialog is gone.
struct CaptureDialog::FrameSink {
    std::mutex mutex;
    CaptureDialog* dialog = nullptr;
};

int& CaptureDialog::GrabTimeoutMs() {
    static int ms = 5000;
    return ms;
}

CaptureDialog::CaptureDialog(FrameWindow& frame, Settings& settings)
    : QDialog(&frame),
      frame_(frame),
      settings_(settings),
      session_(
          settings, frame.prompter(),
          [p = &frame.prompter()](const std::string& lib, const std::optional<DriverVersion>& v) {
              return CheckDriverVersion(*p, lib, v);
          },
          static_cast<QWidget*>(this)),
      sink_(std::make_shared<FrameSink>()) {
    sink_->dialog = this;
    setObjectName("CAPTURE");
    setWindowTitle("Image Capture");
    live_ = new QPushButton("&Live", this);
    live_->setObjectName("live");
    capture_ = new QPushButton("Ca&pture", this);
    capture_->setObjectName("capture");
    close_ = new QPushButton("&Close", this);
    close_->setObjectName("close");
    close_->setDefault(true);
    help_ = new QPushButton("&Help", this);
    help_->setObjectName("help");
    // Push buttons in a dialog are auto-default, so without this the focused one would take Enter
    // away from Close.
    for (QPushButton* b : {live_, capture_, help_}) b->setAutoDefault(false);

    // Radio buttons exclude only siblings under the same parent, so each pair needs its own group
    // box to be chosen independently.
    auto* into = new QGroupBox("Capture Into", this);
    newWindow_ = new QRadioButton("&New Window", into);
    newWindow_->setObjectName("newWindow");
    sameWindow_ = new QRadioButton("&Same Window", into);
    sameWindow_->setObjectName("sameWindow");
    auto* intoLayout = new QVBoxLayout(into);
    intoLayout->addWidget(newWindow_);
    intoLayout->addWidget(sameWindow_);
    auto* mode = new QGroupBox("Capture Mode", this);
    colour_ = new QRadioButton("Col&or", mode);
    colour_->setObjectName("colour");
    mono_ = new QRadioButton("&Monochrome", mode);
    mono_->setObjectName("mono");
    auto* modeLayout = new QVBoxLayout(mode);
    modeLayout->addWidget(colour_);
    modeLayout->addWidget(mono_);

    auto* grid = new QGridLayout(this);
    grid->addWidget(into, 0, 0);
    grid->addWidget(mode, 1, 0);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {live_, capture_, close_, help_}) buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 1, 2, 1);

    connect(live_, &QPushButton::clicked, this, &CaptureDialog::Live);
    connect(capture_, &QPushButton::clicked, this, &CaptureDialog::Capture);
    connect(close_, &QPushButton::clicked, this, &CaptureDialog::CloseCapture);
    connect(help_, &QPushButton::clicked, this, [this] { frame_.ShowHelp(kHelpContext); });
    // Connected to clicked, not toggled: setChecked in Open then shows the stored choice without
    // sending it back to the session.
    connect(colour_, &QRadioButton::clicked, this,
            [this] { session_.SetMode(capture_ctl::Colour); });
    connect(mono_, &QRadioButton::clicked, this, [this] { session_.SetMode(capture_ctl::Mono); });
    connect(newWindow_, &QRadioButton::clicked, this,
            [] { ProgramCaptureChoices().target = capture_ctl::NewWindow; });
    connect(sameWindow_, &QRadioButton::clicked, this,
            [] { ProgramCaptureChoices().target = capture_ctl::SameWindow; });

    liveTimer_.setTimerType(Qt::PreciseTimer);
    connect(&liveTimer_, &QTimer::timeout, this, &CaptureDialog::LiveTick);
    watchdog_.setSingleShot(true);
    connect(&watchdog_, &QTimer::timeout, this, &CaptureDialog::LiveTimedOut);
}

CaptureDialog::~CaptureDialog() {
    {
        // A worker posting right now finishes first; later ones find no dialog. Frames
        // already posted are discarded with this object's pending events.
        std::lock_guard lock(sink_->mutex);
        sink_->dialog = nullptr;
    }
    liveRunning_ = liveRequested_ = false;
    // Captured windows could not be modified while live replacement was possible; now they
    // hold images that were never saved.
    for (ImageWindow* w : frame_.imageWindows()) {
        if (!w->property(kNewCapture).toBool()) continue;
        // An invalid QVariant removes the property, so a later capture dialog does not flag this
        // window again after the user has saved it.
        w->setProperty(kNewCapture, QVariant());
        w->record().modified = 1;
    }
    // In Run the session has already been closed by CloseCapture, so Close must accept a second
    // call; this one serves a dialog destroyed without it.
    session_.Close();
}

bool CaptureDialog::Open() {
    liveRequested_ = liveRunning_ = false;
    if (!session_.Open([this](const std::string& name) {
            frame_.SetStatusText(QString::fromStdString(name));
        }))
        return false;
    opened_ = true;
    // With the capability unknown the dialog is still shown, with its buttons as the constructor
    // left them.
    if (!session_.capabilityKnown()) return true;
    colour_->setEnabled(session_.modeButtonsEnabled());
    mono_->setEnabled(session_.modeButtonsEnabled());
    live_->setEnabled(session_.liveEnabled());
    // Any mode but Mono selects Color, and any target but SameWindow selects New Window.
    const CaptureChoices& c = ProgramCaptureChoices();
    (c.mode == capture_ctl::Mono ? mono_ : colour_)->setChecked(true);
    (c.target == capture_ctl::SameWindow ? sameWindow_ : newWindow_)->setChecked(true);
    return true;
}

int CaptureDialog::Run(FrameWindow& frame, Settings& settings) {
    CaptureDialog dialog(frame, settings);
    if (!dialog.Open()) return 0;
    frame.RunDialog(dialog, kHelpContext);
    // Does nothing when a button or Escape has already closed the capture; otherwise it stops live
    // video before the dialog is destroyed.
    dialog.CloseCapture();
    return 0;
}

// Id 0 clears the status text.
void CaptureDialog::Status(int id) {
    frame_.SetStatusText(id ? Text(id) : QString());
    // A still grab waits for the driver on this thread: paint the step now, not after it.
    frame_.statusLine()->repaint();
}

// While the dialog runs live video itself, this only stops it. Otherwise it takes one still frame,
// then has the session start its monitor live and clears both live flags so that Live can be
// pressed again.
void CaptureDialog::Capture() {
    if (liveRunning_) {
        // The last frame stays in its window.
        StopLive();
        return;
    }
    {
        WaitCursor wait;
        GrabOne();
    }
    session_.StartMonitorLive();
    activateWindow();
    liveRequested_ = liveRunning_ = false;
}

ImageWindow* CaptureDialog::GrabOne() {
    // The MDI area's current child: while this dialog has the focus the area has no
    // "active" one.
    ImageWindow* active = qobject_cast<ImageWindow*>(frame_.mdiArea()->currentSubWindow());
    // Null means a new window. That is also the outcome for Same Window when the current child is
    // missing or is not an image window.
    ImageWindow* target =
        ProgramCaptureChoices().target == capture_ctl::NewWindow ? nullptr : active;
    // Asked before the grab, so a refusal leaves both the driver and the old image untouched.
    if (target && !frame_.QueryCloseImage(*target, false)) return nullptr;
    Status(msg::CapturingFrameBuffer);
    const auto result = session_.driver().Grab(std::chrono::milliseconds(GrabTimeoutMs()));
    // An empty result means the wait ran out. The message gives whole seconds, at least 1: 5000 ms
    // reads 5, and 200 ms would divide to 0 but reads 1.
    if (!result) {
        Status(0);
        MessageBoxById(frame_.prompter(), msg::LiveGrabTimedOut, kButtonOk | kIconWarning,
                       std::max(1, GrabTimeoutMs() / 1000));
        return nullptr;
    }
    if (result->step == GrabResult::GrabFailed) {
        Status(0);
        return nullptr;
    }
    Status(msg::ConvertingFrame);
    if (!result->ok()) {
        Status(0);
        return nullptr;
    }
    Status(msg::DisplayingImage);
    ImageWindow* w = ShowFrame(target, result->dib);
    Status(0);
    return w;
}

ImageWindow* CaptureDialog::ShowFrame(ImageWindow* target, Dib dib) {
    if (target) {
        target->ReplaceImage(std::move(dib));
    } else {
        // Each new window gets its own generated image name, and the document is handed over to
        // the frame with the window.
        auto doc = std::make_unique<ImageDocument>(CreateImageRecord(MakeImageName()));
        doc->record().SetImage(std::move(dib));
        target = frame_.CreateImageWindow(std::move(doc));
        if (!target) return nullptr;
    }
    MarkCaptured(*target);
    return target;
}

// Makes the image count as unmodified and without a file, overlay planes included, so live
// replacement is not held up by unsaved changes. The property remembers that the image was in fact
// never saved.
void CaptureDialog::MarkCaptured(ImageWindow& w) {
    w.setProperty(kNewCapture, true);
    ImageRecord& r = w.record();
    r.hasFile = 0;
    r.modified = 0;
    r.ovlDisplay = 0;
    for (int i = 0; i < kUserOverlayCount; ++i) r.planes[static_cast<size_t>(i)].modified = 0;
}

void CaptureDialog::Live() {
    // A second press is ignored until StopLive or Capture clears the request.
    if (liveRequested_ || !opened_) return;
    liveRequested_ = true;
    QMdiArea* mdi = frame_.mdiArea();
    QWidget* target = nullptr;
    ImageWindow* active = qobject_cast<ImageWindow*>(mdi->currentSubWindow());
    if (active) {
        target = active;
    } else {
        // With no image window to show video in, the children are minimized to uncover the MDI
        // area, which becomes the target.
        for (QMdiSubWindow* w : mdi->subWindowList()) w->showMinimized();
        target = mdi;
    }
    const int rc = session_.driver().fn().winLive(0, reinterpret_cast<uintptr_t>(target));
    // The driver leaves the display to the program, so frames are fetched here. After any other
    // code liveRunning_ stays false, and Capture then takes a still frame instead of stopping
    // live.
    if (rc == FG_SHOW_LIVE_YOURSELF) {
        liveRunning_ = true;
        failedGrabs_ = 0;
        ImageWindow* first = nullptr;
        {
            WaitCursor wait;
            first = GrabOne();
        }
        // GrabOne can put up a question or message, so liveRunning_ is tested again before the
        // timer starts.
        if (first && liveRunning_) {
            liveWindow_ = first;
            // The interval is divided by 1000 for the millisecond timer and kept at 1 or more:
            // 33333 gives 33, while 500 would give 0 and becomes 1.
            const int ms = std::max(1, session_.frameInterval() / 1000);
            liveTimer_.start(ms);
        } else {
            liveRunning_ = liveRequested_ = false;
        }
    }
    activateWindow();
}

void CaptureDialog::LiveTick() {
    // liveWindow_ is a QPointer and turns null when its window is destroyed, which ends live
    // video.
    if (!liveRunning_ || !liveWindow_) {
        StopLive();
        return;
    }
    // A grab still under way skips this tick; the watchdog decides when it has taken too long.
    if (watchdog_.isActive() || session_.driver().busy()) return;
    Status(msg::LiveCaptureGrabFrame);
    const bool started = session_.driver().StartGrab([sink = sink_](GrabResult r) {
        // Runs on the driver's worker thread: hand the copied frame to the dialog's thread.
        std::lock_guard lock(sink->mutex);
        // The lock is held across the test and the post, so the destructor cannot clear the
        // pointer between them.
        if (CaptureDialog* d = sink->dialog)
            QMetaObject::invokeMethod(
                d, [d, r = std::move(r)]() mutable { d->LiveFrameArrived(std::move(r)); },
                Qt::QueuedConnection);
    });
    // Started after the grab without a race: the frame arrives as a queued call on this thread, so
    // LiveFrameArrived cannot stop the watchdog before this line has run.
    if (started) watchdog_.start(GrabTimeoutMs());
}

void CaptureDialog::LiveFrameArrived(GrabResult result) {
    watchdog_.stop();
    // A frame that was under way when live video stopped is dropped here.
    if (!liveRunning_) return;
    if (!liveWindow_) {
        StopLive();
        return;
    }
    if (result.ok()) {
        // Only failures in a row count: nine failures and one good frame start again from 0, while
        // a tenth straight failure stops live video.
        failedGrabs_ = 0;
        Status(msg::LiveCaptureReplaceImage);
        liveWindow_->ReplaceImage(std::move(result.dib));
        MarkCaptured(*liveWindow_);
        Status(0);
        return;
    }
    Status(0);
    if (++failedGrabs_ >= kMaxFailedGrabs) {
        // Stopped before the message, so no timer tick starts another grab while it is up.
        StopLive();
        MessageBoxById(frame_.prompter(), msg::LiveFailedGrabs, kButtonOk | kIconWarning,
                       kMaxFailedGrabs);
    }
}

// Gives up waiting but does not cancel the driver's grab; if its frame still comes,
// LiveFrameArrived finds liveRunning_ false and discards it.
void CaptureDialog::LiveTimedOut() {
    if (!liveRunning_) return;
    StopLive();
    Status(0);
    MessageBoxById(frame_.prompter(), msg::LiveGrabTimedOut, kButtonOk | kIconWarning,
                   std::max(1, GrabTimeoutMs() / 1000));
}

void CaptureDialog::StopLive() {
    liveTimer_.stop();
    watchdog_.stop();
    liveRunning_ = liveRequested_ = false;
}

void CaptureDialog::CloseCapture() {
    // Reached from the Close button, from reject and again from Run, so only the first call acts.
    if (closed_) return;
    closed_ = true;
    StopLive();
    session_.Close();
    done(QDialog::Rejected);
    if (ImageWindow* w = frame_.currentImageWindow()) w->view()->viewport()->update();
}

// Qt sends Escape and the window's close button here, so they shut the session down just as Close
// does.
void CaptureDialog::reject() {
    CloseCapture();
}

}  // namespace orvel
