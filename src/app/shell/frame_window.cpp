/*
 * Runs an MDI main window that turns menus, keys and mouse input into handler calls. Actions carry
 * command ids into Command, which picks a handler from the frame, image or worksheet map;
 * RefreshStates enables the actions by what those maps hold and which windows exist. Mouse input
 * of the image windows goes to one shared MouseTask, chosen by SetMode and swapped by
 * SetMouseTask. RunDialog keeps user input off the MDI area while a dialog is up, and the lock's
 * end makes the same child active again. Placement that needs the window manager's frame waits for
 * showEvent.
 */
#include "app/shell/frame_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCursor>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProgressDialog>
#include <QScreen>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "app/capture/capture_commands.h"
#include "app/measure/measure_commands.h"
#include "app/overlays/overlay_commands.h"
#include "app/pipeline/step_recorder.h"
#include "app/process/process_commands.h"
#include "app/shell/about_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/help_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_files.h"
#include "app/shell/image_window.h"
#include "app/shell/print_images.h"
#include "app/shell/status_line.h"
#include "app/shell/system_info.h"
#include "app/shell/tool_panes.h"
#include "app/shell/undo_commands.h"
#include "app/shell/user_input.h"
#include "core/base/msg.h"
#include "core/base/string_table.h"
#include "core/base/window_placement.h"
#include "core/measure/cursor_readout.h"

// Resources of a static library must be registered by hand (outside any namespace).
static void InitResources() {
    // Q_INIT_RESOURCE declares the function it calls at the point of use; inside orvel the
    // declaration would name a function of that namespace and fail to link.
    Q_INIT_RESOURCE(orvel);
}

namespace orvel {

namespace {

constexpr int64_t kLowMemoryBytes = 3'000'000;
constexpr int kMenuHelpLimit = 120;
const char* const kNotAvailable = "Not available yet";

}  // namespace

/// A menu item or accelerator carrying its command id; it notes whether a key triggered it.
class CommandAction : public QAction {
  public:
    CommandAction(int id, const QString& text, QObject* parent) : QAction(text, parent), id_(id) {}
    int id() const { return id_; }
    bool viaKey() const { return viaKey_; }

  protected:
    // Qt hands a key press to an action as a Shortcut event and emits triggered from within
    // QAction::event, so viaKey_ is true just while the connected slots run. A click triggers the
    // action by another path and finds it false. A slot must therefore read viaKey() at once, as
    // the ones in CreateMenus do, and pass the value on.
    bool event(QEvent* e) override {
        if (e->type() != QEvent::Shortcut) return QAction::event(e);
        viaKey_ = true;
        const bool r = QAction::event(e);
        viaKey_ = false;
        return r;
    }

  private:
    int id_;
    bool viaKey_ = false;
};

// The order of the steps matters. mdi_ must exist before the first command is registered, because
// a registration refreshes the item states and so lists the MDI children. CreateMenus fills
// actions_ before the later calls look up items to tick, and panes_ must be there before the tool
// bar is shown.
FrameWindow::FrameWindow(Prompter& prompter, ShellDialogs& dialogs, ShellSettings settings,
                         QWidget* parent)
    : QMainWindow(parent), prompter_(prompter), dialogs_(dialogs), settings_(settings) {
    InitResources();
    setObjectName("FrameWindow");
    setWindowTitle(kAppTitle);
    setWindowIcon(QIcon(":/icons/orvel.xpm"));
    prompter_.techSuppMode = settings_.techSuppMode;

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    mdi_ = new QMdiArea(central);
    mdi_->setObjectName("MDICLIENT");
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    status_ = new StatusLine(prompter_, central);
    layout->addWidget(mdi_, 1);
    layout->addWidget(status_);
    setCentralWidget(central);
    help_ = new HelpWindow(this);

    // When the worksheet or no child at all becomes active, current_ keeps the last image window,
    // so image commands still have a target.
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        if (auto* iw = qobject_cast<ImageWindow*>(w)) {
            current_ = iw;
            iw->view()->setFocus();
        }
    });

    CreateMenus();
    panes_ = new ToolPanes(*this);
    RegisterShellCommands();
    SetUserInputHook([this](bool enabled) { LockUserInput(enabled); });
    ShowStatusBar(settings_.statusBarPresent);
    panes_->ShowToolBar(settings_.toolBarPresent);
    // The toolbox is placed against the frame's final geometry, so it waits for the frame to
    // be shown (made now, it would start behind the frame while its item is ticked).
    toolboxPending_ = settings_.toolboxPresent;
    ApplyCursorWindowShape(settings_.cursorWindowShape);
    SetCursorWindowIndex(0);
    if (QAction* a = action(cmd::SelectionMode)) a->setChecked(mode_ == 5);  // start-up mode
    UpdateImageCommands();
    UpdateDataCommands();
}

FrameWindow::~FrameWindow() {
    // The hook captured this; clearing it keeps a later input lock from calling into a destroyed
    // frame.
    SetUserInputHook({});
}

// ---------------------------------------------------------------- menus and commands

