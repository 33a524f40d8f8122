#pragma once
// What the frame calls for the data worksheet: the worksheet window as an MDI child, its
// files, the statistics and plot windows, transforms, the format and preference dialogs, and
// the window placements kept in the settings. One instance lives as long as the frame.
//
// The frame connects the signals to its menu check marks (cmd::DisplayWorksheet,
// cmd::DisplayStatistics, cmd::DisplayPlot), status line and help window, and calls the slots
// from its command dispatch:
//   cmd::OpenDataWorksheet  OpenWorksheetFile()     cmd::SaveDataAs         SaveWorksheetFile(true)
//   cmd::DisplayWorksheet   ToggleWorksheet()       cmd::DisplayStatistics  ToggleStatistics()
//   cmd::DisplayPlot        TogglePlot()            cmd::PlotSetup          PlotSetup()
//   cmd::Transforms         RunTransforms()         cmd::PrefDataWorksheet  FormatDialog()
//   cmd::InsertToggle       ToggleInsertMode()
//   cmd::PrefMeasurements, cmd::PrefSystem          ShowPreferences(1), ShowPreferences(2)
//   cmd::Cut, cmd::Copy, cmd::Paste, cmd::Delete    Cut(), Copy(), Paste(), Delete()
// At start-up: EnsureWorksheet() and RestoreWindows(); at exit StoreWindowPlacements()
// before the settings are written, then QuerySaveAtExit(), then CloseAll().

#include <QMdiSubWindow>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>

#include "app/worksheet/plot_window.h"
#include "app/worksheet/statistics_window.h"
#include "app/worksheet/worksheet_dialogs.h"
#include "app/worksheet/worksheet_model.h"
#include "app/worksheet/worksheet_window.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/settings.h"
#include "core/worksheet/worksheet_file.h"

class QMdiArea;

namespace orvel {

class WorksheetController : public QObject {
    Q_OBJECT
  public:
    WorksheetController(QMdiArea* area, Settings& settings, Prompter& prompter,
                        QObject* parent = nullptr);
    ~WorksheetController() override;

    WorksheetDocument& document() { return doc_; }
    /// The sheet, for every part of the program that writes measurements.
    Worksheet& sheet() { return doc_.sheet; }
    /// The settings table the preference dialogs change (measuring commands read it too).
    Settings& settings() { return settings_; }
    WorksheetModel& model() { return *model_; }
    /// How file names are asked (a file dialog unless replaced, e.g. by tests).
    void setFileNameAsker(AskFileName ask) { ask_ = std::move(ask); }
    /// Column footers (`DATAWSFOOTERFUNC`), from the measurement catalogue.
    void setFooterFunc(WorksheetModel::FooterFunc f) { model_->setFooterFunc(std::move(f)); }

    /// Creates the worksheet window when there is none (beside `currentImage` when given),
    /// else only shows it. False when it cannot be created.
    bool EnsureWorksheet(QMdiSubWindow* currentImage = nullptr);
    /// Restores (true) or minimises (false) the worksheet window.
    void ShowWorksheet(bool show);
    void ToggleWorksheet();
    QMdiSubWindow* worksheetSubWindow() const { return wsSub_; }
    WorksheetWindow* worksheetWindow() const { return wsWindow_; }
    bool worksheetShown() const;

    int OpenWorksheetFile(const std::string& path = {});
    int SaveWorksheetFile(bool ask);
    int QuerySaveWorksheet();
    /// Shutdown step 2 (see QuerySaveWorksheetAtExit): `rewriteSettings` writes ORVEL.INI again.
    int QuerySaveAtExit(const std::function<Status()>& rewriteSettings);

    void ToggleStatistics();
    void ShowStatistics(bool show);
    StatisticsWindow* statisticsWindow() const { return stats_; }
    void ShowPlot(bool show);
    void TogglePlot();
    void ApplyPlotSettings();
    PlotWindow* plotWindow() const { return plot_; }
    /// "Data Plot Setup"; on OK an open plot is reconfigured and a closed one opened.
    int PlotSetup(QWidget* parent = nullptr);
    /// The transform evaluator (modeless, made on first use).
    TransformDialog* RunTransforms(QWidget* parent = nullptr);
    /// The worksheet format dialog; OK stores DWSigDigs, DWFracDigs, DWFormat and DWFont.
    int FormatDialog(QWidget* parent = nullptr);
    /// Applies the format settings to the sheet and the statistics window.
    void ApplyFormatSettings();
    /// Switches insert/overwrite mode; returns the status-line message id (msg::InsertMode insert,
    /// msg::OverwriteMode overwrite), also sent as statusMessage.
    int ToggleInsertMode();
    bool ShowPreferences(int kind, QWidget* parent = nullptr);

    void Cut();
    void Copy();
    int Paste();
    bool CanPaste() const;
    void Delete();

    /// The placement part of SaveSettings: presence, x, y, width, height and state of the
    /// worksheet, statistics and plot windows.
    void StoreWindowPlacements();
    /// Start-up step 10 for these windows (when `RestoreSession` is on): the worksheet file,
    /// the worksheet's placement and state, and the statistics and plot windows.
    void RestoreWindows();
    /// Shutdown step 4: closes the plot, the evaluator, the worksheet and the statistics.
    void CloseAll();

  signals:
    void worksheetShownChanged(bool shown);
    void statisticsShownChanged(bool shown);
    void plotShownChanged(bool shown);
    void statusMessage(const QString& text);
    void helpRequested(int context);
    /// The worksheet was created or destroyed (`UpdateDataCommands`).
    void dataCommandsChanged();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QMdiSubWindow* AddSubWindow(QWidget* w);
    void Place(QMdiSubWindow* sub, int x, int y, int w, int h, int state);
    void Record(QMdiSubWindow* sub);
    QRect NormalRect(QMdiSubWindow* sub) const;
    void FileNameChanged();
    QWidget* DialogParent(QWidget* parent) const;

    QMdiArea* area_;
    Settings& settings_;
    Prompter& prompter_;
    WorksheetDocument doc_;
    WorksheetModel* model_;
    AskFileName ask_;
    QPointer<QMdiSubWindow> wsSub_, statsSub_, plotSub_;
    QPointer<WorksheetWindow> wsWindow_;
    QPointer<StatisticsWindow> stats_;
    QPointer<PlotWindow> plot_;
    QPointer<TransformDialog> transform_;
    std::map<QObject*, QRect> normal_;
};

}  // namespace orvel
