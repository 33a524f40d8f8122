#include "shell/tool_panes.h"

#include <QAction>
#include <QCloseEvent>
#include <QGridLayout>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QScreen>
#include <QToolBar>
#include <QToolButton>
#include <iterator>

#include "shell/commands.h"
#include "shell/frame_window.h"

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

void Magnifier(QPainter& p, bool plus) {
    p.drawEllipse(QRectF(5, 5, 16, 16));
    p.drawLine(QPointF(19, 19), QPointF(27, 27));
    p.drawLine(QPointF(9, 13), QPointF(17, 13));
    if (plus) p.drawLine(QPointF(13, 9), QPointF(13, 17));
}

}  // namespace

QIcon ToolIcon(const QString& name) {
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(QColor(30, 30, 30), 2);
    p.setPen(pen);
    const QColor paper(250, 250, 240), accent(40, 90, 200), red(210, 40, 40);
    if (name == "open") {
        p.setBrush(QColor(235, 200, 90));
        p.drawPolygon(QPolygonF({{3, 9}, {12, 9}, {14, 12}, {28, 12}, {28, 26}, {3, 26}}));
    } else if (name == "save") {
        p.setBrush(accent);
        p.drawRect(4, 4, 24, 24);
        p.setBrush(paper);
        p.drawRect(9, 4, 14, 9);
    } else if (name == "zoomin" || name == "zoomout") {
        Magnifier(p, name == "zoomin");
    } else if (name == "workshet") {
        p.setBrush(paper);
        p.drawRect(4, 4, 24, 24);
        for (int k = 10; k < 28; k += 6) p.drawLine(4, k, 28, k);
        p.drawLine(13, 4, 13, 28);
    } else if (name == "plot") {
        p.drawLine(5, 27, 27, 27);
        p.drawLine(5, 27, 5, 5);
        p.setPen(QPen(red, 2));
        p.drawPolyline(QPolygonF({{7, 22}, {13, 14}, {18, 18}, {26, 7}}));
    } else if (name == "tools") {
        p.setBrush(QColor(160, 160, 170));
        p.drawRect(5, 5, 10, 10);
        p.drawRect(17, 5, 10, 10);
        p.drawRect(5, 17, 10, 10);
        p.drawRect(17, 17, 10, 10);
    } else if (name == "stretch") {
        QLinearGradient g(4, 0, 28, 0);
        g.setColorAt(0, Qt::black);
        g.setColorAt(1, Qt::white);
        p.setBrush(g);
        p.drawRect(4, 10, 24, 12);
        p.drawLine(4, 6, 28, 6);
    } else if (name == "thrshold") {
        const int h[] = {6, 12, 20, 14, 8, 16, 22, 10};
        for (int i = 0; i < 8; ++i) {
            p.fillRect(QRect(4 + 3 * i, 28 - h[i], 3, h[i]),
                       i >= 2 && i <= 4 ? red : QColor(60, 60, 60));
        }
    } else if (name == "count") {
        p.setBrush(accent);
        p.drawEllipse(4, 5, 9, 9);
        p.drawEllipse(18, 8, 9, 9);
        p.drawEllipse(9, 18, 9, 9);
    } else if (name == "imaginfo") {
        p.setBrush(accent);
        p.drawEllipse(4, 4, 24, 24);
        p.setPen(QPen(Qt::white, 3));
        p.drawLine(16, 14, 16, 23);
        p.drawPoint(16, 9);
    } else if (name == "measure") {
        p.setBrush(QColor(235, 210, 120));
        p.drawRect(3, 12, 26, 9);
        for (int x = 6; x < 28; x += 4) p.drawLine(x, 12, x, x % 8 == 6 ? 17 : 15);
    } else if (name == "floodfil") {
        p.setBrush(accent);
        p.drawPolygon(QPolygonF({{6, 14}, {16, 4}, {26, 14}, {16, 24}}));
        p.setBrush(red);
        p.drawEllipse(22, 20, 6, 8);
    } else if (name == "annote") {
        QFont f = p.font();
        f.setPixelSize(22);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, "A");
    } else if (name == "selmode") {
        p.setPen(QPen(QColor(30, 30, 30), 2, Qt::DashLine));
        p.drawRect(5, 7, 22, 18);
    } else if (name == "lut") {
        QLinearGradient g(4, 0, 28, 0);
        g.setColorAt(0, Qt::blue);
        g.setColorAt(0.5, Qt::green);
        g.setColorAt(1, Qt::red);
        p.setBrush(g);
        p.drawRect(4, 8, 24, 16);
    } else if (name == "camera") {
        p.setBrush(QColor(80, 80, 90));
        p.drawRect(4, 10, 24, 16);
        p.setBrush(paper);
        p.drawEllipse(11, 13, 10, 10);
    } else if (name == "overlay") {
        p.setBrush(QColor(255, 0, 0, 160));
        p.drawRect(4, 4, 16, 16);
        p.setBrush(QColor(0, 200, 0, 160));
        p.drawRect(12, 12, 16, 16);
    } else if (name == "restore") {
        p.drawArc(QRectF(6, 6, 20, 20), 30 * 16, 300 * 16);
        p.drawLine(24, 6, 25, 12);
        p.drawLine(25, 12, 19, 12);
    } else if (name == "gray_flt") {
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                p.fillRect(5 + 8 * i, 5 + 8 * j, 7, 7, QColor::fromHsv(0, 0, 60 + 25 * (i + j)));
    } else if (name == "dupimage") {
        p.setBrush(paper);
        p.drawRect(4, 4, 17, 17);
        p.drawRect(11, 11, 17, 17);
    } else if (name == "cut") {
        p.drawEllipse(5, 19, 8, 8);
        p.drawEllipse(19, 19, 8, 8);
        p.drawLine(11, 20, 22, 4);
        p.drawLine(21, 20, 10, 4);
    } else if (name == "crop") {
        p.drawPolyline(QPolygonF({{9, 3}, {9, 23}, {29, 23}}));
        p.drawPolyline(QPolygonF({{3, 9}, {23, 9}, {23, 29}}));
    } else if (name == "copy") {
        p.setBrush(paper);
        p.drawRect(4, 4, 15, 19);
        p.drawRect(12, 9, 15, 19);
    } else if (name == "paste") {
        p.setBrush(QColor(190, 150, 90));
        p.drawRect(5, 6, 20, 22);
        p.setBrush(paper);
        p.drawRect(11, 12, 15, 16);
    }
    p.end();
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
            at.setX(std::clamp(at.x(), g.left(), std::max(g.left(), g.right() + 1 - outer.width())));
            at.setY(std::clamp(at.y(), g.top(), std::max(g.top(), g.bottom() + 1 - outer.height())));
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