void FrameWindow::CreateMenus() {
    const auto& menus = MainMenu();
    for (size_t m = 0; m < menus.size(); ++m) {
        QMenu* top = menuBar()->addMenu(QString::fromUtf8(menus[m].title));
        top->setToolTipsVisible(true);
        // Popup summaries are strings 1 … 9, by the popup's place in the bar.
        const int popupHelp = static_cast<int>(m) + 1;
        connect(top, &QMenu::aboutToShow, this, [this, popupHelp] { MenuHelp(popupHelp); });
        connect(top, &QMenu::aboutToHide, this, [this] { status_->SetStatusText({}); });
        // The innermost open menu is on top: SubmenuBegin pushes, SubmenuEnd pops. The table must
        // pair them, as one SubmenuEnd too many would empty the stack and leave back() without an
        // element.
        std::vector<QMenu*> stack{top};
        for (const MenuItem& item : menus[m].items) {
            QMenu* menu = stack.back();
            switch (item.kind) {
                case MenuItem::Separator:
                    menu->addSeparator();
                    break;
                case MenuItem::SubmenuBegin: {
                    QMenu* sub = menu->addMenu(QString::fromUtf8(item.text));
                    sub->setToolTipsVisible(true);
                    stack.push_back(sub);
                    break;
                }
                case MenuItem::SubmenuEnd:
                    stack.pop_back();
                    break;
                case MenuItem::Command: {
                    auto* a = new CommandAction(item.id, QString::fromUtf8(item.text), this);
                    // RefreshWindowList reads object names back as ids and removes those in its
                    // range, so an item of the window menu must have an id outside that range.
                    a->setObjectName(QString::number(item.id));
                    a->setCheckable(item.checkable);
                    QList<QKeySequence> keys;
                    for (const QString& k :
                         QString::fromUtf8(item.keys).split(';', Qt::SkipEmptyParts))
                        keys << QKeySequence(k);
                    a->setShortcuts(keys);
                    // Accelerators belong to the frame: a dialog's own keys (F1) win there.
                    a->setShortcutContext(Qt::WindowShortcut);
                    const int id = item.id;
                    connect(a, &QAction::triggered, this, [this, a, id] {
                        // Qt has already flipped the tick when triggered arrives. Flipping it back
                        // leaves the tick to the code that changes the state, such as
                        // ShowStatusBar or SetMode, so a refused command shows no false tick.
                        if (a->isCheckable()) a->setChecked(!a->isChecked());  // state is ours
                        Command(id, a->viaKey());
                    });
                    connect(a, &QAction::hovered, this, [this, id] { MenuHelp(id); });
                    menu->addAction(a);
                    addAction(a);  // keys work while the menu bar is disabled
                    actions_[id] = a;
                    break;
                }
            }
        }
        // The last menu but one gets the list of open children: with nine menus, m = 7 meets 7 + 2
        // == 9. The list is rebuilt whenever the menu is about to show, so titles and ticks are
        // current.
        if (m + 2 == menus.size()) {
            windowMenu_ = top;
            windowListSeparator_ = top->addSeparator();
            connect(top, &QMenu::aboutToShow, this, &FrameWindow::RefreshWindowList);
        }
    }
    // The child-window keys of any MDI program: close the active child, go to the next or
    // the previous one. They are the frame's, so they work whichever child has the focus.
    const std::pair<const char*, std::function<void()>> childKeys[] = {
        {"Ctrl+F4",
         [this] {
             if (QMdiSubWindow* w = mdi_->activeSubWindow()) w->close();
         }},
        {"Ctrl+F6", [this] { mdi_->activateNextSubWindow(); }},
        {"Ctrl+Tab", [this] { mdi_->activateNextSubWindow(); }},
        {"Ctrl+Shift+F6", [this] { mdi_->activatePreviousSubWindow(); }},
        {"Ctrl+Shift+Tab", [this] { mdi_->activatePreviousSubWindow(); }},
    };
    // These actions stay out of actions_ and do not pass through Command, so the enabling code
    // leaves them alone and neither the undo nor the recording watch is set up for them.
    for (const auto& [keys, act] : childKeys) {
        auto* a = new QAction(this);
        a->setObjectName(QString("child:") + keys);
        a->setShortcut(QKeySequence(QString::fromUtf8(keys)));
        a->setShortcutContext(Qt::WindowShortcut);
        connect(a, &QAction::triggered, this, act);
        addAction(a);
    }
    // An accelerator takes the actions_ slot of its id, so action() and the enabling code see the
    // action stored last under that id.
    for (const Accelerator& acc : ExtraAccelerators()) {
        auto* a = new CommandAction(acc.id, QString(), this);
        a->setShortcut(QKeySequence(QString::fromUtf8(acc.keys)));
        a->setShortcutContext(Qt::WindowShortcut);
        const int id = acc.id;
        connect(a, &QAction::triggered, this, [this, a, id] { Command(id, a->viaKey()); });
        addAction(a);
        actions_[id] = a;
    }
}

// Command ids and popup numbers serve directly as string table ids. The text is decoded before it
// is cut, so the limit counts characters and cannot split a UTF-8 sequence.
void FrameWindow::MenuHelp(int stringId) {
    if (stringId >= kFirstWindowListId && stringId <= kLastWindowListId) {
        status_->SetStatusText({});
        return;
    }
    const char* text = LookupString(stringId);
    if (!text) return;  // an item without help leaves the line as it is
    status_->SetStatusText(QString::fromUtf8(text).left(kMenuHelpLimit));
}

void FrameWindow::RefreshWindowList() {
    // actions() returns a list by value, so taking entries out of the menu does not disturb the
    // loop. The entries of the last showing go first; otherwise the list would grow with each
    // showing.
    for (QAction* a : windowMenu_->actions()) {
        const int id = a->objectName().toInt();
        if (id >= kFirstWindowListId && id <= kLastWindowListId) {
            windowMenu_->removeAction(a);
            a->deleteLater();
        }
    }
    int n = 0;
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (n >= kLastWindowListId - kFirstWindowListId) break;
        // n is raised here, before the label is made: the first child gets kFirstWindowListId + 0
        // as its id and "&1" in its label.
        const int id = kFirstWindowListId + n++;
        auto* a = windowMenu_->addAction(QString("&%1 %2").arg(n).arg(w->windowTitle()));
        a->setObjectName(QString::number(id));
        a->setCheckable(true);
        a->setChecked(w == mdi_->currentSubWindow());
        connect(a, &QAction::hovered, this, [this] { status_->SetStatusText({}); });
        // The entry can outlive its window until the next rebuild; the QPointer is null by then
        // and the click does nothing.
        connect(a, &QAction::triggered, this, [this, w = QPointer<QMdiSubWindow>(w)] {
            if (!w) return;
            if (w->isMinimized()) w->showNormal();
            mdi_->setActiveSubWindow(w);
        });
    }
}

