/*
 * Carries an image splice from choosing the pair to replacing the bottom image. SpliceCommand runs
 * a modal dialog, then starts a mouse task and returns; from there events drive the work. Clicks
 * and typed coordinates meet in TakePoint, which asks for the second point after the first and
 * runs the splice after the second. What Enter sets up (locked menus, the point box, the installed
 * task) Leave takes down again. Since windows can close between events, they are looked up anew at
 * each step. The frame's mouse task keeps the collection alive, while a weak pointer on the frame
 * tells that one is running.
 */
#include "app/process/splice_dialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "app/process/process_support.h"
#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "app/shell/tool_panes.h"
#include "app/shell/undo_commands.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/string_table.h"
#include "core/base/window_placement.h"

namespace orvel {
namespace {

// The frame keeps its running point collection as a child object, so each frame has its own.
class ActiveSpliceSlot : public QObject {
  public:
    static constexpr const char* kName = "activeSplice";
    explicit ActiveSpliceSlot(QObject* parent) : QObject(parent) { setObjectName(kName); }
    // Weak, so the slot never prolongs a collection and reads as empty once the task is destroyed.
    std::weak_ptr<SplicePointTask> task;
};

// The cast is unchecked, so no other direct child of the frame may carry this object name.
std::weak_ptr<SplicePointTask>& ActiveSlot(FrameWindow& frame) {
    // Found by name: the class has no meta-object of its own for findChild to tell it apart.
    auto* slot = static_cast<ActiveSpliceSlot*>(
        frame.findChild<QObject*>(ActiveSpliceSlot::kName, Qt::FindDirectChildrenOnly));
    // Created on the first request, even a mere query, and deleted with the frame that owns it.
    if (!slot) slot = new ActiveSpliceSlot(&frame);
    return slot->task;
}

// Starting over goes through the event loop, so the point collection that asks for it has
// finished unwinding first.
void StartOver(FrameWindow& frame) {
    QPointer<FrameWindow> f(&frame);
    // A delay of 0 runs the command as soon as the event loop has control again; with the frame as
    // context, the call is dropped if the frame is destroyed first.
    QTimer::singleShot(0, &frame, [f] {
        if (f) f->Command(cmd::ImageSplice);
    });
}

// The frame's keys work while its menu bar is disabled; while points are collected they must
// not, so their shortcut events are eaten (those of the Help menu go through).
class ShortcutBlocker : public QObject {
  public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The filter sits on the actions themselves. A pressed key reaches a QAction as this
        // event, and returning true ends it there, before the action triggers.
        if (event->type() == QEvent::Shortcut) return true;
        return QObject::eventFilter(watched, event);
    }
};

}  // namespace

std::shared_ptr<SplicePointTask> ActiveSplice(FrameWindow& frame) {
    return ActiveSlot(frame).lock();
}

// --- the SPLICE dialog ---

SpliceDialog::SpliceDialog(FrameWindow& frame) : QDialog(&frame), frame_(frame) {
    setObjectName("SPLICE");
    setWindowTitle("Image Splice");
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    top_ = new QComboBox;
    top_->setObjectName("top");
    bottom_ = new QComboBox;
    bottom_->setObjectName("bottom");
    form->addRow("&Top Image:", top_);
    form->addRow("&Bottom Image:", bottom_);
    layout->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    // Connected to Ok and not to accept(), so a pair that fails the check leaves the dialog open.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { Ok(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    for (ImageWindow* w : frame_.imageWindowsTopmostFirst()) {
        if (w->record().image.null() || w->record().image.bitCount() != 8) continue;
        // The list stores the document's id instead of a window pointer; if the window closes
        // while the dialog is open, WindowOf finds nothing and returns null.
        const auto id = QVariant::fromValue<qulonglong>(w->document().id());
        top_->addItem(w->windowTitle(), id);
        bottom_->addItem(w->windowTitle(), id);
    }
    if (top_->count() == 0) {
        MessageBoxById(frame_.prompter(), msg::SpliceNot8Bit);
        // A constructor cannot return a result, so the id is kept for SpliceCommand, which then
        // does not run the dialog.
        openResult_ = msg::SpliceNot8Bit;
        return;
    }
    top_->setCurrentIndex(0);
    // With windows A, B and C from front to back, A is proposed as top and B as bottom. With a
    // single image both lists name it, and the pair is left to CheckSplicePair.
    bottom_->setCurrentIndex(bottom_->count() > 1 ? 1 : 0);
}

