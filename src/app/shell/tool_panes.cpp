#include "app/shell/tool_panes.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSvgRenderer>
#include <QToolBar>
#include <QToolButton>
#include <iterator>

#include "app/shell/commands.h"
#include "app/shell/frame_window.h"

namespace orvel {

namespace {

struct ToolButton {
    int id;
    const char* icon;
    int command;
    bool gapBefore;
};

// The tool bar: 15 buttons, the last four the mode group.
constexpr ToolButton kToolBar[] = {
    {100, "open", 1025, true},      {101, "save", 1004, false},    {102, "zoomin", 3006, true},
    {103, "zoomout", 3007, false},  {104, "workshet", 7000, true}, {105, "plot", 7006, false},
    {106, "tools", 10010, true},    {107, "stretch", 10004, true}, {108, "thrshold", 6013, false},
    {109, "count", 6027, true},     {110, "imaginfo", 3008, true}, {111, "measure", 6025, true},
    {112, "floodfil", 6026, false}, {113, "annote", 9009, false},  {114, "selmode", 2008, false},
};

// The toolbox: ten buttons in two columns.
constexpr ToolButton kToolbox[] = {
    {101, "lut", 3005, false},     {102, "camera", 3002, false},    {103, "overlay", 15005, false},
    {104, "restore", 2011, false}, {105, "gray_flt", 10000, false}, {106, "dupimage", 2012, false},
    {107, "cut", 2002, false},     {108, "crop", 2007, false},      {109, "copy", 2003, false},
    {110, "paste", 2004, false},
};

// A toolbox window that unchecks its menu item when its own close box closes it.
class ToolboxWindow : public QWidget {
  public:
    ToolboxWindow(QWidget* parent, QAction* item) : QWidget(parent, Qt::Tool), item_(item) {}

  protected:
    void closeEvent(QCloseEvent* e) override {
        if (item_) item_->setChecked(false);
        QWidget::closeEvent(e);
    }

  private:
    QPointer<QAction> item_;
};

}  // namespace

// Rendered once into a 32 × 32 pixmap rather than left to the icon engine, so the buttons
// look the same whatever icon plugins the system has.
QIcon ToolIcon(const QString& name) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QSvgRenderer svg(QStringLiteral(":/icons/%1.svg").arg(name));
    if (svg.isValid()) {
        QPainter p(&pm);
        svg.render(&p);
    }
    return QIcon(pm);
}

ToolPanes::ToolPanes(FrameWindow& frame) : QObject(&frame), frame_(frame) {}

ToolPanes::~ToolPanes() = default;

void ToolPanes::ShowToolBar(bool show) {
    if (show && !toolBar_) {
        toolBar_ = new QToolBar("Tool Bar", &frame_);
        toolBar_->setObjectName("ToolBar");
        toolBar_->setMovable(false);
        toolBar_->setIconSize(QSize(32, 32));
        toolBar_->setFixedHeight(ToolBarHeight());
        for (const ToolButton& b : kToolBar) {
            QAction* a = frame_.action(b.command);
            if (!a) continue;
            if (b.gapBefore) toolBar_->addSeparator();
            if (a->icon().isNull()) a->setIcon(ToolIcon(b.icon));
            toolBar_->addAction(a);
        }
        frame_.addToolBar(Qt::TopToolBarArea, toolBar_);
    } else if (!show && toolBar_) {
        frame_.removeToolBar(toolBar_);
        delete toolBar_;
    }
    if (QAction* a = frame_.action(cmd::ToolBar)) a->setChecked(IsToolBarShown());
}

bool ToolPanes::IsToolBarShown() const {
    return toolBar_ != nullptr;
}

void ToolPanes::ShowToolbox(bool show) {
    if (show && !toolbox_) {
        auto* box = new ToolboxWindow(&frame_, frame_.action(cmd::Toolbox));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setObjectName("Toolbox");
        box->setWindowTitle("Tools");
        auto* grid = new QGridLayout(box);
        grid->setSpacing(5);
        grid->setContentsMargins(5, 5, 5, 5);
        int i = 0;
        for (const ToolButton& b : kToolbox) {
            QAction* a = frame_.action(b.command);
            auto* button = new QToolButton(box);
            button->setIconSize(QSize(32, 32));
            if (a) {
                if (a->icon().isNull()) a->setIcon(ToolIcon(b.icon));
                button->setDefaultAction(a);
            } else {
                button->setIcon(ToolIcon(b.icon));
                button->setEnabled(false);
            }
            grid->addWidget(button, i / 2, i % 2);
            ++i;
        }
        box->adjustSize();
        // At the frame's right edge, centred vertically, on the screen.
        // The box's own window-manager frame is not known before it is shown; the frame
        // window's is the best guess of it.
        const QRect f = frame_.frameGeometry();
        const QSize outer = box->size() + (f.size() - frame_.size()).expandedTo(QSize(0, 0));
        QPoint at(f.right() - outer.width(), f.center().y() - outer.height() / 2);
        if (const QScreen* s = frame_.screen()) {
            const QRect g = s->availableGeometry();
            at.setX(
                std::clamp(at.x(), g.left(), std::max(g.left(), g.right() + 1 - outer.width())));
            at.setY(
                std::clamp(at.y(), g.top(), std::max(g.top(), g.bottom() + 1 - outer.height())));
        }
        box->move(at);
        box->show();
        box->raise();
        toolbox_ = box;
    } else if (!show && toolbox_) {
        toolbox_->hide();
        delete toolbox_;
    }
    if (QAction* a = frame_.action(cmd::Toolbox)) a->setChecked(IsToolboxShown());
}

bool ToolPanes::IsToolboxShown() const {
    return toolbox_ != nullptr && toolbox_->isVisible();
}

}  // namespace orvel