// A second registration for the same id replaces the first. The refresh lets the item lose its
// "not available" tip and become enabled without a further call, so modules may register in any
// order.
void FrameWindow::RegisterFrameCommand(int id, FrameHandler handler) {
    frameHandlers_[id] = std::move(handler);
    RefreshStates();
}

void FrameWindow::RegisterImageCommand(int id, ImageHandler handler) {
    imageHandlers_[id] = std::move(handler);
    RefreshStates();
}

void FrameWindow::RegisterWorksheetCommand(int id, FrameHandler handler) {
    worksheetHandlers_[id] = std::move(handler);
    RefreshStates();
}

// A worksheet handler is enough for any id. Otherwise the map follows TargetOf, the same choice
// Command makes, so a handler put in the other map leaves its item disabled and is not called.
bool FrameWindow::IsBuilt(int id) const {
    if (worksheetHandlers_.count(id)) return true;
    return TargetOf(id) == CommandTarget::Frame ? frameHandlers_.count(id) > 0
                                                : imageHandlers_.count(id) > 0;
}

QAction* FrameWindow::action(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void FrameWindow::RefreshStates() {
    UpdateImageCommands();
    UpdateDataCommands();
}

void FrameWindow::UpdateImageCommands() {
    const bool hasImage = !imageWindows().isEmpty();
    const auto imageIds = ImageDependentCommands();
    const auto dataIds = DataDependentCommands();
    for (auto& [id, a] : actions_) {
        const bool built = IsBuilt(id);
        a->setToolTip(built ? QString() : QString(kNotAvailable));
        // Data commands get just their tip here; UpdateDataCommands enables them by the worksheet,
        // and setting them by the image count would undo that.
        if (std::find(dataIds.begin(), dataIds.end(), id) != dataIds.end()) continue;
        const bool needsImage = std::find(imageIds.begin(), imageIds.end(), id) != imageIds.end();
        a->setEnabled(built && (!needsImage || hasImage));
    }
    // Runs after the loop, so that what it sets for the undo items is not overwritten by the
    // general rule above.
    RefreshUndoItems(*this);
}

void FrameWindow::UpdateDataCommands() {
    const bool hasWorksheet = worksheet_ != nullptr;
    for (int id : DataDependentCommands()) {
        if (QAction* a = action(id)) a->setEnabled(IsBuilt(id) && hasWorksheet);
    }
}

// Returns the handler's result. An id without a handler gives 0, which is also what handlers
// return when nothing went wrong, so a caller cannot tell the two apart. viaKey reaches image
// handlers only; frame and worksheet handlers take no arguments.
int FrameWindow::Command(int id, bool viaKey) {
    const UndoWatch undo(*this, id);  // outlives the recording watch: it sees its lines
    const RecordingWatch recording(*this, id);
    // Every command starts on a clear line, except the status bar toggle, which keeps the
    // note it hides and shows again.
    if (id != cmd::StatusBar) status_->SetStatusText({});
    switch (TargetOf(id)) {
        case CommandTarget::WindowList:
            return 0;
        case CommandTarget::Frame: {
            // worksheet_ is tested for null first: with no worksheet and no open child both
            // pointers are null and would compare equal, and a worksheet handler would run without
            // a worksheet.
            if (worksheet_ && mdi_->currentSubWindow() == worksheet_) {
                const auto ws = worksheetHandlers_.find(id);
                if (ws != worksheetHandlers_.end()) return ws->second();
            }
            const auto it = frameHandlers_.find(id);
            return it == frameHandlers_.end() ? 0 : it->second();
        }
        case CommandTarget::ActiveChild:
            return ImageCommand(id, viaKey);
    }
    return 0;
}

int FrameWindow::ImageCommand(int id, bool viaKey) {
    // currentSubWindow() still names the child while another application is active, when
    // activeSubWindow() gives null.
    QMdiSubWindow* active = mdi_->currentSubWindow();
    if (!active) {
        MessageBoxById(prompter_, msg::InternalError, kButtonOk | kIconError,
                       MessageText(msg::NeedsImageWindow));
        return msg::InternalError;
    }
    // The worksheet passes everything but its own Cut, Copy and Delete on to the current
    // image window, and so does any other child.
    if (active == worksheet_) {
        const auto ws = worksheetHandlers_.find(id);
        if (ws != worksheetHandlers_.end()) return ws->second();
    }
    auto* target = qobject_cast<ImageWindow*>(active);
    if (!target) target = currentImageWindow();
    // Reached with a worksheet or another child open but no image window. The command then does
    // nothing and shows no message, unlike the case above with no child at all.
    if (!target) return 0;
    const auto it = imageHandlers_.find(id);
    return it == imageHandlers_.end() ? 0 : it->second(*target, viaKey);
}

void FrameWindow::RegisterShellCommands() {
    RegisterFrameCommand(cmd::OpenImage, [this] {
        OpenImageRequest request;
        // The same request object goes into each call, so what OpenImageFile leaves in it carries
        // over to the next. The loop ends when a call returns no window.
        ImageWindow* w = OpenImageFile(*this, request);
        while (w && settings_.openMultipleImages) w = OpenImageFile(*this, request);
        return 0;
    });
    RegisterFrameCommand(cmd::Print, [this] { return PrintOrvelImages(*this); });
    for (int k = 0; k <= kMaxCursorWindowIndex; ++k) {
        // The size commands must have consecutive ids from CursorSize1 on; SetCursorWindowIndex
        // relies on the same when it sets the ticks.
        RegisterImageCommand(cmd::CursorSize1 + k, [this, k](ImageWindow&, bool) {
            SetCursorWindowIndex(k);
            return 0;
        });
    }
    RegisterImageCommand(cmd::SquareCursor, [this](ImageWindow&, bool) {
        ApplyCursorWindowShape(0);
        return 0;
    });
    RegisterImageCommand(cmd::RoundCursor, [this](ImageWindow&, bool) {
        ApplyCursorWindowShape(1);
        return 0;
    });
    RegisterFrameCommand(cmd::ToolBar, [this] {
        panes_->ShowToolBar(!panes_->IsToolBarShown());
        return 0;
    });
    RegisterFrameCommand(cmd::Toolbox, [this] {
        panes_->ShowToolbox(!panes_->IsToolboxShown());
        return 0;
    });
    RegisterFrameCommand(cmd::Exit, [this] {
        // close() goes through closeEvent, where the user can still refuse, so the frame may be
        // open when this returns.
        close();
        return 0;
    });
    RegisterFrameCommand(cmd::StatusBar, [this] {
        ShowStatusBar(!statusBarShown());
        return 0;
    });
    RegisterFrameCommand(cmd::RestoreImage, [this] {
        ImageWindow* w = currentImageWindow();
        return w ? RestoreImage(*this, *w) : 0;
    });
    RegisterFrameCommand(cmd::ImageInformation, [this] { return ShowImageInformation(*this); });
    RegisterFrameCommand(cmd::Tile, [this] {
        mdi_->tileSubWindows();
        return 0;
    });
    RegisterFrameCommand(cmd::Cascade, [this] {
        mdi_->cascadeSubWindows();
        return 0;
    });
    RegisterFrameCommand(cmd::ArrangeIcons, [this] {
        // Minimised windows in a row along the bottom of the MDI area.
        int x = 0;
        for (QMdiSubWindow* w : mdi_->subWindowList()) {
            if (!w->isMinimized()) continue;
            // In an area 600 high, a minimised window 30 high goes to y = 570, and the next one
            // starts where it ends.
            w->move(x, mdi_->viewport()->height() - w->height());
            x += w->width();
        }
        return 0;
    });
    RegisterFrameCommand(cmd::CloseAll, [this] {
        // The questions for the whole set come before the first window is closed, so a Cancel at
        // the last image leaves them all open.
        if (QueryCloseAllImages()) CloseAllImages();
        return 0;
    });
    RegisterFrameCommand(cmd::HelpIndex, [this] {
        ShowHelp(kHelpIndexContext);
        return 0;
    });
    RegisterFrameCommand(cmd::CurrentModeHelp, [this] {
        ShowHelp(CurrentModeHelpContext(mode_));
        return 0;
    });
    RegisterFrameCommand(cmd::About, [this] {
        AboutDialog dlg(this);
        RunDialog(dlg, AboutDialog::kHelpContext);
        return 0;
    });

    RegisterImageCommand(cmd::Save,
                         [this](ImageWindow& w, bool) { return SaveImage(*this, w, false); });
    RegisterImageCommand(cmd::SaveImageAs,
                         [this](ImageWindow& w, bool) { return SaveImage(*this, w, true); });
    // The key flag matters to ZoomImage: it then zooms about the pixel under the mouse instead of
    // the middle of the view.
    RegisterImageCommand(cmd::ZoomIn,
                         [this](ImageWindow& w, bool key) { return ZoomImage(w, true, key); });
    RegisterImageCommand(cmd::ZoomOut,
                         [this](ImageWindow& w, bool key) { return ZoomImage(w, false, key); });
    RegisterImageCommand(cmd::OptimizeWindowSize, [](ImageWindow& w, bool) {
        if (w.isMaximized() || w.isMinimized()) w.showNormal();
        w.OptimizeWindowSize();
        return 0;
    });
    RegisterOverlayCommands(*this);
    RegisterMeasureCommands(*this);
    RegisterProcessCommands(*this);
    RegisterPipelineCommands(*this);
    RegisterUndoCommands(*this);
    RegisterCaptureCommands(*this);
}

// ---------------------------------------------------------------- image windows

ImageWindow* FrameWindow::CreateImageWindow(std::unique_ptr<ImageDocument> doc, const QRect* rect,
                                            bool iconic) {
    // Takes ownership of the document. Without one, or with a null image, a message is shown and
    // null returned before any window or current_ is touched, so callers must test the result.
    if (!doc || doc->record().image.null()) {
        MessageBoxById(prompter_, msg::SoftwarePerformanceReportError, kButtonOk | kIconError,
                       "Null image");
        return nullptr;
    }
    // Taken before addSubWindow, after which the new window would be counted as well.
    const bool first = imageWindows().isEmpty();
    status_->SetStatusText(QString::fromUtf8(
        LookupString(msg::BuildingImage) ? LookupString(msg::BuildingImage) : ""));
    auto* w = new ImageWindow(*this, std::move(doc));
    status_->SetStatusText({});
    mdi_->addSubWindow(w);
    w->SetImageWindowTitle();
    // Common path for mouse moves and buttons of this window's canvas. It adds the image pixel to
    // the event, updates the readout on a move, then calls the task. UndoMousePress comes before
    // the task and UndoMouseRelease after it, so the two enclose what the task does between press
    // and release. While mouse tasks are disabled, not even the readout changes.
    auto route = [this, w](QPoint c, MouseEventKind kind, Qt::KeyboardModifiers mods) {
        if (!MouseTasksEnabled()) return;
        MouseEventInfo e;
        e.kind = kind;
        e.client = c;
        e.modifiers = mods;
        e.onImage = ClientToImage(w->view()->zoomView(), {c.x(), c.y()}, &e.pixel);
        // Every mode shows the readout as the mouse moves.
        if (kind == MouseEventKind::Move)
            status_->SetStatusReadout(QString::fromStdString(
                CursorReadoutText(w->record(), e.pixel, e.onImage, false, cursorWindow())));
        const bool press = kind == MouseEventKind::LeftDown || kind == MouseEventKind::RightDown;
        const bool release = kind == MouseEventKind::LeftUp || kind == MouseEventKind::RightUp;
        if (press) UndoMousePress(*this, *w);
        // OnMouse may end up in SetMouseTask, which lets go of task_. The local shared_ptr keeps
        // the running task alive until its own method has returned.
        if (std::shared_ptr<MouseTask> task = task_) task->OnMouse(*w, e);
        if (release) UndoMouseRelease(*this, *w, mode_);
    };
    connect(w->view(), &ImageCanvas::MouseMoved, this, [route](QPoint c) {
        route(c, MouseEventKind::Move, QApplication::keyboardModifiers());
    });
    connect(w->view(), &ImageCanvas::MouseButton, this,
            [route](QPoint c, bool down, bool right, Qt::KeyboardModifiers mods) {
                const MouseEventKind kind =
                    right ? (down ? MouseEventKind::RightDown : MouseEventKind::RightUp)
                          : (down ? MouseEventKind::LeftDown : MouseEventKind::LeftUp);
                route(c, kind, mods);
            });
    // task_ is looked up at paint time, so a change of task needs no new hook on the windows.
    w->view()->paintOver = [this, w](QPainter& p) {
        if (task_) task_->PaintOver(*w, p);
    };
    if (task_) w->view()->viewport()->setCursor(task_->cursor());
    if (iconic)
        w->showMinimized();
    else
        w->show();
    // A null rectangle and one of width 0 both mean that no position was given.
    if (rect && rect->width() != 0) {
        w->setGeometry(*rect);
    } else {
        // Shown, the window knows its frame: the client area takes the image at its zoom,
        // within the MDI area.
        const QSize area = mdi_->viewport()->size().expandedTo(QSize(160, 120));
        // The area is taken as at least 160 by 120, so the later minimum of 120 by 80 cannot
        // exceed it. In an area of 1200 by 800, an image of 3000 by 2000 gets 1200 by 800, and one
        // of 40 by 30 with thin margins gets 120 by 80.
        QSize size = w->view()->ZoomedSize().grownBy(w->contentsMargins()).boundedTo(area);
        w->resize(size.expandedTo(QSize(120, 80)));
        if (first) {
            w->move(0, 0);
        } else {
            // The new window is already counted. The second image goes to 24 * (1 % 10) = 24, the
            // tenth to 216, and the eleventh starts again at 0, so windows do not wander out of
            // the area.
            const int step = 24 * (static_cast<int>(imageWindows().size() - 1) % 10);
            w->move(step, step);
        }
    }
    mdi_->setActiveSubWindow(w);
    current_ = w;
    if (UserInputLockDepth() > 0) lockedActive_ = w;  // a new window stays active after the lock
    if (settings_.windowAutoTile) mdi_->tileSubWindows();
    UpdateImageCommands();
    return w;
}

QList<ImageWindow*> FrameWindow::imageWindows() const {
    QList<ImageWindow*> list;
    for (QMdiSubWindow* w : mdi_->subWindowList())
        if (auto* iw = qobject_cast<ImageWindow*>(w)) list << iw;
    return list;
}

QList<ImageWindow*> FrameWindow::imageWindowsTopmostFirst() const {
    QList<ImageWindow*> list;
    // StackingOrder lists the topmost window last, hence the reverse walk.
    const QList<QMdiSubWindow*> stack = mdi_->subWindowList(QMdiArea::StackingOrder);
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
        if (auto* iw = qobject_cast<ImageWindow*>(*it)) list << iw;
    return list;
}

// The active child wins if it is an image window, then the image window last activated, then the
// first in the list; null means that none was found.
ImageWindow* FrameWindow::currentImageWindow() const {
    if (auto* iw = qobject_cast<ImageWindow*>(mdi_->currentSubWindow())) return iw;
    if (current_) return current_;
    const auto list = imageWindows();
    return list.isEmpty() ? nullptr : list.first();
}

// Returns whether the window may go. A changed image takes precedence over changed overlays, so at
// most one question is asked. No discards the changes, and a window without changes passes
// unasked. With close false the window stays open, which lets a caller ask about several before
// closing one.
bool FrameWindow::QueryCloseImage(ImageWindow& w, bool close) {
    const ImageRecord& r = w.record();
    int id = 0;
    if (r.modified) {
        id = msg::SaveChangedImage;
    } else if (w.HasChanges()) {
        id = msg::SaveChangedOverlays;
    }
    if (id) {
        const int answer =
            MessageBoxById(prompter_, id, kButtonsYesNoCancel | kIconQuestion, r.fileName);
        if (answer == kAnswerCancel) return false;
        // A save that did not happen (cancelled name prompt, failed write) keeps the window.
        if (answer == kAnswerYes && SaveImage(*this, w, false) != 0) {
            return false;
        }
    }
    if (close) w.CloseWithoutAsking();
    return true;
}

bool FrameWindow::QueryCloseAllImages() {
    for (ImageWindow* w : imageWindows()) {
        // Brings the image to the front, so the user sees which one the question is about. Images
        // saved before a later Cancel stay saved.
        mdi_->setActiveSubWindow(w);
        if (!QueryCloseImage(*w, false)) return false;
    }
    return true;
}

void FrameWindow::CloseAllImages() {
    // Drops unsaved changes, so QueryCloseAllImages must have agreed first. The worksheet is only
    // minimised, and so outlives the images. The list is a copy, so windows that close do not
    // disturb the loop.
    for (QMdiSubWindow* w : mdi_->subWindowList()) {
        if (w == worksheet_) {
            w->showMinimized();
        } else if (auto* iw = qobject_cast<ImageWindow*>(w)) {
            iw->CloseWithoutAsking();
        } else {
            w->close();
        }
    }
    UpdateImageCommands();
}

int FrameWindow::ZoomImage(ImageWindow& w, bool in, bool viaKey) {
    ImageCanvas* v = w.view();
    ImageRecord& r = w.record();
    if (mode_ == 4) {
        MessageBoxById(prompter_, msg::NoZoomInAnnotation, kButtonOk | kIconInformation);
        return msg::NoZoomInAnnotation;
    }
    const double zoom = ZoomStep(r.zoom, in);
    IntPoint centre = v->CentrePixel();
    const QPoint mouse = v->viewport()->mapFromGlobal(QCursor::pos());
    const bool mouseInside = v->viewport()->rect().contains(mouse);
    // Without a key press, or with the mouse off the image, the zoom keeps the middle of the view.
    // Otherwise the pixel under the mouse becomes the new centre.
    if (viaKey && mouseInside) {
        IntPoint p;
        if (ClientToImage(v->zoomView(), {mouse.x(), mouse.y()}, &p)) centre = p;
    }
    // When ZoomStep returns the zoom already in use, the view, the mouse and the title stay as
    // they are.
    if (zoom != r.zoom) {
        v->SetZoom(zoom, centre);
        // The chosen pixel has moved with the zoom. Putting the mouse back over it lets repeated
        // key presses zoom about the same pixel.
        if (viaKey && mouseInside) {
            IntPoint c;
            if (ImageToClient(v->zoomView(), centre, &c))
                QCursor::setPos(v->viewport()->mapToGlobal(QPoint(c.x, c.y)));
        }
        w.SetImageWindowTitle();
        if (settings_.zoomResize) w.OptimizeWindowSize();
    }
    v->setFocus();
    return 0;
}

bool FrameWindow::ConfirmColourImage(ImageWindow& w) {
    // Passes without a question when warnings are switched off or the image is grey.
    if (!settings_.noviceWarnings || DibIsGray(w.record().image)) return true;
    return MessageBoxById(prompter_, msg::InappropriateForColor, kButtonsYesNo | kIconQuestion) ==
           kAnswerYes;
}

// The new window is made at the old one's place before the old one closes, so a failure leaves the
// old window and its image as they were. The undo history must move before the old window closes,
// and modified is set so that closing the result asks about saving.
int FrameWindow::ReplaceImageWindow(ImageWindow& old, Dib dib) {
    auto doc = std::make_unique<ImageDocument>(
        CreateImageRecord(old.record().fileName, old.record().zoom));
    doc->record().SetImage(std::move(dib));
    doc->record().hasFile = old.record().hasFile;
    const QRect rect = old.geometry();
    ImageWindow* w = CreateImageWindow(std::move(doc), &rect);
    if (!w) {
        MessageBoxById(prompter_, msg::CantCreateImageWindow, kButtonOk | kIconWarning);
        return msg::CantCreateImageWindow;
    }
    w->record().modified = 1;
    w->overwriteLoss = old.overwriteLoss;  // same file, same loss on saving over it
    w->view()->SetZoom(w->record().zoom, w->view()->CentrePixel());
    MoveUndoHistory(old, *w);
    old.CloseWithoutAsking();
    return 0;
}

// Null stands for no worksheet and disables the data commands.
void FrameWindow::SetWorksheetWindow(QMdiSubWindow* window) {
    worksheet_ = window;
    UpdateDataCommands();
}

// ---------------------------------------------------------------- status, help, dialogs

void FrameWindow::SetStatusText(const QString& text) {
    status_->SetStatusText(text);
}

void FrameWindow::ShowStatusBar(bool show) {
    status_->setVisible(show);
    if (QAction* a = action(cmd::StatusBar)) a->setChecked(show);
}

bool FrameWindow::statusBarShown() const {
    // isVisible() would be false for as long as the frame itself is not shown. isHidden() tells
    // whether the line was hidden on purpose, which is what the toggle and the tick need.
    return !status_->isHidden();
}

// A window outside a modal dialog is blocked by it, and stacks behind it and the frame. While
// a dialog is up the help window becomes the dialog's own window, so it shows in front and
// takes input; it comes back to the frame, still showing, when the dialog goes.
void FrameWindow::ShowHelp(int context) {
    QWidget* modal = QApplication::activeModalWidget();
    // If the help window already belongs to this dialog it must not be moved again, or a second
    // guard and a second set of connections would be made. Under a progress dialog it stays where
    // it is.
    if (modal && help_->parentWidget() != modal && !qobject_cast<QProgressDialog*>(modal)) {
        // Made before the move, this child goes before the help window when the dialog is
        // deleted, and takes it out first.
        auto* guard = new QObject(modal);
        // setParent hides a window and loses its position, so both are noted first and restored
        // after, here and in giveBack.
        const QRect at = help_->geometry();
        const bool wasShown = help_->isVisible();
        help_->setParent(modal, Qt::Window);
        if (wasShown) help_->setGeometry(at);
        auto giveBack = [this, modal] {
            // giveBack can run twice, once when the dialog finishes and once when it is deleted.
            // The second call finds another parent and does nothing.
            if (help_->parentWidget() != modal) return;
            const bool shown = help_->isVisible();
            const QRect g = help_->geometry();
            help_->setParent(this, Qt::Window);
            help_->setGeometry(g);
            if (shown) help_->show();
        };
        if (auto* d = qobject_cast<QDialog*>(modal)) connect(d, &QDialog::finished, this, giveBack);
        connect(guard, &QObject::destroyed, this, giveBack);
    }
    help_->ShowContext(context);
    help_->activateWindow();
}

int FrameWindow::RunDialog(QDialog& dialog, int helpContext) {
    if (ImageWindow* w = currentImageWindow()) {
        const QRect ref(w->mapToGlobal(QPoint(0, 0)), w->size());
        const QRect screen = this->screen() ? this->screen()->availableGeometry() : QRect();
        // The dialog's size must be final before a place is worked out from it.
        dialog.adjustSize();
        auto toScreen = [](const QRect& r) {
            // The right and bottom edges are exclusive: left 100 and width 300 give 400, where
            // QRect::right() would give 399.
            return ScreenRect{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
        };
        if (!screen.isEmpty()) {
            const ScreenPoint p = PlaceWindowBeside(
                toScreen(ref), {dialog.width(), dialog.height()}, toScreen(screen));
            dialog.move(p.x, p.y);
        }
    }
    // F1 and the Help button both open the dialog's own help page.
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), &dialog);
    connect(f1, &QShortcut::activated, this, [this, helpContext] { ShowHelp(helpContext); });
    for (auto* box : dialog.findChildren<QDialogButtonBox*>())
        connect(box, &QDialogButtonBox::helpRequested, this,
                [this, helpContext] { ShowHelp(helpContext); });
    int result;
    {
        // The inner block ends the lock before the states are refreshed, so the menu bar and the
        // active child are back when the updates run.
        UserInputLock lock;
        result = dialogs_.RunDialog(dialog, helpContext);
    }
    UpdateImageCommands();
    UpdateDataCommands();
    status_->SetStatusText({});
    return result;
}