ImageWindow* SpliceDialog::WindowOf(uint64_t id) const {
    for (ImageWindow* w : frame_.imageWindows())
        if (w->document().id() == id) return w;
    return nullptr;
}

ImageWindow* SpliceDialog::topWindow() const {
    return WindowOf(top_->currentData().toULongLong());
}

ImageWindow* SpliceDialog::bottomWindow() const {
    return WindowOf(bottom_->currentData().toULongLong());
}

bool SpliceDialog::Ok() {
    ImageWindow* top = topWindow();
    ImageWindow* bottom = bottomWindow();
    if (!top || !bottom) {
        MessageBoxById(frame_.prompter(), msg::SpliceImageClosed);
        return false;
    }
    SpliceOptions options;
    options.noviceWarnings = frame_.settings().noviceWarnings;
    options.confirmModifications = frame_.settings().confirmModifications;
    const Status s =
        CheckSplicePair(top->document(), bottom->document(), options, frame_.prompter());
    if (!s) {
        // A declined question has been answered already; anything else is reported here.
        if (s.id() != msg::OperationCanceled) ReportStatus(frame_.prompter(), s);
        return false;
    }
    done(QDialog::Accepted);
    return true;
}

// --- the point box ---

SplicePointDialog::SplicePointDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("SPLICEPT");
    setWindowTitle("Splice Registration Points");
    // The image windows must stay clickable while the box is open.
    setModal(false);
    auto* layout = new QVBoxLayout(this);
    prompt_ = new QLabel;
    prompt_->setObjectName("prompt");
    prompt_->setWordWrap(true);
    layout->addWidget(prompt_);
    auto* typed = new QHBoxLayout;
    x_ = new QLineEdit;
    x_->setObjectName("x");
    y_ = new QLineEdit;
    y_->setObjectName("y");
    auto* set = new QPushButton("&Set Point");
    set->setObjectName("set");
    auto* xLabel = new QLabel("&x:");
    xLabel->setBuddy(x_);  // the key goes to the field; without a buddy "&x:" shows as it is
    auto* yLabel = new QLabel("&y:");
    yLabel->setBuddy(y_);
    typed->addWidget(xLabel);
    typed->addWidget(x_);
    typed->addWidget(yLabel);
    typed->addWidget(y_);
    typed->addWidget(set);
    layout->addLayout(typed);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Cancel | QDialogButtonBox::Help);
    layout->addWidget(buttons);
    connect(set, &QPushButton::clicked, this, &SplicePointDialog::TypePoint);
    connect(buttons, &QDialogButtonBox::rejected, this, &SplicePointDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this, &SplicePointDialog::helpRequested);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    connect(f1, &QShortcut::activated, this, &SplicePointDialog::helpRequested);
}

// The close box, Escape and Cancel all end the collection, not just hide the box.
void SplicePointDialog::reject() {
    // The base class is not called, so the box stays visible until the task answers the signal and
    // hides it in Leave.
    emit cancelled();
}

void SplicePointDialog::TypePoint() {
    int x = 0, y = 0;
    // Only the number format is checked here; whether the point lies on the image is decided in
    // TakePoint, which knows the window.
    if (!ParseBoxInt(x_->text().toStdString(), x) || !ParseBoxInt(y_->text().toStdString(), y)) {
        QApplication::beep();
        return;
    }
    emit pointTyped(x, y);
}

