/*
 * Owns the worksheet document and its model, and opens, places and closes the windows that show
 * them: worksheet, statistics, plot and transform dialog. The model lives as long as the
 * controller, so windows can come and go without losing data. Settings are the common store:
 * format, plot and file name are written there first and then pushed to whatever windows are open.
 * Menu states follow the signals sent on each change. At exit StoreWindowPlacements must run
 * before CloseAll, and RestoreWindows reads the stored values back at the next start.
 */
#include "app/worksheet/worksheet_controller.h"

#include <QEvent>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTableView>

#include "app/worksheet/plot_window.h"
#include "app/worksheet/preference_dialogs.h"
#include "app/worksheet/statistics_window.h"
#include "app/worksheet/worksheet_dialogs.h"
#include "app/worksheet/worksheet_window.h"
#include "core/base/file_util.h"
#include "core/base/msg.h"
#include "core/io/session.h"
#include "core/worksheet/worksheet_ops.h"

namespace orvel {

namespace {
// These numbers are written to the settings and read back in a later session, so changing them
// would misread stored window states.
constexpr int kNormal = 1, kMinimised = 2, kMaximised = 3;

int StateOf(QMdiSubWindow* sub) {
    if (sub->isMaximized()) return kMaximised;
    if (sub->isMinimized()) return kMinimised;
    return kNormal;
}
}  // namespace

WorksheetController::WorksheetController(QMdiArea* area, Settings& settings, Prompter& prompter,
                                         QObject* parent)
    : QObject(parent), area_(area), settings_(settings), prompter_(prompter) {
    model_ = new WorksheetModel(doc_, this);
    // The default way to ask for a file name, handed to the open, save and exit functions. An
    // empty result means the user cancelled. A save name with neither known extension gets one, so
    // "run1" becomes "run1.wkz"; a name to open is returned as chosen.
    ask_ = [this](bool forSave, const std::string& current) -> std::optional<std::string> {
        const QString filter = "Data worksheets (*.wkz);;CSV files (*.csv);;All files (*)";
        const QString start = QString::fromStdString(current);
        const QString name =
            forSave ? QFileDialog::getSaveFileName(area_, "Save Data As", start, filter)
                    : QFileDialog::getOpenFileName(area_, "Open Data Worksheet", start, filter);
        if (name.isEmpty()) return std::nullopt;
        std::string path = name.toStdString();
        if (forSave && !IsCsvFileName(path) && !IsWorksheetFileName(path)) path += ".wkz";
        return path;
    };
    // Gives the sheet its number format before any window exists to show it.
    ApplyFormatSettings();
}

// The windows go first, since they refer to the model.
WorksheetController::~WorksheetController() {
    CloseAll();
    // The model points into the document, which goes before the QObject children would.
    delete model_;
}

QWidget* WorksheetController::DialogParent(QWidget* parent) const {
    return parent ? parent : static_cast<QWidget*>(area_);
}

// Every sub-window must be added through here: without the event filter its normal position is not
// recorded and NormalRect has nothing to fall back on.
QMdiSubWindow* WorksheetController::AddSubWindow(QWidget* w) {
    QMdiSubWindow* sub = area_->addSubWindow(w);
    sub->installEventFilter(this);
    return sub;
}

// Remembers where each window sits while it is neither minimised nor maximised, so that place is
// still known afterwards. It only watches; the events go on to the window.
bool WorksheetController::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Move || event->type() == QEvent::Resize) {
        if (auto* sub = qobject_cast<QMdiSubWindow*>(watched); sub && StateOf(sub) == kNormal)
            normal_[sub] = sub->geometry();
    }
    // Catches the worksheet being minimised or restored from its own title bar, which would
    // otherwise leave the menu check mark out of date.
    if (event->type() == QEvent::WindowStateChange && watched == wsSub_.data()) {
        emit worksheetShownChanged(worksheetShown());
    }
    return QObject::eventFilter(watched, event);
}

// The current geometry when the window is in its normal state or was never recorded, otherwise the
// last normal one.
QRect WorksheetController::NormalRect(QMdiSubWindow* sub) const {
    auto it = normal_.find(sub);
    if (StateOf(sub) == kNormal || it == normal_.end()) return sub->geometry();
    return it->second;
}

