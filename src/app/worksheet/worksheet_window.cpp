/*
 * Shows the worksheet model in a table view with a second header beneath it as a footer row, and
 * runs the copy, cut, paste and delete commands on the selected rectangle. Key presses on the view
 * pass through an event filter to those commands, which work on the model's sheet rather than
 * through the view. The footer is a separate widget, so it stays aligned only because section
 * widths are copied on every resize and the scroll offset and corner width are copied in one sync
 * step. Closing the window minimises it unless it is embedded in some other widget.
 */
#include "app/worksheet/worksheet_window.h"

#include <QAbstractItemDelegate>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMimeData>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

#include "app/worksheet/worksheet_model.h"

namespace orvel {

namespace {

// A header that shows the model's footers under the table, sized and scrolled with it.
class FooterModel : public QAbstractTableModel {
  public:
    // Column texts can change alone or with a whole reset, so both signals end in
    // headerDataChanged over all columns, which makes the header read the texts again.
    explicit FooterModel(WorksheetModel& m, QObject* parent) : QAbstractTableModel(parent), m_(m) {
        connect(&m_, &WorksheetModel::footersChanged, this,
                [this] { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); });
        connect(&m_, &QAbstractItemModel::modelReset, this,
                [this] { emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1); });
    }
    // There are no rows because a QHeaderView takes its sections from the column count and their
    // text from headerData.
    int rowCount(const QModelIndex&) const override { return 0; }
    int columnCount(const QModelIndex& = {}) const override { return m_.columnCount(); }
    QVariant data(const QModelIndex&, int) const override { return {}; }
    QVariant headerData(int section, Qt::Orientation o, int role) const override {
        if (o == Qt::Horizontal && role == Qt::DisplayRole) return m_.footer(section);
        return {};
    }

  private:
    // Held by reference, so the worksheet model must outlive this one.
    WorksheetModel& m_;
};

}  // namespace

WorksheetWindow::WorksheetWindow(WorksheetModel& model, QWidget* parent)
    : QWidget(parent), model_(model) {
    setAttribute(Qt::WA_DeleteOnClose, false);
    view_ = new QTableView(this);
    view_->setModel(&model_);
    // Keeps what the user selects in one block, so the bounding box computed by selection() takes
    // in no unselected cells.
    view_->setSelectionMode(QAbstractItemView::ContiguousSelection);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    view_->horizontalHeader()->setDefaultSectionSize(80);
    view_->verticalHeader()->setDefaultSectionSize(22);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view_->setObjectName("worksheetView");
    view_->installEventFilter(this);
    // Enter commits a cell and goes to the one below, as in any spreadsheet; Tab keeps
    // going to the right.
    connect(view_->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget*, QAbstractItemDelegate::EndEditHint hint) {
                // The delegate sends SubmitModelCache for Enter, while Tab arrives as EditNextItem
                // and is left to the view.
                if (hint != QAbstractItemDelegate::SubmitModelCache) return;
                const QModelIndex at = view_->currentIndex();
                // On the last row the sibling is an invalid index, and the current cell then stays
                // where it is.
                const QModelIndex below = at.sibling(at.row() + 1, at.column());
                if (below.isValid()) view_->setCurrentIndex(below);
            });

    footer_ = new QHeaderView(Qt::Horizontal, this);
    // The footer header is the parent of its model, so the two are destroyed together.
    footer_->setModel(new FooterModel(model_, footer_));
    footer_->setSectionsClickable(false);
    footer_->setObjectName("worksheetFooter");
    // sectionResized reports only later changes, so both headers must begin with the same width,
    // the 80 pixels set above.
    footer_->setDefaultSectionSize(view_->horizontalHeader()->defaultSectionSize());

    // An empty filler under the row numbers, so that footer section 0 starts below column 0.
    corner_ = new QWidget(this);
    auto* footerRow = new QHBoxLayout;
    footerRow->setContentsMargins(0, 0, 0, 0);
    footerRow->setSpacing(0);
    footerRow->addWidget(corner_);
    footerRow->addWidget(footer_, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(view_, 1);
    layout->addLayout(footerRow);

    // The signal gives the section, its old size and its new size; only the new one is copied.
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, footer_,
            [this](int section, int, int size) { footer_->resizeSection(section, size); });
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { syncFooter(); });
    connect(view_->horizontalHeader(), &QHeaderView::geometriesChanged, this,
            [this] { syncFooter(); });
    // A change in the row-number header's width moves the first column sideways, so the corner
    // must be measured again.
    connect(view_->verticalHeader(), &QHeaderView::geometriesChanged, this,
            [this] { syncFooter(); });
    syncFooter();
    updateTitle();
}