// --- point collection ---

SplicePointTask::SplicePointTask(FrameWindow& frame, ImageWindow& top, ImageWindow& bottom)
    : frame_(frame), top_(&top), bottom_(&bottom) {}

// The box may be emitting the signal that ended the task, so it goes through the event loop.
SplicePointTask::~SplicePointTask() {
    // The box is a child of the frame; if the frame has deleted it already, the QPointer is null
    // and nothing is left to do.
    if (dialog_) dialog_->deleteLater();
}

// A closed window may outlive its closing for a while; it is gone once the frame lists it no
// longer.
ImageWindow* SplicePointTask::Live(ImageWindow* w) const {
    return w && frame_.imageWindows().contains(w) ? w : nullptr;
}

ImageWindow* SplicePointTask::Expected() const {
    // The count alone decides: 0 asks for the top image, 1 for the bottom one. Raising it in
    // TakePoint is what moves the collection on.
    return Live(count_ == 0 ? top_.data() : bottom_.data());
}

void SplicePointTask::Begin() {
    // shared_from_this needs a shared_ptr that already owns the task, so this cannot be done in
    // the constructor.
    ActiveSlot(frame_) = shared_from_this();
    count_ = 0;
    Enter();
}

void SplicePointTask::LockMenus(bool locked) {
    // The last menu is taken to be Help: of 5 menus, numbers 0 to 3 are switched and number 4 is
    // left alone.
    const QList<QAction*> menus = frame_.menuBar()->actions();
    // Help stays reachable while the points are collected.
    for (int i = 0; i + 1 < menus.size(); ++i) menus[i]->setEnabled(!locked);
    // Enter locks once per point, so the second call finds the blocker in place and must not
    // install another.
    if (locked && !blocker_) {
        blocker_ = new ShortcutBlocker(&frame_);
        const QMenu* help = menus.isEmpty() ? nullptr : menus.back()->menu();
        // These are the actions added to the frame itself. If the last entry has no menu, the keys
        // of all of them are blocked.
        for (QAction* a : frame_.actions())
            if (!help || !help->actions().contains(a)) a->installEventFilter(blocker_);
    } else if (!locked && blocker_) {
        delete blocker_.data();  // removes itself from every action
    }
    if (ToolPanes* panes = frame_.toolPanes()) {
        if (panes->toolBar()) panes->toolBar()->setEnabled(!locked);
        if (panes->toolbox()) panes->toolbox()->setEnabled(!locked);
    }
}

void SplicePointTask::ShowLocation(int x, int y) {
    // A missing string gives an empty status text instead of a null format.
    const char* format = LookupString(msg::ClickRegistrationPoint);
    frame_.SetStatusText(QString::fromStdString(
        FormatMessageArgs(format ? format : "", {MessageArg(x), MessageArg(y)})));
}

void SplicePointTask::Enter() {
    ImageWindow* w = Expected();
    if (!w) {
        MessageBoxById(frame_.prompter(), msg::SpliceImageClosed);
        // Leave copes with a collection that was never fully set up, as it tests the box and the
        // installed flag before undoing them.
        Leave(true);
        return;
    }
    LockMenus(true);
    frame_.mdiArea()->setActiveSubWindow(w);
    // Built for the first point and reused for the second; the prompt and the fields are therefore
    // reset on each entry.
    if (!dialog_) {
        dialog_ = new SplicePointDialog(&frame_);
        // The box is deleted through the event loop and may outlive the task by a moment.
        std::weak_ptr<SplicePointTask> self = weak_from_this();
        // Capturing a shared pointer would let the box keep the task alive, and the destructor
        // that deletes the box would not run. The locked pointer also holds the task while the
        // handler works, although Leave may drop the frame's reference.
        QObject::connect(dialog_, &SplicePointDialog::pointTyped, dialog_, [self](int x, int y) {
            if (auto t = self.lock()) t->TakePoint(SplicePoint{x, y});
        });
        QObject::connect(dialog_, &SplicePointDialog::cancelled, dialog_, [self] {
            if (auto t = self.lock()) t->Cancel();
        });
        FrameWindow* f = &frame_;
        QObject::connect(dialog_, &SplicePointDialog::helpRequested, f,
                         [f] { f->ShowHelp(SpliceDialog::kHelpContext); });
    }
    dialog_->prompt()->setText(QString::fromStdString(MessageText(
        count_ == 0 ? msg::SelectTopRegistrationPoint : msg::SelectBottomRegistrationPoint)));
    dialog_->xBox()->clear();
    dialog_->yBox()->clear();
    PlaceBeside(*w);
    dialog_->show();
    // Only the first entry installs the task. Installing it again for the bottom point would store
    // the task as its own predecessor, and Leave would put it back instead of the earlier one.
    if (!installed_) {
        installed_ = true;
        previous_ = frame_.SetMouseTask(shared_from_this());
    }
    // Stands until the first mouse move brings real coordinates.
    ShowLocation(0, 0);
}

