/*
 * Builds the manual, flood or automatic form of one setup dialog and carries its fields into the
 * shared measurement record and the settings. While the dialog is up the widgets hold the working
 * values: Fields() gathers them into a SetupFields, the core functions change or check that copy,
 * and ShowColumns() or Store() passes it on. The counting and filling buttons go through Validate,
 * Store and then the core call, in that order, because the core is given the record and the
 * options and never sees the widgets.
 */
#include "app/measure/measure_setup_dialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/measure/count_progress.h"
#include "app/measure/measure_state.h"
#include "app/pipeline/step_recorder.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "core/base/field_checks.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/measure/fill_holes.h"
#include "core/measure/full_count_command.h"

namespace orvel {

namespace {

// The list position is the stored value: a setting of 2 shows "Overlay 3 (Blue)", and Store writes
// currentIndex() back without an offset.
QComboBox* OverlayList(int current) {
    auto* box = new QComboBox;
    box->addItems(
        {"Overlay 1 (Red)", "Overlay 2 (Green)", "Overlay 3 (Blue)", "Overlay 4 (Yellow)"});
    box->setCurrentIndex(current);
    return box;
}

}  // namespace

int MeasureSetupDialog::HelpContext(int dialog) {
    constexpr int kManualHelpContext = 58369;
    constexpr int kFloodHelpContext = 58370;
    constexpr int kAutoHelpContext = 58373;
    switch (dialog) {
        case kDlgManual:
            return kManualHelpContext;
        case kDlgFlood:
            return kFloodHelpContext;
        default:
            return kAutoHelpContext;
    }
}

MeasureSetupDialog::MeasureSetupDialog(FrameWindow& frame, ImageWindow& image, MeasureState& state,
                                       int dialog, QWidget* parent)
    : QDialog(parent), frame_(frame), image_(image), state_(state), dialog_(dialog) {
    NameAfterDialog();
    // The same call starts Fields(), so the values shown first and the values for entries without
    // a widget come from one source.
    const SetupFields f = InitSetupFields(state_.set(), dialog_);
    const Settings& s = state_.settings();

    auto* left = new QVBoxLayout;
    left->addWidget(BuildMeasures(f));
    left->addWidget(BuildOverlays(s));
    // In the other variants lineWidth_ and the threshold widgets stay null, and Fields() and
    // Store() test for that before reading them.
    if (dialog_ == kDlgManual) left->addLayout(BuildLineWidth(s));
    if (dialog_ == kDlgFlood) left->addWidget(BuildThresholdMethod(f));
    // The parts are parented only here, all at once, so the tab order follows the layout.
    auto* top = new QHBoxLayout(this);
    top->addLayout(left);
    top->addLayout(BuildButtons());
}

void MeasureSetupDialog::NameAfterDialog() {
    if (dialog_ == kDlgManual) {
        setObjectName("MeasListMan");
        setWindowTitle("Manual Measurement Setup");
    } else if (dialog_ == kDlgFlood) {
        setObjectName("MeasListFlood");
        setWindowTitle("Flood Measurement Setup");
    } else {
        setObjectName("MeasListAuto");
        setWindowTitle("Automatic Measurement");
    }
}

// Lays out one check box and column field per measure offered by this variant. Entries that are
// passed over keep null pointers in checks_ and edits_, so a loop over these arrays has to test
// for null.
QGroupBox* MeasureSetupDialog::BuildMeasures(const SetupFields& f) {
    auto* grid = new QGridLayout;
    const auto& cat = MeasureCatalogue();
    int row = 0;
    for (int i = 0; i < kMeasureCount; ++i) {
        // The dialog kinds serve as bits here: an entry's mask can name several dialogs, and one
        // shared bit is enough to show it.
        if (!(cat[i].dialogs & dialog_)) continue;
        auto* box = new QCheckBox(QString::fromUtf8(cat[i].caption));
        auto* edit = new QLineEdit;
        edit->setMaximumWidth(60);
        box->setChecked(f.checked[i]);
        edit->setText(QString::fromStdString(f.column[i]));
        checks_[i] = box;
        edits_[i] = edit;
        // Twelve measures fill a block, and each block takes two grid columns. The fifteenth one
        // shown has row 14, so it lands in grid row 2 with its box in column 2 and its field in
        // column 3.
        const int half = (row % 12);
        const int side = row / 12;
        grid->addWidget(box, half, side * 2);
        grid->addWidget(edit, half, side * 2 + 1);
        // Counts only the measures shown, so skipped catalogue entries leave no gaps in the grid.
        ++row;
        // Checking suggests a column, unchecking empties it; typing checks exactly when the
        // field holds text.
        connect(box, &QCheckBox::toggled, this, [this, i](bool on) {
            // The signal arrives after the box has changed, so the gathered fields already hold
            // the new state. Of the result only this entry's column text is written back.
            SetupFields g = Fields();
            SetEntryChecked(g, i, on, state_.sheet().columnCount());
            // Without the block, setText would fire textChanged and its handler would set the box
            // a second time.
            const QSignalBlocker block(edits_[i]);
            edits_[i]->setText(QString::fromStdString(g.column[i]));
        });
        // Text made of spaces only counts as empty, which agrees with the trimming in Fields().
        // Without the block, the first character typed would toggle the box and run the handler
        // above, which rewrites the very field being typed into.
        connect(edit, &QLineEdit::textChanged, this, [this, i](const QString& text) {
            const QSignalBlocker block(checks_[i]);
            checks_[i]->setChecked(!text.trimmed().isEmpty());
        });
    }
    auto* measures = new QGroupBox("Measurements and destination columns");
    measures->setLayout(grid);
    return measures;
}

// The overlay choices come from the settings table rather than from the SetupFields. The two
// drawing flags are integers there: nonzero shows as checked, and Store writes back 1 or 0.
QGroupBox* MeasureSetupDialog::BuildOverlays(const Settings& s) {
    source_ = OverlayList(s.SourceOverlay());
    numbers_ = OverlayList(s.LabelingOverlay());
    axes_ = OverlayList(s.MajMinLabelOverlay());
    drawNumbers_ = new QCheckBox("Object Numbers");
    drawNumbers_->setChecked(s.DrawObjNumbers() != 0);
    drawAxes_ = new QCheckBox("Major/Minor Axes");
    drawAxes_->setChecked(s.DrawMajMinAxes() != 0);
    auto* overlays = new QGridLayout;
    overlays->addWidget(new QLabel("Source Overlay:"), 0, 0);
    overlays->addWidget(source_, 0, 1);
    overlays->addWidget(drawNumbers_, 1, 0);
    overlays->addWidget(numbers_, 1, 1);
    overlays->addWidget(drawAxes_, 2, 0);
    overlays->addWidget(axes_, 2, 1);
    auto* overlayBox = new QGroupBox("Overlays");
    overlayBox->setLayout(overlays);
    return overlayBox;
}

// The returned row and its widgets have no parent until the constructor adds the row to the
// dialog's layout, so the result must not be dropped.
QLayout* MeasureSetupDialog::BuildLineWidth(const Settings& s) {
    lineWidth_ = new QLineEdit(QString::number(s.LineIntenWidth()));
    lineWidth_->setMaximumWidth(60);
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Line Width:"));
    row->addWidget(lineWidth_);
    row->addStretch();
    return row;
}

QGroupBox* MeasureSetupDialog::BuildThresholdMethod(const SetupFields& f) {
    manualThreshold_ = new QRadioButton("Manual Threshold");
    autoThreshold_ = new QRadioButton("Auto Threshold");
    level_ = new QLineEdit(QString::fromStdString(f.floodLevel));
    range_ = new QLineEdit(QString::fromStdString(f.floodRange));
    darker_ = new QRadioButton("Darker");
    lighter_ = new QRadioButton("Lighter");
    (f.floodManual ? manualThreshold_ : autoThreshold_)->setChecked(true);
    (f.floodDarker ? darker_ : lighter_)->setChecked(true);
    auto* method = new QGridLayout;
    method->addWidget(manualThreshold_, 0, 0);
    method->addWidget(new QLabel("Level :"), 0, 1);
    method->addWidget(level_, 0, 2);
    method->addWidget(autoThreshold_, 1, 0);
    method->addWidget(new QLabel("% Range :"), 1, 1);
    method->addWidget(range_, 1, 2);
    // Radio buttons under one parent exclude each other, and all four end up in the same group
    // box. Without two separate groups, choosing Darker would clear the threshold method.
    auto* methodGroup = new QButtonGroup(this);
    methodGroup->addButton(manualThreshold_);
    methodGroup->addButton(autoThreshold_);
    auto* sideGroup = new QButtonGroup(this);
    sideGroup->addButton(darker_);
    sideGroup->addButton(lighter_);
    auto* side = new QHBoxLayout;
    side->addWidget(new QLabel("Objects are"));
    side->addWidget(darker_);
    side->addWidget(lighter_);
    side->addWidget(new QLabel("than Image Background."));
    method->addLayout(side, 2, 0, 1, 3);
    auto* box = new QGroupBox("Threshold Method");
    box->setLayout(method);
    // Typing into a method's field chooses that method.
    connect(level_, &QLineEdit::textEdited, this, [this] { manualThreshold_->setChecked(true); });
    // textEdited is emitted for the user's typing but not for setText, so filling a field from
    // code leaves the chosen method alone.
    connect(range_, &QLineEdit::textEdited, this, [this] { autoThreshold_->setChecked(true); });
    return box;
}

QLayout* MeasureSetupDialog::BuildButtons() {
    const bool automatic = dialog_ == kDlgAuto;
    auto* buttons = new QVBoxLayout;
    auto add = [&](const char* text, auto slot) {
        auto* b = new QPushButton(text);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter in a column
        // field would then click one of them, such as Full Count.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, slot);
        return b;
    };
    if (automatic) {
        add("&Full Count", [this] { FullCount(); });
        add("Fa&st Count", [this] { FastCount(); });
        add("Fill Ho&les", [this] { FillHoles(); });
        buttons->addSpacing(12);
    }
    add("Select &All", [this] { SelectAll(); });
    add("&Clear All", [this] { ClearAll(); });
    if (dialog_ == kDlgManual) add("&Reset Tally", [this] { ResetTally(); });
    buttons->addSpacing(12);
    // This reaches the accept() override below, so Close on the automatic dialog runs the same
    // checks and storing as OK.
    add(automatic ? "Cl&ose" : "OK", [this] { accept(); });
    // The only button whose pointer is kept, because FullCount and FillHoles hide it after they
    // succeed.
    cancel_ = add("Cancel", [this] { reject(); });
    add("&Help", [this] { frame_.ShowHelp(HelpContext(dialog_)); });
    buttons->addStretch();
    return buttons;
}

// Takes a snapshot of the dialog without changing the record. Measures that this variant does not
// show keep the values InitSetupFields gave them, so working in one dialog does not blank the
// fields of another.
SetupFields MeasureSetupDialog::Fields() const {
    SetupFields f = InitSetupFields(state_.set(), dialog_);
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!checks_[i]) continue;
        f.checked[i] = checks_[i]->isChecked();
        f.column[i] = edits_[i]->text().trimmed().toStdString();
    }
    if (lineWidth_) f.lineWidth = lineWidth_->text().trimmed().toStdString();
    // BuildThresholdMethod makes all the threshold widgets together, so testing one of them covers
    // the rest.
    if (level_) {
        f.floodManual = manualThreshold_->isChecked() ? 1 : 0;
        f.floodDarker = darker_->isChecked() ? 1 : 0;
        f.floodLevel = level_->text().trimmed().toStdString();
        f.floodRange = range_->text().trimmed().toStdString();
    }
    f.sourceOverlay = source_->currentIndex();
    f.labelingOverlay = numbers_->currentIndex();
    f.axisOverlay = axes_->currentIndex();
    f.drawObjNumbers = drawNumbers_->isChecked();
    f.drawMajMinAxes = drawAxes_->isChecked();
    return f;
}