// Disabling the MDI area would make Qt hand activation to another child (the first one
// opened) when it comes back, so commands after a dialog would act on the wrong image. The
// area stays enabled; an event filter drops the user's input to it meanwhile, and the child
// that was active is made active again when the lock ends. That child is taken before the
// menu bar is disabled: a menu bar holding the keyboard (Alt, then Escape out of a menu)
// hands its focus to the next widget in the focus chain when disabled, which may sit in
// another child, and the area would activate that one.
void FrameWindow::LockUserInput(bool enabled) {
    if (!enabled) lockedActive_ = mdi_->currentSubWindow();
    menuBar()->setEnabled(enabled);
    emit userInputEnabled(enabled);
    if (!enabled) {
        // Disabling the menu bar may already have moved the activation to another child, so the
        // noted one is made active again before the filter goes in.
        if (lockedActive_ && mdi_->currentSubWindow() != lockedActive_)
            mdi_->setActiveSubWindow(lockedActive_);
        qApp->installEventFilter(this);
        return;
    }
    qApp->removeEventFilter(this);
    // The noted child may have been hidden meanwhile, and is then not brought back. It need not be
    // the one active at the start: CreateImageWindow puts its new window here while a lock is
    // held.
    if (lockedActive_ && mdi_->currentSubWindow() != lockedActive_ && !lockedActive_->isHidden())
        mdi_->setActiveSubWindow(lockedActive_);
    lockedActive_ = nullptr;
}