void SplicePointTask::PlaceBeside(ImageWindow& w) {
    // The prompt has just changed, so the size is brought up to date before the position is worked
    // out from it.
    dialog_->adjustSize();
    const QRect ref(w.mapToGlobal(QPoint(0, 0)), w.size());
    const QRect screen = frame_.screen() ? frame_.screen()->availableGeometry() : QRect();
    if (screen.isEmpty()) return;
    // The right and bottom edges lie one past the last pixel: left 100 and width 50 give 150,
    // where QRect::right() would say 149.
    auto toScreen = [](const QRect& r) {
        return ScreenRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
    };
    const ScreenPoint p =
        PlaceWindowBeside(toScreen(ref), {dialog_->width(), dialog_->height()}, toScreen(screen));
    dialog_->move(p.x, p.y);
}

void SplicePointTask::Leave(bool restart) {
    // The task may be holding the last reference to itself through the frame.
    auto keep = shared_from_this();
    if (dialog_) dialog_->hide();
    if (installed_) {
        installed_ = false;
        frame_.SetMouseTask(previous_);
        previous_.reset();
    }
    LockMenus(false);
    frame_.SetStatusText(QString());
    // The task is no longer installed, so this repaint removes the crosses it drew.
    for (ImageWindow* w : {Live(top_.data()), Live(bottom_.data())})
        if (w) w->view()->viewport()->update();
    // While the slot names a live task, SpliceCommand returns at once, so it has to be empty
    // before a restart can open the dialog again.
    if (ActiveSlot(frame_).lock() == keep) ActiveSlot(frame_).reset();
    if (restart) StartOver(frame_);
}

void SplicePointTask::Cancel() {
    Leave(true);
}

bool SplicePointTask::TakePoint(SplicePoint p) {
    ImageWindow* w = Expected();
    if (!w) {
        MessageBoxById(frame_.prompter(), msg::SpliceImageClosed);
        Leave(true);
        return false;
    }
    // Typed coordinates can be anything, so they are tested here; the count stays as it is and the
    // same point is still asked for.
    if (!SplicePointOnImage(w->record().image, p)) {
        QApplication::beep();
        return false;
    }
    points_[count_++] = p;
    w->view()->viewport()->update();
    if (count_ < 2) {
        Enter();
        return true;
    }
    // Leave may drop the last outside reference to the task, and its own guard ends when it
    // returns; this one keeps the members valid for Splice.
    auto keep = shared_from_this();
    // Collection is taken down first, so the menus and the previous mouse task are back however
    // the splice ends.
    Leave(false);
    Splice();
    return true;
}