// Writes only the boxes and columns back; overlays, line width and threshold fields are left as
// they are. Both widgets are blocked because each one's handler changes the other, and the toggled
// handler would also read fields that are only half updated.
void MeasureSetupDialog::ShowColumns(const SetupFields& f) {
    for (int i = 0; i < kMeasureCount; ++i) {
        if (!checks_[i]) continue;
        const QSignalBlocker b1(checks_[i]);
        const QSignalBlocker b2(edits_[i]);
        checks_[i]->setChecked(f.checked[i]);
        edits_[i]->setText(QString::fromStdString(f.column[i]));
    }
}

void MeasureSetupDialog::ResetTally() {
    // At once: Cancel does not bring the old count back.
    state_.set().tally = 0;
}

void MeasureSetupDialog::SelectAll() {
    SetupFields f = Fields();
    // The qualification is needed: inside the class the plain name finds the member function,
    // which hides the free one. The record itself stays unchanged until Store.
    orvel::SelectAll(f, state_.sheet().columnCount());
    ShowColumns(f);
}

void MeasureSetupDialog::ClearAll() {
    SetupFields f = Fields();
    orvel::ClearAll(f);
    ShowColumns(f);
}

// Checks a fresh snapshot and returns true when the action may go on. Both checks receive the
// prompter, so they may put questions to the user.
bool MeasureSetupDialog::Validate(bool full) {
    const SetupFields f = Fields();
    Prompter& prompter = frame_.prompter();
    const SetupCheck c = full ? ValidateSetup(f, prompter, frame_.settings().noviceWarnings,
                                              state_.sheet().columnCount())
                              : ValidateOverlayChoices(f, prompter);
    if (c.status.ok()) return true;
    // A question answered No has been seen already; only failures are reported.
    if (c.status.id() != msg::OperationCanceled) ReportStatus(prompter, c.status);
    // A negative entry means no measure is at fault, and an entry this variant does not show has
    // no field to focus. In either case the source list is tried instead. Selecting the text lets
    // the next keystroke replace the rejected value.
    if (c.focusEntry >= 0 && edits_[c.focusEntry]) {
        edits_[c.focusEntry]->setFocus();
        edits_[c.focusEntry]->selectAll();
    } else if (c.focusSource) {
        source_->setFocus();
    }
    return false;
}