// Installed on the application, so it sees the events of all its objects and swallows just the
// listed kinds meant for the MDI area or a widget in it. Painting and timers pass, so images still
// redraw, and so do mouse moves. isAncestorOf stops at window borders, so a dialog whose parent
// lies in the area still gets its input.
bool FrameWindow::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::ContextMenu: {
            auto* w = qobject_cast<QWidget*>(watched);
            if (w && (w == mdi_ || mdi_->isAncestorOf(w))) return true;
            break;
        }
        default:
            break;
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- start-up and shutdown

void FrameWindow::HandleCommandLine(const QString& argument) {
    // An empty argument is ignored. A file is opened with ask off; a directory becomes the current
    // one. A directory that cannot be entered ends in the same message as a name that does not
    // exist.
    if (argument.isEmpty()) return;
    const QFileInfo info(argument);  // the name is used as given, case and all
    if (info.isFile()) {
        OpenImageRequest request;
        request.fileName = argument.toStdString();
        request.ask = false;
        OpenImageFile(*this, request);
    } else if (info.isDir() && QDir::setCurrent(argument)) {
        status_->SetStatusText(QString::fromStdString(
            FormatMessage("Current Path: %s", QDir::currentPath().toStdString())));
    } else {
        MessageBoxById(prompter_, msg::NotPathNorImageFile, kButtonOk | kIconWarning,
                       argument.toStdString());
    }
    UpdateImageCommands();
    UpdateDataCommands();
}

