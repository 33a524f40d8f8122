#pragma once
// "Image Capture" (CAPTURE): grabs still frames and live video from the configured board
// into image windows. Live video runs on a timer of the event loop; each grab runs on the
// driver's worker thread and the frame is put into its window when it arrives.

#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <memory>
#include <mutex>

#include "core/capture/capture_session.h"

class QPushButton;
class QRadioButton;

namespace orvel {

class FrameWindow;
class ImageWindow;
class Settings;

class CaptureDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 55298;
    /// Failed grabs in a row after which live video stops.
    static constexpr int kMaxFailedGrabs = 10;

    CaptureDialog(FrameWindow& frame, Settings& settings);
    ~CaptureDialog() override;

    /// Opens the driver; false when the dialog is not to be shown.
    bool Open();
    /// Opens, runs and closes the dialog.
    static int Run(FrameWindow& frame, Settings& settings);

    /// Capture (103).
    void Capture();
    /// Live (101).
    void Live();
    /// Close (104, Escape, the system close).
    void CloseCapture();

    bool liveRunning() const { return liveRunning_; }
    bool liveRequested() const { return liveRequested_; }
    CaptureSession& session() { return session_; }
    /// How long a grab may take before live video is given up (5 s; tests shorten it).
    static int& GrabTimeoutMs();

    QPushButton* liveButton() const { return live_; }
    QPushButton* captureButton() const { return capture_; }
    QPushButton* closeButton() const { return close_; }
    QRadioButton* newWindowButton() const { return newWindow_; }
    QRadioButton* sameWindowButton() const { return sameWindow_; }
    QRadioButton* colourButton() const { return colour_; }
    QRadioButton* monoButton() const { return mono_; }

  public slots:
    void reject() override;

  private:
    /// Grabs one frame into the window the Capture Into buttons choose (asking to save a
    /// changed image first); the window, or null when nothing was grabbed.
    ImageWindow* GrabOne();
    ImageWindow* ShowFrame(ImageWindow* target, Dib dib);
    void MarkCaptured(ImageWindow& w);
    void StopLive();
    void LiveTick();
    void LiveFrameArrived(GrabResult result);
    void LiveTimedOut();
    void Status(int id);

    FrameWindow& frame_;
    Settings& settings_;
    CaptureSession session_;
    bool opened_ = false;
    bool closed_ = false;
    bool liveRequested_ = false;
    bool liveRunning_ = false;
    int failedGrabs_ = 0;
    QPointer<ImageWindow> liveWindow_;
    QTimer liveTimer_;
    QTimer watchdog_;
    /// Where the worker thread posts a grabbed frame; emptied (under its lock) when the
    /// dialog goes, so a frame that arrives later is dropped.
    struct FrameSink;
    std::shared_ptr<FrameSink> sink_;

    QPushButton* live_;
    QPushButton* capture_;
    QPushButton* close_;
    QPushButton* help_;
    QRadioButton* newWindow_;
    QRadioButton* sameWindow_;
    QRadioButton* colour_;
    QRadioButton* mono_;
};

}  // namespace orvel
