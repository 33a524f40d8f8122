/*
 * Presents the document's sheet to Qt views as a table and holds no cell data of its own. Reads go
 * straight to the sheet, an edit goes to it through PutCell(), and changes come back through the
 * two callbacks set in the constructor, which turn them into model signals. The document has to
 * outlive the model, which still uses it in its destructor.
 */
#include "app/worksheet/worksheet_model.h"

#include "core/worksheet/worksheet_edit.h"

namespace orvel {

WorksheetModel::WorksheetModel(WorksheetDocument& document, QObject* parent)
    : QAbstractTableModel(parent), doc_(document) {
    doc_.sheet.onChanged = [this](int c0, int c1, int r0, int r1) {
        // A negative first column means no particular range, so views reread everything, the row
        // and column counts included. Listeners to cellsChanged get the negative value too and
        // must allow for it.
        if (c0 < 0) {
            beginResetModel();
            endResetModel();
        } else {
            // The callback gives columns first, index() takes the row first: (2, 3, 0, 4) becomes
            // index(0, 2) to index(4, 3).
            emit dataChanged(index(r0, c0), index(r1, c1));
        }
        emit cellsChanged(c0, c1, r0, r1);
    };
    doc_.sheet.onTitleChanged = [this](int column) {
        emit headerDataChanged(Qt::Horizontal, column, column);
    };
}

// The callbacks capture this model, so they are removed before a later sheet change could call
// into a destroyed object.
WorksheetModel::~WorksheetModel() {
    doc_.sheet.onChanged = nullptr;
    doc_.sheet.onTitleChanged = nullptr;
}

// Cells have no children, so a valid parent has no rows.
int WorksheetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : doc_.sheet.rowCount();
}

int WorksheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : doc_.sheet.columnCount();
}

QVariant WorksheetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    const Cell c = doc_.sheet.cell(index.row(), index.column());
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(doc_.sheet.DisplayText(index.row(), index.column()));
        case Qt::EditRole:
            return QString::fromStdString(CellToText(c));
        case Qt::TextAlignmentRole:
            return std::holds_alternative<double>(c) ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                                     : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::FontRole:
            return fontSet_ ? QVariant(font_) : QVariant();
        default:
            return {};
    }
}

// Emits no signal itself; views hear of the edit through the sheet's onChanged.
bool WorksheetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole) return false;
    return doc_.sheet
        .PutCell(index.row(), index.column(), CellFromText(value.toString().toStdString()))
        .ok();
}

Qt::ItemFlags WorksheetModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// Sections count from 0 and are shown from 1: column 0 titled "Dose" reads "1", then "Dose" on a
// second line.
QVariant WorksheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return QAbstractTableModel::headerData(section, orientation, role);
    if (orientation == Qt::Vertical) return section + 1;
    const std::string title = doc_.sheet.ColumnTitle(section);
    return title.empty() ? QString::number(section + 1)
                         : QString::number(section + 1) + "\n" + QString::fromStdString(title);
}

// Empty both when no function is set and when it has nothing for this column.
QString WorksheetModel::footer(int column) const {
    if (footer_) {
        if (auto text = footer_(column)) return QString::fromStdString(*text);
    }
    return {};
}

void WorksheetModel::setFooterFunc(FooterFunc f) {
    footer_ = std::move(f);
    emit footersChanged();
}

void WorksheetModel::setFont(const QFont& font) {
    font_ = font;
    fontSet_ = true;
    emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1), {Qt::FontRole});
}

}  // namespace orvel
