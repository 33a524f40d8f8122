/*
 * Shows the settings of one filter at a time, lets the user edit them and runs the filter on the
 * current image. The filter table lives in the frame's last choices, so stored edits outlast the
 * dialog. SelectionChanged copies a table entry into the boxes, and StoreCurrent copies the boxes
 * back. Apply and CloseStoring both store first and go on only if the entries were accepted.
 * Spinning or typing therefore changes nothing but the boxes until one of them runs.
 */
#include "app/process/gray_filters_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/pipeline/step_recorder.h"
#include "app/process/process_support.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "core/base/msg.h"

namespace orvel {

namespace {

// The position of each label is also its GrayFilterControl value and its index in groups_, so all
// three must keep the same order.
const char* const kGroupLabels[] = {"&Iterations:", "&Rank:", "&Offset:", "&Divisor:"};

}  // namespace

GrayFiltersDialog::GrayFiltersDialog(FrameWindow& frame) : QDialog(&frame), frame_(frame) {
    setObjectName("GRAYFILTERS");
    setWindowTitle("Gray Filters");

    auto* top = new QVBoxLayout(this);
    auto* listRow = new QHBoxLayout;
    auto* listLabel = new QLabel("&Filter:");
    list_ = new QComboBox;
    list_->setObjectName("filterList");
    listLabel->setBuddy(list_);
    for (const GrayFilter& f : table()) list_->addItem(QString::fromUtf8(f.name));
    listRow->addWidget(listLabel);
    listRow->addWidget(list_, 1);
    top->addLayout(listRow);

    auto* middle = new QHBoxLayout;
    auto* kernelColumn = new QVBoxLayout;
    kernelLabel_ = new QLabel("Kernel:");
    kernelColumn->addWidget(kernelLabel_);
    auto* grid = new QGridLayout;
    grid->setSpacing(2);
    // A 5 × 5 grid of which every filter in the table uses the centre 3 × 3.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j) {
            auto* e = new QLineEdit;
            e->setMaxLength(3);
            e->setFixedWidth(36);
            e->setAlignment(Qt::AlignRight);
            // Names run row by row from kernel109 at the top left to kernel133 at the bottom
            // right.
            e->setObjectName(QString("kernel%1").arg(109 + 5 * i + j));
            grid->addWidget(e, i, j);
            // Stored row by row: row 2, column 3 goes to element 13.
            grid_[static_cast<size_t>(5 * i + j)] = e;
        }
    kernelColumn->addLayout(grid);
    kernelColumn->addStretch(1);
    middle->addLayout(kernelColumn);

    auto* fields = new QGridLayout;
    for (int c = 0; c < 4; ++c) {
        Group& g = groups_[static_cast<size_t>(c)];
        g.label = new QLabel(kGroupLabels[c]);
        g.edit = new QLineEdit;
        g.edit->setFixedWidth(48);
        g.edit->setObjectName(QString(kGroupLabels[c]).remove('&').remove(':').toLower());
        g.label->setBuddy(g.edit);
        g.up = new QToolButton;
        g.up->setArrowType(Qt::UpArrow);
        g.down = new QToolButton;
        g.down->setArrowType(Qt::DownArrow);
        // Each handler captures its own copy of the control, since the loop variable is gone by
        // the time a button is clicked.
        const auto control = static_cast<GrayFilterControl>(c);
        connect(g.up, &QToolButton::clicked, this, [this, control] { Spin(control, true); });
        connect(g.down, &QToolButton::clicked, this, [this, control] { Spin(control, false); });
        fields->addWidget(g.label, c, 0);
        fields->addWidget(g.edit, c, 1);
        fields->addWidget(g.up, c, 2);
        fields->addWidget(g.down, c, 3);
    }
    middle->addLayout(fields);
    top->addLayout(middle);