void SplicePointTask::OnMouse(ImageWindow& window, const MouseEventInfo& event) {
    if (event.kind == MouseEventKind::Move) {
        ShowLocation(event.pixel.x, event.pixel.y);
        return;
    }
    if (event.kind != MouseEventKind::LeftDown) return;
    ImageWindow* expected = Expected();
    if (!expected) {
        MessageBoxById(frame_.prompter(), msg::SpliceImageClosed);
        Leave(true);
        return;
    }
    if (&window != expected) {
        MessageBoxById(frame_.prompter(), msg::ClickPointInWindow, kButtonOk | kIconInformation,
                       MessageArg(expected->windowTitle().toStdString()));
        return;
    }
    // A press in the expected window but beside the image is ignored without a message.
    if (event.onImage) TakePoint(SplicePoint{event.pixel.x, event.pixel.y});
}

void SplicePointTask::PaintOver(ImageWindow& window, QPainter& painter) {
    // Only points already taken are drawn: after the first there is one cross, in the top window.
    for (int k = 0; k < count_; ++k) {
        if ((k == 0 ? top_.data() : bottom_.data()) != &window) continue;
        const ZoomView v = window.view()->zoomView();
        IntPoint c;
        if (!ImageToClient(v, IntPoint{points_[k].x, points_[k].y}, &c)) continue;
        painter.save();
        painter.setPen(QPen(Qt::white, 1));
        // The arms reach 4 pixels each way: around (100, 60) the horizontal one runs from x 96 to
        // 104. Black dots over the white line keep it visible on dark and light images.
        painter.drawLine(c.x - 4, c.y, c.x + 4, c.y);
        painter.drawLine(c.x, c.y - 4, c.x, c.y + 4);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.drawLine(c.x - 4, c.y, c.x + 4, c.y);
        painter.drawLine(c.x, c.y - 4, c.x, c.y + 4);
        painter.restore();
    }
}

void SplicePointTask::Splice() {
    ImageWindow* top = Live(top_.data());
    ImageWindow* bottom = Live(bottom_.data());
    if (!top || !bottom) {
        MessageBoxById(frame_.prompter(), msg::SpliceImageClosed);
        // Leave has already run at this point, so only the restart remains to be asked for.
        StartOver(frame_);
        return;
    }
    frame_.SetStatusText(QString::fromStdString(MessageText(msg::SplicingImages)));
    WatchedProgress progress(frame_, MessageText(msg::SplicingImages));
    // The splice ends here, long after its command returned: it keeps its own undo step.
    const UndoScope undo(frame_, *bottom, "Image Splice");
    // Point 0 was taken in the top window and point 1 in the bottom one, which matches the order
    // of the documents.
    const Status s =
        ApplySplice(top->document(), bottom->document(), points_[0], points_[1], progress);
    frame_.SetStatusText(QString());
    if (!s) {
        ReportOutcome(frame_.prompter(), s, &progress);
        return;
    }
    RefreshImageWindow(*bottom);
    // The splice may have changed the size of the image, so the window is fitted to it again.
    bottom->OptimizeWindowSize();
    frame_.mdiArea()->setActiveSubWindow(bottom);
}

int SpliceCommand(FrameWindow& frame) {
    // Only one splice at a time: the command waits for the points being collected.
    if (ActiveSplice(frame)) return 0;
    SpliceDialog dialog(frame);
    if (dialog.openResult() != 0) return dialog.openResult();
    if (frame.RunDialog(dialog, SpliceDialog::kHelpContext) != QDialog::Accepted)
        return msg::OperationCanceled;
    // Looked up once more after the dialog has closed; a window that is gone by now counts as a
    // cancelled command.
    ImageWindow* top = dialog.topWindow();
    ImageWindow* bottom = dialog.bottomWindow();
    if (!top || !bottom) return msg::OperationCanceled;
    // Owned by a shared_ptr from the start, as Begin requires. This local reference ends with the
    // function, and the installed mouse task carries the collection on.
    auto task = std::make_shared<SplicePointTask>(frame, *top, *bottom);
    task->Begin();
    // Means that collection has started, not that the images are spliced; later failures are
    // reported by the task itself.
    return 0;
}

}  // namespace orvel