// The geometry is set before the state, so a minimised or maximised window has this place to
// return to. Without a usable stored placement it keeps the one it has. Any unknown state number
// shows it as normal.
void WorksheetController::Place(QMdiSubWindow* sub, int x, int y, int w, int h, int state) {
    const QSize area = area_->viewport()->size();
    if (auto r = StoredPlacement(x, y, w, h, area.width(), area.height()))
        sub->setGeometry(r->left, r->top, r->width(), r->height());
    if (state == kMinimised)
        sub->showMinimized();
    else if (state == kMaximised)
        sub->showMaximized();
    else
        sub->showNormal();
}

// Creates the worksheet window on the first call; later calls just bring it back to view. Returns
// false only when no sub-window could be made, after telling the user.
bool WorksheetController::EnsureWorksheet(QMdiSubWindow* currentImage) {
    if (wsSub_) {
        ShowWorksheet(true);
        return true;
    }
    wsWindow_ = new WorksheetWindow(*model_);
    wsSub_ = AddSubWindow(wsWindow_);
    if (!wsSub_) {
        MessageBoxById(prompter_, msg::SoftwarePerformanceReportError, kButtonOk | kIconWarning,
                       MessageArg(MessageText(msg::CantOpenDataWorksheet)));
        return false;
    }
    doc_.fileName.clear();
    wsWindow_->updateTitle();
    connect(wsWindow_, &WorksheetWindow::minimisedByClose, this,
            [this] { emit worksheetShownChanged(false); });
    // Beside the current image: to its right, using 9/10 of the room left.
    const QSize area = area_->viewport()->size();
    bool placed = false;
    if (currentImage) {
        // QRect::right() is the last pixel inside, hence the + 1. With a 1000 by 800 area and an
        // image at 0,0 that is 400 wide, right() is 399 and x is 400, which gives a worksheet of
        // 600 * 9 / 10 = 540 by 720.
        const QRect g = currentImage->geometry();
        const int x = std::max(g.right() + 1, 0), y = std::max(g.top(), 0);
        int w = (area.width() - x) * 9 / 10, h = (area.height() - y) * 9 / 10;
        int px = x, py = y;
        if (px >= area.width() - w) px = area.width() - w;
        if (py >= area.height() - h) py = area.height() - h;
        // A sliver of a window is no use: below 200 pixels the default placement wins.
        if (w >= 200 && h >= 200) {
            wsSub_->setGeometry(px, py, w, h);
            placed = true;
        }
    }
    // Each side is judged by itself: a stored width of 150 with a height of 400 gives 500 by 400.
    if (!placed)
        wsSub_->resize(
            settings_.DataWorksheetWidth() >= 200 ? settings_.DataWorksheetWidth() : 500,
            settings_.DataWorksheetHeight() >= 200 ? settings_.DataWorksheetHeight() : 300);
    // Called again because only now is there a window to take the format.
    ApplyFormatSettings();
    wsSub_->show();
    // Entered by hand, so that the first position is known even before the window is moved or
    // resized.
    normal_[wsSub_] = wsSub_->geometry();
    emit dataCommandsChanged();
    emit worksheetShownChanged(true);
    return true;
}

// A minimised worksheet counts as not shown; this is the value behind the menu check mark.
bool WorksheetController::worksheetShown() const {
    return wsSub_ && wsSub_->isVisible() && !wsSub_->isMinimized();
}

// Hiding means minimising, so the window and its contents stay. Showing also brings a maximised
// worksheet back to normal size. Without a worksheet nothing happens and no signal is sent.
void WorksheetController::ShowWorksheet(bool show) {
    if (!wsSub_) return;
    if (show) {
        wsSub_->showNormal();
        area_->setActiveSubWindow(wsSub_);
    } else {
        wsSub_->showMinimized();
    }
    emit worksheetShownChanged(show);
}

void WorksheetController::ToggleWorksheet() {
    if (!wsSub_) {
        EnsureWorksheet();
        return;
    }
    ShowWorksheet(wsSub_->isMinimized() || !wsSub_->isVisible());
}

// Copies the document's name to the settings and the title. Call it after any change of
// doc_.fileName, or the two drift apart.
void WorksheetController::FileNameChanged() {
    settings_.SetDataWorksheetFile(doc_.fileName);
    if (wsWindow_) wsWindow_->updateTitle();
}

