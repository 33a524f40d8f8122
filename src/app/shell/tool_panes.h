#pragma once
// The tool bar along the top of the frame and the floating "Tools" toolbox. Their buttons
// are the frame's own command actions, so a button is greyed, checked and dispatched exactly
// like its menu item.

#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <QWidget>

namespace orvel {

class FrameWindow;

/// The 32 × 32 picture of a tool button from the resource ":/icons/<name>.svg" (`name` as the
/// button tables give it: "open", "save", "zoomin", …); a blank picture for an unknown name.
QIcon ToolIcon(const QString& name);

class ToolPanes : public QObject {
  public:
    explicit ToolPanes(FrameWindow& frame);
    ~ToolPanes() override;

    void ShowToolBar(bool show);
    bool IsToolBarShown() const;
    static constexpr int ToolBarHeight() { return 44; }
    QToolBar* toolBar() const { return toolBar_; }

    void ShowToolbox(bool show);
    bool IsToolboxShown() const;
    QWidget* toolbox() const { return toolbox_; }

  private:
    FrameWindow& frame_;
    QPointer<QToolBar> toolBar_;
    QPointer<QWidget> toolbox_;
};

}  // namespace orvel
