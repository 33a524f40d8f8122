/*
 * Runs a cellular filter from one overlay plane into another, with the dialog as the editor of a
 * settings record kept by the frame. The radio button ids are the plane indexes and the filter
 * enum's values, so checked ids go straight into the settings. Choosing a filter decides which
 * number fields are enabled; Apply() checks those, stores the settings and runs the filter on the
 * window's record. Closing stores nothing by itself, so the caller has to call RememberChoices()
 * afterwards.
 */
#include "app/overlays/binary_filter_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/overlays/overlay_math_dialog.h"
#include "app/overlays/overlay_ui.h"
#include "app/pipeline/step_recorder.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "core/base/field_checks.h"
#include "core/base/messages.h"
#include "core/base/msg.h"

namespace orvel {

namespace {

// Goes by enum order: the filters that repeat have to be declared no later than
// DilatePreserveShape, and a new one placed before it counts as iterated.
bool UsesIterations(BinaryFilterKind k) {
    return static_cast<int>(k) <= static_cast<int>(BinaryFilterKind::DilatePreserveShape);
}
bool UsesEdgeSpeed(BinaryFilterKind k) {
    return k == BinaryFilterKind::Erode || k == BinaryFilterKind::Dilate;
}

/// The field as an integer in lo … hi, else 0 (below both ranges, so the check reports it).
int FieldValue(const QLineEdit* e, int lo, int hi) {
    return CheckIntegerInRange(e->text().toStdString(), lo, hi).value_or(0);
}

}  // namespace

// A live reference into the frame's state, so a write through it outlasts this dialog.
BinaryFilterSettings& BinaryFilterDialog::Remembered() {
    return frame_.lastChoices().binaryFilter;
}

BinaryFilterDialog::BinaryFilterDialog(FrameWindow& frame, ImageWindow& window, QWidget* parent)
    : QDialog(parent), frame_(frame), window_(window) {
    setObjectName("BINFILT");
    setWindowTitle("Binary Filters");
    source_ = new QButtonGroup(this);
    dest_ = new QButtonGroup(this);
    kinds_ = new QButtonGroup(this);

    auto* planes = new QGridLayout;
    for (int i = 0; i < 4; ++i) planes->addWidget(OverlayDigit(i, this), 0, i + 1);
    planes->addWidget(new QLabel("Source", this), 1, 0);
    planes->addWidget(new QLabel("Dest", this), 2, 0);
    for (int i = 0; i < 4; ++i) {
        // The eight buttons share one parent, where Qt would let only one be checked; the two
        // groups make source and destination separate choices.
        auto* s = new QRadioButton(this);
        auto* d = new QRadioButton(this);
        source_->addButton(s, i);
        dest_->addButton(d, i);
        planes->addWidget(s, 1, i + 1, Qt::AlignCenter);
        planes->addWidget(d, 2, i + 1, Qt::AlignCenter);
    }

    // first and last are inclusive ids that also index names, so the order of names has to match
    // BinaryFilterKind.
    struct Group {
        const char* title;
        int first, last;
    } const groups[] = {
        {"Erosion Filters", 0, 3}, {"Dilation Filters", 4, 7}, {"Special Filters", 8, 9}};
    const char* const names[] = {
        "Normal",          "Keep Residues", "Split Objects",  "Preserve Shape",  "Normal",
        "Dilate Residues", "Don't Merge",   "Preserve Shape", "Delete Residues", "Boundary"};
    auto* filters = new QHBoxLayout;
    for (const Group& g : groups) {
        auto* box = new QGroupBox(g.title, this);
        auto* bl = new QVBoxLayout(box);
        for (int k = g.first; k <= g.last; ++k) {
            auto* b = new QRadioButton(names[k], box);
            // One group across the three boxes keeps a single filter checked in the whole dialog.
            kinds_->addButton(b, k);
            bl->addWidget(b);
        }
        bl->addStretch(1);
        filters->addWidget(box);
    }

    iterations_ = new QLineEdit(this);
    edgeSpeed_ = new QLineEdit(this);
    iterations_->setObjectName("iterations");
    edgeSpeed_->setObjectName("edgeSpeed");
    iterationsLabel_ = new QLabel("Iterations:", this);
    edgeSpeedLabel_ = new QLabel("Edge speed(1-5):", this);
    auto* fields = new QGridLayout;
    fields->addWidget(iterationsLabel_, 0, 0);
    fields->addWidget(iterations_, 0, 1);
    fields->addWidget(edgeSpeedLabel_, 1, 0);
    fields->addWidget(edgeSpeed_, 1, 1);

    auto* buttons = new QDialogButtonBox(this);
    // The action role does not accept the dialog, so it stays open after a run.
    QPushButton* apply = buttons->addButton("&Apply", QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    QPushButton* help = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    apply->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(planes);
    layout->addLayout(filters);
    layout->addLayout(fields);
    layout->addWidget(buttons);

    // setChecked() does not emit idClicked, so restoring a Preserve Shape filter leaves the
    // remembered iteration count alone instead of writing 6. For the same reason UpdateEnabling()
    // is called by hand.
    const BinaryFilterSettings& s = Remembered();
    if (auto* b = source_->button(s.source)) b->setChecked(true);
    if (auto* b = dest_->button(s.destination)) b->setChecked(true);
    if (auto* b = kinds_->button(static_cast<int>(s.kind))) b->setChecked(true);
    iterations_->setText(QString::number(s.iterations));
    edgeSpeed_->setText(QString::number(s.edgeSpeed));
    UpdateEnabling();

    connect(kinds_, &QButtonGroup::idClicked, this,
            [this](int id) { ChooseKind(static_cast<BinaryFilterKind>(id)); });
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { frame_.ShowHelp(kHelpContext); });
}

BinaryFilterKind BinaryFilterDialog::kind() const {
    return static_cast<BinaryFilterKind>(kinds_->checkedId());
}

void BinaryFilterDialog::ChooseKind(BinaryFilterKind k) {
    if (auto* b = kinds_->button(static_cast<int>(k))) b->setChecked(true);
    if (k == BinaryFilterKind::ErodePreserveShape || k == BinaryFilterKind::DilatePreserveShape)
        iterations_->setText("6");  // one full cycle of the three tables
    UpdateEnabling();
}

void BinaryFilterDialog::SetSource(int index) {
    if (auto* b = source_->button(index)) b->setChecked(true);
}

void BinaryFilterDialog::SetDestination(int index) {
    if (auto* b = dest_->button(index)) b->setChecked(true);
}

void BinaryFilterDialog::UpdateEnabling() {
    const BinaryFilterKind k = kind();
    iterations_->setEnabled(UsesIterations(k));
    iterationsLabel_->setEnabled(UsesIterations(k));
    edgeSpeed_->setEnabled(UsesEdgeSpeed(k));
    edgeSpeedLabel_->setEnabled(UsesEdgeSpeed(k));
}

// Both fields are read even when disabled, and without a report: text that is no number in range
// comes back as 0 and leaves the earlier value. With 150 typed as iterations, a remembered 1 stays
// 1.
void BinaryFilterDialog::RememberChoices() {
    BinaryFilterSettings& s = Remembered();
    s.source = source_->checkedId();
    s.destination = dest_->checkedId();
    s.kind = kind();
    if (const int n = FieldValue(iterations_, 1, 100)) s.iterations = n;
    if (const int n = FieldValue(edgeSpeed_, 1, 5)) s.edgeSpeed = n;
}

// Starts from the remembered settings, so bad text in a disabled field cannot stop a filter that
// does not use it; for Boundary neither field is read.
int BinaryFilterDialog::Apply() {
    BinaryFilterSettings s = Remembered();
    s.source = source_->checkedId();
    s.destination = dest_->checkedId();
    s.kind = kind();
    // Only the fields the filter uses are read and checked; the others keep their values.
    if (UsesIterations(s.kind)) s.iterations = FieldValue(iterations_, 1, 100);
    if (UsesEdgeSpeed(s.kind)) s.edgeSpeed = FieldValue(edgeSpeed_, 1, 5);
    const Status check = ValidateBinaryFilter(s);
    if (!check.ok()) {
        // BadEdgeSpeed is the one id that leads to the edge speed field; any other failure puts
        // the focus on the iterations.
        QLineEdit* bad = check.id() == msg::BadEdgeSpeed ? edgeSpeed_ : iterations_;
        ReportStatus(frame_.prompter(), check);
        bad->setFocus();
        bad->selectAll();
        return check.id();
    }
    // Stored before the run, so a cancelled or failed filter still leaves its settings for the
    // next time.
    Remembered() = s;
    auto box = frame_.dialogs().MakeProgress(MessageText(msg::BinaryFilter));
    CancelTracker progress(*box);
    const Status result = RunBinaryFilter(window_.record(), s, progress);
    // The box goes away before ReportOutcome() can show a message.
    box.reset();
    // Only a successful run is recorded; the repaint follows in either case.
    if (result) RecordBinaryFilter(frame_, window_.record(), s);
    RepaintOverlays(window_);
    return ReportOutcome(frame_.prompter(), result, progress.cancelled());
}

}  // namespace orvel