void WorksheetWindow::syncFooter() {
    // The row-number header lies inside the view's frame, so the frame's width is added to reach
    // the first column's left edge.
    corner_->setFixedWidth(view_->verticalHeader()->width() + view_->frameWidth());
    // Room for two lines of text and 8 pixels more: a font height of 16 gives 40.
    footer_->setFixedHeight(2 * fontMetrics().height() + 8);
    footer_->setOffset(view_->horizontalHeader()->offset());
}

void WorksheetWindow::updateTitle() {
    setWindowTitle(QString::fromStdString(model_.document().WindowTitle()));
}

// Font codes 1 and 2 pick the system's general and fixed-width fonts; any other value keeps the
// application font.
void WorksheetWindow::applyFormat() {
    const int font = model_.sheet().format().font;
    QFont f = QApplication::font();
    if (font == 1) f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    if (font == 2) f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    model_.setFont(f);
}

// With nothing selected this falls back to the current cell, and without one to the top-left cell.
// Otherwise it widens a one-cell range over every selected index: cells in rows 2 to 4 and columns
// 1 to 3 give columns 1..3, rows 2..4.
CellRange WorksheetWindow::selection() const {
    const QModelIndexList sel = view_->selectionModel()->selectedIndexes();
    QModelIndex current = view_->currentIndex();
    if (sel.isEmpty()) {
        if (!current.isValid()) current = model_.index(0, 0);
        return {current.column(), current.column(), current.row(), current.row()};
    }
    CellRange r{sel[0].column(), sel[0].column(), sel[0].row(), sel[0].row()};
    for (const QModelIndex& i : sel) {
        r.firstColumn = std::min(r.firstColumn, i.column());
        r.lastColumn = std::max(r.lastColumn, i.column());
        r.firstRow = std::min(r.firstRow, i.row());
        r.lastRow = std::max(r.lastRow, i.row());
    }
    return r;
}

void WorksheetWindow::selectRange(const CellRange& r) {
    const QItemSelection s(model_.index(r.firstRow, r.firstColumn),
                           model_.index(r.lastRow, r.lastColumn));
    view_->selectionModel()->select(s, QItemSelectionModel::ClearAndSelect);
    // NoUpdate moves the current cell to the top-left corner without disturbing the selection just
    // made.
    view_->selectionModel()->setCurrentIndex(model_.index(r.firstRow, r.firstColumn),
                                             QItemSelectionModel::NoUpdate);
}

void WorksheetWindow::copy() {
    QApplication::clipboard()->setText(
        QString::fromStdString(CopyCells(model_.sheet(), selection())));
}

void WorksheetWindow::cut() {
    // The copy has to come first, because the deletion removes the cells it reads.
    copy();
    deleteSelection();
}

bool WorksheetWindow::canPaste() const {
    const QMimeData* m = QApplication::clipboard()->mimeData();
    return m && m->hasText() && !m->text().isEmpty();
}

// The text goes in at the top-left of the selection, wherever the current cell is within it. An
// empty clipboard counts as success and changes nothing.
Status WorksheetWindow::paste() {
    if (!canPaste()) return {};
    const CellRange at = selection();
    CellRange pasted;
    Status s = PasteCells(model_.sheet(), at.firstRow, at.firstColumn,
                          QApplication::clipboard()->text().toStdString(), &pasted);
    // Only a successful paste moves the selection, onto the cells it filled.
    if (s) selectRange(pasted);
    return s;
}

Status WorksheetWindow::deleteSelection() {
    return DeleteCells(model_.sheet(), selection());
}

void WorksheetWindow::closeEvent(QCloseEvent* event) {
    // The worksheet lives as long as the program; its close box only puts it away.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) {
        // Ignoring the event keeps the sub-window open; the frame is minimised, not this widget
        // inside it.
        event->ignore();
        sub->showMinimized();
        emit minimisedByClose();
        return;
    }
    // As a plain child of another widget there is nothing to minimise, so the close goes ahead and
    // no signal is sent.
    if (!isWindow()) {
        event->accept();
        return;
    }
    event->ignore();
    showMinimized();
    emit minimisedByClose();
}

// Returning true keeps the key from the view, so its built-in handling does not run as well; other
// events go on to the base class.
bool WorksheetWindow::eventFilter(QObject* watched, QEvent* event) {
    // The table's own copy knows one cell; the sheet's commands work on the selection.
    if (watched == view_ && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Copy)) {
            copy();
            return true;
        }
        if (key->matches(QKeySequence::Cut)) {
            cut();
            return true;
        }
        if (key->matches(QKeySequence::Paste)) {
            paste();
            return true;
        }
        // Delete counts only without modifiers, so combinations with it remain free for other
        // uses.
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            deleteSelection();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

}  // namespace orvel
