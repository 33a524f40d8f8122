#pragma once
// The help window: bundled HTML pages keyed by help context number.

#include <QWidget>

class QTextBrowser;

namespace orvel {

class HelpWindow : public QWidget {
    Q_OBJECT
  public:
    explicit HelpWindow(QWidget* parent = nullptr);
    /// Shows the page of `context`; an unknown number shows the index.
    void ShowContext(int context);
    /// The context whose page is shown (the index's number after a fallback).
    int shownContext() const { return shown_; }
    /// Whether a page exists for `context`.
    static bool HasPage(int context);

  private:
    QTextBrowser* browser_;
    int shown_ = 0;
};

}  // namespace orvel