void FrameWindow::ApplyCursorWindowShape(int shape) {
    // Values other than 0 and 1 count as 1, so a stray setting of 7 gives the round shape.
    if (shape != 0 && shape != 1) shape = 1;
    settings_.cursorWindowShape = shape;
    settings_.cursorWindowShape = shape == 0 ? 0 : 1;
    if (QAction* a = action(cmd::SquareCursor)) a->setChecked(shape == 0);
    if (QAction* a = action(cmd::RoundCursor)) a->setChecked(shape == 1);
    RefreshTaskCursor();
}

// A mode without a command is refused, and the old mode, ticks and task stay. A known mode ticks
// its own item and unticks the others. If no task is registered for it, the null task stops the
// old one and gives the windows their plain cursor.
int FrameWindow::SetMode(int mode) {
    if (ModeCommand(mode) == 0) {
        MessageBoxById(prompter_, msg::InternalError, kButtonOk | kIconError,
                       MessageText(msg::UnexpectedValue));
        return -1;
    }
    mode_ = mode;
    for (int m : {kFloodMode, kManualMode, kAnnotationMode, kSelectionMode})
        if (QAction* a = action(ModeCommand(m))) a->setChecked(m == mode);
    if (QAction* a = action(cmd::AutoMeasure)) a->setChecked(false);
    const auto it = modeTasks_.find(mode);
    SetMouseTask(it != modeTasks_.end() ? it->second() : nullptr);
    return 0;
}