int WorksheetController::OpenWorksheetFile(const std::string& path) {
    // The orvel:: prefix picks the free function; without it the method would be looking at
    // itself. 0 means success, and only then are the stored name and the title updated.
    const int r = orvel::OpenWorksheetFile(doc_, path, prompter_, ask_);
    if (r == 0) FileNameChanged();
    return r;
}

int WorksheetController::SaveWorksheetFile(bool ask) {
    const int r = orvel::SaveWorksheetFile(doc_, ask, doc_.fileName, prompter_, ask_);
    if (r == 0) FileNameChanged();
    return r;
}

int WorksheetController::QuerySaveWorksheet() {
    const int r = orvel::QuerySaveWorksheet(doc_, prompter_, ask_);
    if (r == 0 && wsWindow_) wsWindow_->updateTitle();
    return r;
}

int WorksheetController::QuerySaveAtExit(const std::function<Status()>& rewriteSettings) {
    const int r = QuerySaveWorksheetAtExit(doc_, settings_, prompter_, ask_, rewriteSettings);
    // Updated whatever the outcome, as the question may have changed the name or the saved state.
    if (wsWindow_) wsWindow_->updateTitle();
    return r;
}

// Asking for the state that already holds does nothing and sends no signal.
void WorksheetController::ShowStatistics(bool show) {
    if (show == bool(statsSub_)) return;
    if (!show) {
        QMdiSubWindow* sub = statsSub_;
        // The pointers are cleared and the entry erased before the window is deleted. normal_ is
        // keyed by address, so an entry left behind could be taken for a later window at the same
        // address.
        statsSub_ = nullptr;
        stats_ = nullptr;
        normal_.erase(sub);
        if (sub) {
            area_->removeSubWindow(sub);
            delete sub;
        }
        emit statisticsShownChanged(false);
        return;
    }
    // The sub-window takes ownership, so deleting it deletes the StatisticsWindow too.
    stats_ = new StatisticsWindow(*model_);
    statsSub_ = AddSubWindow(stats_);
    statsSub_->resize(420, 260);
    connect(stats_, &StatisticsWindow::closed, this, [this] {
        // The window went away by itself: forget it and uncheck the menu item.
        QMdiSubWindow* sub = statsSub_;
        statsSub_ = nullptr;
        stats_ = nullptr;
        normal_.erase(sub);
        // The call comes from inside the window's own close event, so it must not be deleted until
        // that has finished.
        if (sub) sub->deleteLater();
        emit statisticsShownChanged(false);
    });
    statsSub_->show();
    stats_->refresh();
    emit statisticsShownChanged(true);
}

void WorksheetController::ToggleStatistics() {
    ShowStatistics(!statsSub_);
}

// Works like ShowStatistics, except that asking for a plot that is already open brings it to the
// front.
void WorksheetController::ShowPlot(bool show) {
    if (show == bool(plotSub_)) {
        if (show) area_->setActiveSubWindow(plotSub_);
        return;
    }
    if (!show) {
        QMdiSubWindow* sub = plotSub_;
        plotSub_ = nullptr;
        plot_ = nullptr;
        normal_.erase(sub);
        if (sub) {
            area_->removeSubWindow(sub);
            delete sub;
        }
        emit plotShownChanged(false);
        return;
    }
    // A plot does not open alone: the worksheet window is created first if there is none.
    if (!wsSub_) EnsureWorksheet();
    plot_ = new PlotWindow(*model_, settings_);
    plotSub_ = AddSubWindow(plot_);
    plotSub_->resize(340, 300);
    connect(plot_, &PlotWindow::closed, this, [this] {
        QMdiSubWindow* sub = plotSub_;
        plotSub_ = nullptr;
        plot_ = nullptr;
        normal_.erase(sub);
        if (sub) sub->deleteLater();
        emit plotShownChanged(false);
    });
    plotSub_->show();
    area_->setActiveSubWindow(plotSub_);
    emit plotShownChanged(true);
}

void WorksheetController::TogglePlot() {
    ShowPlot(!plotSub_);
}

void WorksheetController::ApplyPlotSettings() {
    if (plot_) plot_->applyPlotSettings();
}

