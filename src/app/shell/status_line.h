#pragma once
// The one-line status bar along the bottom of the frame: menu help, short notes and the
// cursor readout.

#include <QString>
#include <QWidget>
#include "core/base/msg.h"

namespace orvel {

class Prompter;

/// Longest text the line keeps.
inline constexpr int kStatusTextLimit = 400;

class StatusLine : public QWidget {
    Q_OBJECT
  public:
    explicit StatusLine(Prompter& prompter, QWidget* parent = nullptr);

    /// Shows `text` exactly as given (it is never used as a format again); empty clears the
    /// line. A text over 400 characters is cut there and reported with msg::InternalError /
    /// msg::StatuslineError.
    void SetStatusText(const QString& text);
    /// The readout variant: drawn opaque, padded so no remains of a longer line stay.
    void SetStatusReadout(const QString& text);
    const QString& text() const { return text_; }

    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent*) override;

  private:
    QString Limit(const QString& text);
    Prompter& prompter_;
    QString text_;
};

}  // namespace orvel