// With `columns` false the record keeps its previous selection and only the overlay settings are
// written. SetupChanged runs in both cases and works from the record as it then stands.
void MeasureSetupDialog::Store(bool columns) {
    const SetupFields f = Fields();
    if (columns) StoreSetup(state_.set(), f);
    Settings& s = state_.settings();
    s.SetSourceOverlay(f.sourceOverlay);
    s.SetLabelingOverlay(f.labelingOverlay);
    s.SetMajMinLabelOverlay(f.axisOverlay);
    s.SetDrawObjNumbers(f.drawObjNumbers ? 1 : 0);
    s.SetDrawMajMinAxes(f.drawMajMinAxes ? 1 : 0);
    // Tested after StoreSetup, so the new selection decides: a width typed while line intensity is
    // unchecked leaves the stored width alone.
    if (columns && lineWidth_ && state_.set().entries[kIdxLineInten].selected)
        s.SetLineIntenWidth(ParseFieldInteger(lineWidth_->text().toStdString()).value_or(0));
    state_.SetupChanged(image_.record().calibration);
}

// Returns OperationCanceled for whatever Validate refused, since the user has already been told
// there. The worksheet window is opened before the count so that ScrollToMeasureRow has a view to
// move.
int MeasureSetupDialog::FullCount() {
    if (!Validate(true)) return msg::OperationCanceled;
    Store(true);
    state_.EnsureWorksheet(&image_);
    Status st;
    {
        // The label-limit notes come before the rest of the count: the box makes way.
        CountProgress progress(frame_.dialogs(), MessageText(msg::AppCaption));
        // Declared after the progress object and given a reference to it, so it is destroyed
        // first. Both are gone at the closing brace, before a status is reported below.
        CountPrompter prompter(frame_.prompter(), progress);
        st = orvel::FullCount(image_.record(), state_.set(), state_.sheet(), state_.options(),
                              prompter, progress);
    }
    // Done before the status is looked at, so marks drawn ahead of a cancel or failure would show
    // too.
    image_.view()->OverlaysChanged();
    state_.ScrollToMeasureRow();
    if (st.ok()) {
        RecordFullCount(frame_, image_.record(), state_.set(), state_.options());
        frame_.SetStatusText(QString::fromStdString(MessageText(msg::ObjectMeasurementCompleted)));
        // The worksheet and the overlays have changed; only Close remains.
        cancel_->hide();
        return 0;
    }
    // Cancel is the user's own choice and needs no report.
    if (st.id() != msg::OperationCanceled) ReportStatus(frame_.prompter(), st);
    // The focus goes to the list where another source overlay can be chosen.
    if (st.id() == msg::SourceOverlayAbsent) source_->setFocus();
    return st.id();
}