// make is called on each entry into the mode, even when it is the current one, so whether a task
// starts afresh is up to make. The menu handler turns the -1 of SetMode into a message id, as
// commands report failure that way.
void FrameWindow::RegisterModeTask(int mode, std::function<std::shared_ptr<MouseTask>()> make) {
    const int id = ModeCommand(mode);
    if (id == 0) return;
    modeTasks_[mode] = std::move(make);
    RegisterImageCommand(id, [this, mode](ImageWindow& w, bool) {
        const int r = SetMode(mode);
        w.view()->setFocus();
        return r < 0 ? msg::UnexpectedValue : 0;
    });
    if (mode == mode_) SetMode(mode);  // the start-up mode takes its task at once
}

// The old task is moved out first, so task_ is already empty while Stopped runs and the new task
// is in place before Started. Cursors follow last, because they are asked of the new task. The old
// task goes back to the caller, who can keep it for a later call or let it end.
std::shared_ptr<MouseTask> FrameWindow::SetMouseTask(std::shared_ptr<MouseTask> task) {
    std::shared_ptr<MouseTask> old = std::move(task_);
    if (old) old->Stopped();
    task_ = std::move(task);
    if (task_) task_->Started();
    for (ImageWindow* w : imageWindows()) {
        if (task_)
            w->view()->viewport()->setCursor(task_->cursor());
        else
            w->view()->viewport()->unsetCursor();
        // PaintOver of the old task may have left marks on the view, and the new one may have its
        // own to draw.
        w->view()->viewport()->update();
    }
    return old;
}

