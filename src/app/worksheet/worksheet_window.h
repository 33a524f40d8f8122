#pragma once
// The data worksheet window ("Data Worksheet - %s"): the sheet in a table view with a footer
// row under the columns, editing, selection, cut/copy/paste as tab-separated text, delete,
// and the insert/overwrite mode. Closing it only minimises it (inside an MDI area).

#include <QWidget>

#include "core/worksheet/worksheet_edit.h"

class QTableView;
class QHeaderView;

namespace orvel {

class WorksheetModel;

class WorksheetWindow : public QWidget {
    Q_OBJECT
  public:
    explicit WorksheetWindow(WorksheetModel& model, QWidget* parent = nullptr);

    QTableView* view() const { return view_; }
    WorksheetModel& model() { return model_; }

    /// The selected cells' bounding rectangle, or the current cell.
    CellRange selection() const;
    void selectRange(const CellRange& range);

    // Edit commands (cmd::Cut, cmd::Copy, cmd::Paste, cmd::Delete).
    void copy();
    void cut();
    /// Pastes the clipboard's text at the current cell; a failure is returned unreported.
    Status paste();
    bool canPaste() const;
    Status deleteSelection();

    /// The window title from the document's file name.
    void updateTitle();
    void applyFormat();

  signals:
    /// The close box was used: the window minimised itself instead of closing.
    void minimisedByClose();

  protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void syncFooter();
    WorksheetModel& model_;
    QTableView* view_;
    QHeaderView* footer_;
    QWidget* corner_;
};

}  // namespace orvel
