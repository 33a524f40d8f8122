#pragma once
// The progress box of long operations: a QProgressDialog that appears when the work takes
// longer than a moment, with a Cancel button that the loop sees on its next step.

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <memory>

#include "core/base/progress.h"

namespace orvel {

/// The box is made on the first step, so a question or refusal that comes before the work
/// never has a box over it, and it shows only after kShowAfterMs of work. While a message box
/// is up (see ProgressQuiet) every box is hidden and none appears. Each step lets events
/// through at most every kPumpMs, so Cancel answers within a fraction of a second; the user's
/// input to anything but the box is dropped meanwhile, as the work owns the program.
class QtProgress : public QObject, public Progress {
  public:
    static constexpr int kShowAfterMs = 400;
    static constexpr int kPumpMs = 15;

    explicit QtProgress(const QString& title, QWidget* parent = nullptr);
    ~QtProgress() override;
    bool Step(int64_t done, int64_t total) override;
    void SetRange(int fromPercent, int toPercent) override;
    void SetText(const std::string& title, const std::string& line) override;

    /// The box once made (for tests and the owner).
    QProgressDialog* box() const { return box_.get(); }
    bool canceled() const { return canceled_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Pump();

    QString title_, line_;
    QPointer<QWidget> parent_;
    std::unique_ptr<QProgressDialog> box_;
    QElapsedTimer started_, lastPump_;
    int from_ = 0, to_ = 100;
    bool canceled_ = false;
};

/// Hides every progress box for its lifetime and keeps new ones from showing: held around
/// each message box, so a question or an error is never covered and Cancel cannot be pressed
/// in place of its answer.
class ProgressQuiet {
  public:
    ProgressQuiet();
    ~ProgressQuiet();
    ProgressQuiet(const ProgressQuiet&) = delete;
    ProgressQuiet& operator=(const ProgressQuiet&) = delete;
};

}  // namespace orvel
