#pragma once
// The help window: bundled HTML pages keyed by help context number.

#include <QWidget>

class QTextBrowser;

namespace orvel {

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);
    /// Shows the page of `context`; an unknown number shows the index. Asked for while a
    /// modal dialog is up, the window stands in front of that dialog and takes input until
    /// the dialog closes.
    void ShowContext(int context);
    /// The context whose page is shown (the index's number after a fallback).
    int shownContext() const { return shown_; }
    /// Whether a page exists for `context`.
    static bool HasPage(int context);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void Reparent(QWidget* owner);
    /// Moves the window beside `owner` (a dialog) or over its middle (the frame).
    void Place(const QWidget& owner, bool beside);

    QWidget* home_ = nullptr;
    QTextBrowser* browser_;
    int shown_ = 0;
};

}  // namespace orvel