    auto* buttons = new QDialogButtonBox;
    apply_ = buttons->addButton("&Apply", QDialogButtonBox::ApplyRole);
    apply_->setDefault(true);
    cancel_ = buttons->addButton("Cancel", QDialogButtonBox::RejectRole);
    close_ = buttons->addButton("Close", QDialogButtonBox::AcceptRole);
    // Enter always applies: neither Cancel nor Close may take the default when focused.
    cancel_->setAutoDefault(false);
    close_->setAutoDefault(false);
    buttons->addButton(QDialogButtonBox::Help);
    // Close takes Cancel's place after the first successful Apply.
    close_->hide();
    connect(apply_, &QPushButton::clicked, this, [this] { Apply(); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(close_, &QPushButton::clicked, this, [this] { CloseStoring(); });
    top->addWidget(buttons);

    connect(list_, &QComboBox::currentIndexChanged, this,
            [this](int index) { SelectionChanged(index); });
    const int current = frame_.lastChoices().grayFilterIndex;
    // A remembered index outside the table falls back to the first filter.
    list_->setCurrentIndex(current >= 0 && current < kGrayFilterCount ? current : 0);
    // Adding the items already made index 0 current, and Qt sends no change signal for setting the
    // same index. Without this call the boxes would stay empty for the first filter; for the
    // others it only fills them a second time.
    SelectionChanged(list_->currentIndex());
}

// Returns the shared table itself, not a copy, so writing to an entry is what makes a setting
// last.
GrayFilterTable& GrayFiltersDialog::table() {
    return frame_.lastChoices().grayFilters;
}

QLineEdit* GrayFiltersDialog::box(GrayFilterControl control) const {
    return group(control).edit;
}

// Asks whether the box itself was hidden, which gives the right answer even before the dialog is
// on screen, when isVisible() would be false.
bool GrayFiltersDialog::controlShown(GrayFilterControl control) const {
    return !group(control).edit->isHidden();
}

bool GrayFiltersDialog::kernelShown() const {
    return !kernelLabel_->isHidden();
}

bool GrayFiltersDialog::closeShown() const {
    return !close_->isHidden() && cancel_->isHidden();
}

// Fills the boxes from the table entry. Text typed for the previous filter is not stored on the
// way, so it is replaced here.
void GrayFiltersDialog::SelectionChanged(int index) {
    if (index < 0 || index >= kGrayFilterCount) return;
    const GrayFilter& f = table()[static_cast<size_t>(index)];
    const GrayFilterFields fields = FieldsOfGrayFilter(f);
    kernelLabel_->setVisible(f.showKernel);
    // All 25 boxes are blanked and locked first; the loop below then fills the inner nine, so
    // nothing of the previous kernel remains.
    for (QLineEdit* e : grid_) {
        e->setVisible(f.showKernel);
        e->setText("  ");
        e->setEnabled(false);
    }
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            QLineEdit* e = kernelBox(i, j);
            if (f.showKernel)
                e->setText(QString::fromStdString(fields.kernel[static_cast<size_t>(3 * i + j)]));
            // Only the custom filter has a kernel that can be edited; the others just display
            // theirs.
            e->setEnabled(index == kFilterCustom);
        }
    // Both arrays follow the order of groups_. Iterations apply to every filter, so the first flag
    // is fixed.
    const bool shown[4] = {true, f.useRank, f.useOffset, f.useDivisor};
    const std::string* texts[4] = {&fields.iterations, &fields.rank, &fields.offset,
                                   &fields.divisor};
    for (size_t c = 0; c < 4; ++c) {
        Group& g = groups_[c];
        for (QWidget* w : {static_cast<QWidget*>(g.label), static_cast<QWidget*>(g.edit),
                           static_cast<QWidget*>(g.up), static_cast<QWidget*>(g.down)}) {
            w->setVisible(shown[c]);
            w->setEnabled(shown[c]);
        }
        // A control the filter does not use is emptied as well as hidden, apart from the two boxes
        // set again below.
        g.edit->setText(shown[c] ? QString::fromStdString(*texts[c]) : QString());
    }
    // Rank and iterations are filled whatever the flags say.
    groups_[0].edit->setText(QString::fromStdString(fields.iterations));
    // ReadFields reads hidden boxes too, so a filter that does not use the rank still hands its
    // own value back when stored.
    groups_[1].edit->setText(QString::fromStdString(fields.rank));
}

// Collects plain text without checking it; StoreGrayFilterFields decides whether the entries are
// acceptable. The kernel goes row by row, so row 1, column 2 is element 5.
GrayFilterFields GrayFiltersDialog::ReadFields() const {
    GrayFilterFields f;
    f.iterations = groups_[0].edit->text().toStdString();
    f.rank = groups_[1].edit->text().toStdString();
    f.offset = groups_[2].edit->text().toStdString();
    f.divisor = groups_[3].edit->text().toStdString();
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            f.kernel[static_cast<size_t>(3 * i + j)] = kernelBox(i, j)->text().toStdString();
    return f;
}

// Returns 0 when the entries were stored or nothing is selected, otherwise the id of the report
// already shown.
int GrayFiltersDialog::StoreCurrent() {
    const int index = list_->currentIndex();
    if (index < 0 || index >= kGrayFilterCount) return 0;
    // Set before the values are checked, so the filter is remembered even if one of them is
    // refused.
    frame_.lastChoices().grayFilterIndex = index;
    GrayFilter& entry = table()[static_cast<size_t>(index)];
    const Status s = StoreGrayFilterFields(entry, ReadFields());
    return s ? 0 : ReportStatus(frame_.prompter(), s);
}

// Stores the boxes, then runs the filter from the table entry, so the picture is made with exactly
// the values that were kept. They remain stored even if no image is open or the filter fails.
int GrayFiltersDialog::Apply() {
    if (const int r = StoreCurrent(); r != 0) return r;
    const GrayFilter& entry = table()[static_cast<size_t>(list_->currentIndex())];
    ImageWindow* w = frame_.currentImageWindow();
    if (!w) {
        MessageBoxById(frame_.prompter(), msg::OperationRequiresImage);
        return msg::OperationRequiresImage;
    }
    WatchedProgress progress(frame_, GrayFilterProgressTitle(entry));
    const Status s = ApplyGrayFilter(&w->record(), entry, progress);
    if (!s) return ReportOutcome(frame_.prompter(), s, &progress);
    // Reached only after success, so a failed or cancelled run leaves no step in a recording.
    RecordGrayFilter(frame_, w->record(), entry, list_->currentIndex());
    w->view()->RebuildDisplay();
    w->view()->viewport()->update();
    frame_.SetStatusText(QString::fromStdString(GrayFilterCompletedText(entry)));
    // From here on the dialog is left with Close, which stores the boxes once more. Repeating this
    // on later runs has no effect.
    cancel_->hide();
    close_->show();
    return 0;
}

// A refused value is reported and keeps the dialog open so that it can be corrected.
int GrayFiltersDialog::CloseStoring() {
    if (const int r = StoreCurrent(); r != 0) return r;
    accept();
    return 0;
}

void GrayFiltersDialog::Spin(GrayFilterControl control, bool up) {
    const int index = list_->currentIndex();
    if (index < 0 || index >= kGrayFilterCount) return;
    const GrayFilter& f = table()[static_cast<size_t>(index)];
    QLineEdit* e = group(control).edit;
    // Starts from the text now in the box, not from the stored value, so a number typed just
    // before the click is taken into account.
    e->setText(QString::number(SpinGrayFilterValue(f, control, e->text().toStdString(), up)));
}

}  // namespace orvel