void FrameWindow::SetCursorWindowIndex(int index) {
    // An index out of range falls back to 0, so one size item is ticked in any case.
    cursorIndex_ = index >= 0 && index <= kMaxCursorWindowIndex ? index : 0;
    for (int k = 0; k <= kMaxCursorWindowIndex; ++k)
        if (QAction* a = action(cmd::CursorSize1 + k)) a->setChecked(k == cursorIndex_);
    RefreshTaskCursor();
}

void FrameWindow::RefreshTaskCursor() {
    // A task's cursor may follow the cursor window (manual measurement).
    if (!task_) return;
    for (ImageWindow* w : imageWindows()) w->view()->viewport()->setCursor(task_->cursor());
}

CursorWindow FrameWindow::cursorWindow() const {
    return {cursorIndex_, settings_.cursorWindowShape != 0};
}

void FrameWindow::RunStartupChecks() {
    if (!settings_.noviceWarnings) return;
    if (const QScreen* s = screen(); s && s->depth() < 8)
        MessageBoxById(prompter_, msg::FewColorsDisplay, kButtonOk | kIconInformation);
    // A function set in availableMemory replaces the system's figure. A negative amount gives no
    // warning, so an unknown one can be reported that way.
    const int64_t free = availableMemory ? availableMemory() : AvailableMemoryBytes();
    if (free >= 0 && free < kLowMemoryBytes)
        MessageBoxById(prompter_, msg::LowMemory, kButtonOk | kIconInformation);
}

void FrameWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!toolboxPending_ && !fitPending_) return;
    // The window manager's frame is known a moment after the show (or never, without a
    // window manager): then the frame is fitted to the screen, and the toolbox is placed
    // against it.
    auto* wait = new QTimer(this);
    auto since = std::make_shared<QElapsedTimer>();
    since->start();
    wait->setInterval(20);
    connect(wait, &QTimer::timeout, this, [this, wait, since] {
        // Equal sizes mean that no frame has been added yet. The test is repeated every 20 ms: 800
        // by 600 inside 808 by 630 goes on at once, while equal sizes go on after half a second.
        // The frame is fitted before the toolbox, which is placed against it.
        if (frameGeometry().size() == size() && since->elapsed() < 500) return;
        wait->stop();
        wait->deleteLater();
        if (fitPending_) {
            fitPending_ = false;
            FitFrameToScreen();
        }
        if (toolboxPending_) {
            toolboxPending_ = false;
            // The toolbox may have been opened from the menu during the wait.
            if (!panes_->IsToolboxShown()) panes_->ShowToolbox(true);
        }
    });
    wait->start();
}

// Shrinks the window by what sticks out on either side, then moves it to the corner. With the
// screen's right() at 1919 and an outer frame from -10 to 1924, the width loses 5 + 10 = 15. A
// window that fits is moved but not resized.
void FrameWindow::FitFrameToScreen() {
    const QScreen* s = screen();
    if (!s) return;
    const QRect g = s->availableGeometry(), outer = frameGeometry();
    const int overW = std::max(0, outer.right() - g.right()) + std::max(0, g.left() - outer.left());
    const int overH = std::max(0, outer.bottom() - g.bottom()) + std::max(0, g.top() - outer.top());
    if (overW || overH) resize(width() - overW, height() - overH);
    move(g.topLeft());
}

void FrameWindow::PlaceOnScreen() {
    const QScreen* s = screen();
    if (!s) return;
    // The available area less a twelfth of its height; move() places the window's outer
    // frame, so the window manager's title bar stays on the screen.
    const QRect g = s->availableGeometry();
    // resize() sets the inner size, so the frame's share is taken off. For an available height of
    // 1080 and 30 of frame, that is 1080 - 90 - 30 = 960. Before the first show the share may
    // still read 0, which the later fit makes up for.
    const QRect frameNow = frameGeometry(), inner = geometry();
    const int extraW = std::max(0, frameNow.width() - inner.width());
    const int extraH = std::max(0, frameNow.height() - inner.height());
    resize(g.width() - extraW, g.height() - g.height() / 12 - extraH);
    move(g.topLeft());
    fitPending_ = !isVisible();  // the outer frame is only known once shown
    if (!fitPending_) FitFrameToScreen();
}

// Settings and session are saved first, while the windows still exist, and so even when the user
// then cancels. The worksheet is asked before the images, and its refusal skips their questions.
// Nothing is closed until both have agreed; after that the images close without asking again.
void FrameWindow::closeEvent(QCloseEvent* event) {
    if (saveSettingsAndSession) saveSettingsAndSession();
    if ((queryCloseWorksheet && !queryCloseWorksheet()) || !QueryCloseAllImages()) {
        event->ignore();
        return;
    }
    for (ImageWindow* w : imageWindows()) w->CloseWithoutAsking();
    if (closeOthers) closeOthers();
    help_->close();
    event->accept();
}

}  // namespace orvel
