#pragma once
// "Frame Grabbers" (FG_SETUP): chooses the board and runs the board's own setup.

#include <QDialog>

#include "core/capture/capture_session.h"

class QComboBox;
class QPushButton;

namespace orvel {

class FrameWindow;
class Settings;

class FrameGrabberDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 53258;
    /// Result when the dialog ends by Cancel or Escape.
    static constexpr int kCancelled = 25208;

    FrameGrabberDialog(FrameWindow& frame, Settings& settings);
    /// Runs the dialog; 0, or 25208 when it was cancelled.
    static int Run(FrameWindow& frame, Settings& settings);

    const BoardSelection& selection() const { return selection_; }
    QComboBox* list() const { return list_; }
    QPushButton* setupButton() const { return setup_; }
    QPushButton* okButton() const { return ok_; }
    QPushButton* cancelButton() const { return cancel_; }

    /// "&Setup..." (102): the selected board's setup; 0 when the driver accepted.
    int Setup();
    /// OK (103).
    void Ok();

  public slots:
    void reject() override;

  private:
    FrameWindow& frame_;
    Settings& settings_;
    BoardSelection selection_;
    QComboBox* list_;
    QPushButton* ok_;
    QPushButton* cancel_;
    QPushButton* setup_;
    QPushButton* help_;
};

}  // namespace orvel