// Returns 0 after OK and OperationCanceled otherwise. An open plot is rebuilt in place; if there
// is none, one is opened, and its constructor reads the new settings.
int WorksheetController::PlotSetup(QWidget* parent) {
    PlotSetupDialog d(settings_, prompter_, doc_.sheet.columnCount(), DialogParent(parent));
    connect(&d, &HelpingDialog::helpRequested, this, &WorksheetController::helpRequested);
    if (d.exec() != QDialog::Accepted) return msg::OperationCanceled;
    if (plot_)
        plot_->applyPlotSettings();
    else
        ShowPlot(true);
    return 0;
}

// The dialog is shown without blocking, so the sheet stays usable beside it. It is made on the
// first call and reused after that, so `parent` counts only when it is created.
TransformDialog* WorksheetController::RunTransforms(QWidget* parent) {
    if (!transform_) {
        transform_ = new TransformDialog(*model_, prompter_, DialogParent(parent));
        connect(transform_, &HelpingDialog::helpRequested, this,
                &WorksheetController::helpRequested);
    }
    transform_->show();
    transform_->raise();
    transform_->activateWindow();
    return transform_;
}

void WorksheetController::ApplyFormatSettings() {
    WorksheetFormat f{settings_.DWSigDigs(), settings_.DWFracDigs(), settings_.DWFormat(),
                      settings_.DWFont()};
    // The sheet must get the format before the windows are told, since the statistics window
    // formats its numbers with sheet.format().
    doc_.sheet.setFormat(f);
    if (wsWindow_) wsWindow_->applyFormat();
    if (stats_) stats_->refresh();
}

int WorksheetController::FormatDialog(QWidget* parent) {
    WorksheetFormatDialog d(doc_.sheet.format(), DialogParent(parent));
    connect(&d, &HelpingDialog::helpRequested, this, &WorksheetController::helpRequested);
    if (d.exec() != QDialog::Accepted) return msg::OperationCanceled;
    const WorksheetFormat f = d.format();
    // The settings are changed first, and ApplyFormatSettings then carries them to the sheet and
    // the open windows. Cancel returns before any of this.
    settings_.SetDWSigDigs(f.sigDigits);
    settings_.SetDWFracDigs(f.fracDigits);
    settings_.SetDWFormat(f.format);
    settings_.SetDWFont(f.font);
    ApplyFormatSettings();
    return 0;
}

int WorksheetController::ToggleInsertMode() {
    // The mode is flipped first, so the message and the returned number describe the new mode.
    doc_.sheet.setInsertMode(!doc_.sheet.insertMode());
    const int id = doc_.sheet.insertMode() ? msg::InsertMode : msg::OverwriteMode;
    emit statusMessage(QString::fromStdString(MessageText(id)));
    return id;
}

bool WorksheetController::ShowPreferences(int kind, QWidget* parent) {
    // Starts as false because the measurement dialog leaves it untouched.
    bool tile = false;
    const bool ok = orvel::ShowPreferences(kind, settings_, prompter_, DialogParent(parent), &tile,
                                           [this](int context) { emit helpRequested(context); });
    if (ok && tile) area_->tileSubWindows();
    return ok;
}

void WorksheetController::Cut() {
    if (wsWindow_) wsWindow_->cut();
}
void WorksheetController::Copy() {
    if (wsWindow_) wsWindow_->copy();
}
// With no worksheet this returns 0, just as a paste with nothing to report would. A failure is
// shown to the user and its code returned.
int WorksheetController::Paste() {
    if (!wsWindow_) return 0;
    return ReportStatus(prompter_, wsWindow_->paste());
}
bool WorksheetController::CanPaste() const {
    return wsWindow_ && wsWindow_->canPaste();
}
void WorksheetController::Delete() {
    if (wsWindow_) ReportStatus(prompter_, wsWindow_->deleteSelection());
}

