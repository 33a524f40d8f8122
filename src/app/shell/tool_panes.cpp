/*
 * Builds the tool bar and the toolbox from constant tables when they are shown, and destroys them
 * when they are hidden. Each table row names a command whose action is looked up in the frame;
 * whichever pane first finds that action without an icon sets one on it for both. The guarded
 * pointers turn null when Qt deletes a pane, so a later show builds it anew. Both show methods
 * finish by setting their menu item's check mark from the actual state.
 */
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
    // Asks for a separator before the button; only the tool bar reads it.
    bool gapBefore;
};

// The tool bar: 15 buttons, the last four the mode group.
constexpr ToolButton kToolBar[] = {
    {100, "open", cmd::OpenImage, true},
    {101, "save", cmd::SaveImageAs, false},
    {102, "zoomin", cmd::ZoomIn, true},
    {103, "zoomout", cmd::ZoomOut, false},
    {104, "workshet", cmd::DisplayWorksheet, true},
    {105, "plot", cmd::DisplayPlot, false},
    {106, "tools", cmd::Toolbox, true},
    {107, "stretch", cmd::HistogramStretch, true},
    {108, "thrshold", cmd::Threshold, false},
    {109, "count", cmd::AutoMeasure, true},
    {110, "imaginfo", cmd::ImageInformation, true},
    {111, "measure", cmd::ManualMode, true},
    {112, "floodfil", cmd::FloodMode, false},
    {113, "annote", cmd::AnnotationMode, false},
    {114, "selmode", cmd::SelectionMode, false},
};

// The toolbox: ten buttons in two columns.
constexpr ToolButton kToolbox[] = {
    {101, "lut", cmd::SetLuts, false},
    {102, "camera", cmd::CaptureControl, false},
    {103, "overlay", cmd::OverlayControl, false},
    {104, "restore", cmd::RestoreImage, false},
    {105, "gray_flt", cmd::GrayFilters, false},
    {106, "dupimage", cmd::DuplicateImage, false},
    {107, "cut", cmd::Cut, false},
    {108, "crop", cmd::CropImage, false},
    {109, "copy", cmd::Copy, false},
    {110, "paste", cmd::Paste, false},
};

// A toolbox window that unchecks its menu item when its own close box closes it.
class ToolboxWindow : public QWidget {
  public:
    ToolboxWindow(QWidget* parent, QAction* item) : QWidget(parent, Qt::Tool), item_(item) {}

  protected:
    void closeEvent(QCloseEvent* e) override {
        // Runs for a close, not for the hide and delete in ShowToolbox, which sets the check mark
        // itself.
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
    // An invalid picture leaves the pixmap transparent, yet the icon made from it is not null, so
    // an action given it is not looked up again.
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
            // Skipping before the separator is added keeps a missing command from leaving a gap of
            // its own.
            if (!a) continue;
            if (b.gapBefore) toolBar_->addSeparator();
            if (a->icon().isNull()) a->setIcon(ToolIcon(b.icon));
            toolBar_->addAction(a);
        }
        frame_.addToolBar(Qt::TopToolBarArea, toolBar_);
    } else if (!show && toolBar_) {
        frame_.removeToolBar(toolBar_);
        // Deleting clears the guarded pointer, so the check mark below already sees the bar as
        // gone.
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
        // The close box thus destroys the window, which nulls toolbox_ and lets the next show
        // build a fresh one.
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
                // Without an action the button stays as a disabled placeholder, so the later
                // buttons keep their cells.
                button->setIcon(ToolIcon(b.icon));
                button->setEnabled(false);
            }
            // Fills row by row: the third button, i = 2, goes to row 1, column 0.
            grid->addWidget(button, i / 2, i % 2);
            ++i;
        }
        box->adjustSize();
        // At the frame's right edge, centred vertically, on the screen.
        // The box's own window-manager frame is not known before it is shown; the frame
        // window's is the best guess of it.
        const QRect f = frame_.frameGeometry();
        // A frame of 808 × 630 around a client area of 800 × 600 adds 8 × 30; expandedTo stops a
        // negative difference from shrinking the box.
        const QSize outer = box->size() + (f.size() - frame_.size()).expandedTo(QSize(0, 0));
        QPoint at(f.right() - outer.width(), f.center().y() - outer.height() / 2);
        if (const QScreen* s = frame_.screen()) {
            const QRect g = s->availableGeometry();
            // The upper limit is the last position where the whole box fits: a screen from 0 to
            // 1919 and a 100 wide box give 1820. The inner max keeps the limits in order, as
            // std::clamp requires, when the box is wider than the screen; its left edge then stays
            // visible.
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
    // Closing hides the window at once but deletes it later from the event loop, so the pointer
    // alone would still report it as shown.
    return toolbox_ != nullptr && toolbox_->isVisible();
}

}  // namespace orvel