// Follows the steps of FullCount with a different ending: the image view is not told of overlay
// changes, the step is recorded as one that cannot be replayed, and Cancel stays visible.
int MeasureSetupDialog::FastCount() {
    if (!Validate(true)) return msg::OperationCanceled;
    Store(true);
    state_.EnsureWorksheet(&image_);
    Status st;
    {
        // The result box is shown by the count itself, after the box has closed.
        CountProgress progress(frame_.dialogs(), MessageText(msg::AppCaption));
        CountPrompter prompter(frame_.prompter(), progress);
        st = orvel::FastCount(image_.record(), state_.set(), state_.sheet(), state_.options(),
                              prompter, progress);
    }
    state_.ScrollToMeasureRow();
    if (st.ok())
        RecordNotReplayable(frame_, image_.record(),
                            "Fast Count writes one count into the worksheet; a measure step "
                            "with --features object-count gives it per object");
    if (!st.ok()) {
        ReportStatus(frame_.prompter(), st);
        if (st.id() == msg::SourceOverlayAbsent) source_->setFocus();
    }
    return st.id();
}

int MeasureSetupDialog::FillHoles() {
    if (!Validate(false)) return msg::OperationCanceled;
    // Only the overlay choices: the columns may still be mid-edit and are checked on Close.
    Store(false);
    auto progress = frame_.dialogs().MakeProgress(MessageText(msg::HoleFill));
    // The options are read after Store, so the fill works with the overlays just chosen in the
    // dialog.
    const Status st = orvel::FillHoles(image_.record(), state_.options(), *progress);
    // Ends the progress display before a failure is reported, so it does not stay up behind the
    // message.
    progress.reset();
    image_.view()->OverlaysChanged();
    if (st.ok()) {
        RecordFillHoles(frame_, image_.record(), state_.options());
        cancel_->hide();
        return 0;
    }
    ReportStatus(frame_.prompter(), st);
    if (st.id() == msg::SourceOverlayAbsent) source_->setFocus();
    return st.id();
}

void MeasureSetupDialog::accept() {
    if (!Validate(true)) return;
    Store(true);
    // Comes last because it ends the dialog as Accepted, on which the manual and flood commands
    // start their mode. The record must hold the new selection by then.
    QDialog::accept();
}

}  // namespace orvel