// Call this while the frame is still on screen and before CloseAll: isVisible() is false inside a
// hidden parent, and a closed window would be stored as absent.
void WorksheetController::StoreWindowPlacements() {
    Settings& s = settings_;
    // The setters come in as member pointers so that the three windows share one routine. A window
    // that does not exist is only marked absent; its last stored position stays for next time.
    auto store = [&](QMdiSubWindow* sub, bool (Settings::*present)(long), bool (Settings::*x)(long),
                     bool (Settings::*y)(long), bool (Settings::*w)(long),
                     bool (Settings::*h)(long), bool (Settings::*state)(long)) {
        const bool shown = sub && sub->isVisible();
        (s.*present)(shown);
        if (!sub) return;
        // The normal rectangle is stored even for a maximised window, so that un-maximising it in
        // the next session gives a sensible size.
        const QRect r = NormalRect(sub);
        (s.*x)(r.x());
        (s.*y)(r.y());
        (s.*w)(r.width());
        (s.*h)(r.height());
        (s.*state)(StateOf(sub));
    };
    store(wsSub_, &Settings::SetDataWorksheetPresent, &Settings::SetDataWorksheetX,
          &Settings::SetDataWorksheetY, &Settings::SetDataWorksheetWidth,
          &Settings::SetDataWorksheetHeight, &Settings::SetDataWorksheetState);
    store(statsSub_, &Settings::SetStatsPresent, &Settings::SetStatsX, &Settings::SetStatsY,
          &Settings::SetStatsWidth, &Settings::SetStatsHeight, &Settings::SetStatsState);
    store(plotSub_, &Settings::SetPlotPresent, &Settings::SetPlotX, &Settings::SetPlotY,
          &Settings::SetPlotWidth, &Settings::SetPlotHeight, &Settings::SetPlotState);
    s.SetDataWorksheetFile(doc_.fileName);
}

void WorksheetController::RestoreWindows() {
    Settings& s = settings_;
    if (!s.RestoreSession()) return;
    // Copied now, because FileNameChanged overwrites this setting further down.
    const std::string file = s.DataWorksheetFile();
    if (!wsSub_) EnsureWorksheet();
    if (!file.empty() && FileExists(file)) {
        if (Status st = ReadWorksheetFile(file, doc_.sheet); st) {
            doc_.fileName = file;
        } else {
            ReportStatus(prompter_, st);
        }
    }
    // If the file was missing or unreadable, a newly made worksheet still has an empty name, and
    // the setting now becomes empty as well.
    FileNameChanged();
    // A maximised worksheet is first placed as a normal window, which gives it a position to
    // return to, and is maximised at the end.
    if (s.DataWorksheetPresent()) {
        Place(wsSub_, s.DataWorksheetX(), s.DataWorksheetY(), s.DataWorksheetWidth(),
              s.DataWorksheetHeight(),
              s.DataWorksheetState() == kMaximised ? kNormal : s.DataWorksheetState());
    } else {
        // The worksheet is created in any case; if it was not present last time it waits
        // minimised.
        wsSub_->showMinimized();
    }
    if (s.StatsPresent()) {
        ShowStatistics(true);
        Place(statsSub_, s.StatsX(), s.StatsY(), s.StatsWidth(), s.StatsHeight(),
              s.StatsState() == kMaximised ? kNormal : s.StatsState());
    }
    if (s.PlotPresent()) {
        ShowPlot(true);
        Place(plotSub_, s.PlotX(), s.PlotY(), s.PlotWidth(), s.PlotHeight(), s.PlotState());
    }
    // Maximised windows last, so the others do not take the maximised state from them.
    if (s.DataWorksheetPresent() && s.DataWorksheetState() == kMaximised) wsSub_->showMaximized();
    if (s.StatsPresent() && statsSub_ && s.StatsState() == kMaximised) statsSub_->showMaximized();
    // The steps above sent their own signals along the way; this last one leaves the check mark at
    // the final state.
    emit worksheetShownChanged(worksheetShown());
}

// Takes down every window that uses the model but keeps the document and model themselves. Each
// step skips what is already gone, so the destructor may call it again after an earlier call.
void WorksheetController::CloseAll() {
    ShowPlot(false);
    if (transform_) delete transform_.data();
    if (wsSub_) {
        QMdiSubWindow* sub = wsSub_;
        // Cleared before the deletion, so that the event filter and the slots no longer take the
        // dying window for the worksheet.
        wsSub_ = nullptr;
        wsWindow_ = nullptr;
        normal_.erase(sub);
        if (area_) area_->removeSubWindow(sub);
        delete sub;
        emit dataCommandsChanged();
    }
    ShowStatistics(false);
}

}  // namespace orvel
