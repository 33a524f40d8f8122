/*
 * Builds two dialogs in code, with control ids kept as object names. The save dialog fills its
 * controls from an image record, lets the radio state decide which overlay boxes are enabled, and
 * hands the choices back when options() is called. The information dialog turns ready-made text
 * lines into labels, then into a grid.
 */
#include "app/shell/image_file_dialogs.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "core/base/file_names.h"

namespace orvel {

namespace {
// Indexed by plane number, so the order must match the record's planes 0 to 3.
const char* const kOverlayNames[] = {"Overlay &1 (Red)", "Overlay &2 (Green)", "Overlay &3 (Blue)",
                                     "Overlay &4 (Yellow)"};
}  // namespace

// The reference is kept as a member, so the caller's bool must outlive the dialog.
SaveOptionsDialog::SaveOptionsDialog(const ImageRecord& record, bool canMerge, bool& lastSeparately,
                                     QWidget* parent)
    : QDialog(parent), lastSeparately_(lastSeparately) {
    setObjectName("SAVEOPTS");
    setWindowTitle("Image Save Options - " +
                   QString::fromStdString(FileNamePart(record.fileName)).toLower());
    auto* layout = new QVBoxLayout(this);
    auto* text = new QLabel("How should the overlays of this image be saved?", this);
    text->setObjectName("101");
    layout->addWidget(text);
    merge_ = new QRadioButton("Save overlays as &part of image (non-recoverable)", this);
    merge_->setObjectName("120");
    separate_ = new QRadioButton("&Save overlays separately (recoverable)", this);
    separate_->setObjectName("121");
    layout->addWidget(merge_);
    layout->addWidget(separate_);
    for (int i = 0; i < 4; ++i) {
        const auto idx = static_cast<size_t>(i);
        // Remembered because UpdateBoxes() and options() both need it after the record is out of
        // reach.
        exists_[idx] = record.planes[idx].created();
        boxes_[idx] = new QCheckBox(kOverlayNames[i], this);
        boxes_[idx]->setObjectName(QString::number(102 + i));
        boxes_[idx]->setChecked(exists_[idx]);
        layout->addWidget(boxes_[idx]);
    }
    lut_ = new QCheckBox("&LUT", this);
    lut_->setObjectName("106");
    lut_->setChecked(record.saveLut != 0);
    // Hidden, so the user cannot change it and options() returns the record's own setting.
    lut_->hide();
    // Merging is preselected only if it is possible and was the last choice; canMerge true with
    // lastSeparately_ true still selects the separate radio.
    merge_->setEnabled(canMerge);
    (canMerge && !lastSeparately_ ? merge_ : separate_)->setChecked(true);
    connect(separate_, &QRadioButton::toggled, this, [this] { UpdateBoxes(); });
    // The initial radio state was set before the connection, so the boxes are brought in line
    // here.
    UpdateBoxes();
    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setObjectName("107");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

// Only enabling changes; ticks survive switching to merge and back.
void SaveOptionsDialog::UpdateBoxes() {
    for (size_t i = 0; i < 4; ++i) boxes_[i]->setEnabled(separate_->isChecked() && exists_[i]);
}

SaveOptions SaveOptionsDialog::options() const {
    SaveOptions o;
    o.separately = separate_->isChecked();
    for (size_t i = 0; i < 4; ++i) o.keep[i] = exists_[i] && boxes_[i]->isChecked();
    o.saveLut = lut_->isChecked();
    // Written through the reference, which a const method may do; a cancelled dialog whose options
    // are never read leaves the last choice alone.
    lastSeparately_ = o.separately;
    return o;
}

ImageInfoDialog::ImageInfoDialog(const std::vector<std::string>& lines, QWidget* parent)
    : QDialog(parent) {
    setObjectName("IMAGSPEC");
    setWindowTitle("Image Information");
    auto* layout = new QVBoxLayout(this);
    // Shared by both loops: ten lines give labels 101 to 106, then grid rows 0 to 3.
    size_t i = 0;
    for (; i < lines.size() && i < 6; ++i) {
        auto* l = new QLabel(QString::fromStdString(lines[i]), this);
        l->setObjectName(QString::number(101 + static_cast<int>(i)));
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(l);
    }
    // The overlay table: tab-separated cells in a grid.
    auto* table = new QWidget(this);
    table->setObjectName("table");
    auto* grid = new QGridLayout(table);
    grid->setContentsMargins(0, 8, 0, 0);
    for (int row = 0; i < lines.size(); ++i, ++row) {
        // "Created    \tx  \t   \tx  \t " gives five cells; trimming removes the padding, and a
        // blank mark still takes its column, so later marks stay under their headings.
        const QStringList cells = QString::fromStdString(lines[i]).split('\t');
        for (int c = 0; c < cells.size(); ++c)
            grid->addWidget(new QLabel(cells[c].trimmed(), table), row, c,
                            c ? Qt::AlignCenter : Qt::AlignLeft);
    }
    layout->addWidget(table);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Help, this);
    buttons->button(QDialogButtonBox::Help)->setObjectName("201");
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons);
}

}  // namespace orvel
