/*
 * Shows the two preference dialogs and copies their fields to and from the settings. Each
 * constructor reads the settings once into its widgets; nothing is written back until the
 * overridden accept runs, so Cancel needs no undo. ShowPreferences is the entry point: it builds
 * the dialog on the stack, runs it modally and reports whether OK was taken. The helpers at the
 * top supply the shared button row and the radio button pairs.
 */
#include "app/worksheet/preference_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include "core/base/field_checks.h"
#include "core/base/msg.h"

namespace orvel {

namespace {
// Both dialogs share this row. accept is virtual, so OK lands in the dialog's own override, which
// stores the fields and then closes. Help only sends the dialog's context number on and leaves it
// open.
QDialogButtonBox* Buttons(HelpingDialog* d) {
    auto* box = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Help, d);
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QObject::connect(box, &QDialogButtonBox::helpRequested, d,
                     [d] { emit d->helpRequested(d->helpContext()); });
    return box;
}
// Only the frame around two buttons; that they exclude each other comes from Exclusive, which has
// to be called earlier.
QGroupBox* Pair(const QString& title, QRadioButton* a, QRadioButton* b, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    auto* l = new QHBoxLayout(g);
    l->addWidget(a);
    l->addWidget(b);
    return g;
}
// Radio buttons made with the dialog as parent are all one exclusive set until they are
// grouped; grouping them before the first setChecked keeps each pair's choice.
void Exclusive(QRadioButton* a, QRadioButton* b, QWidget* parent) {
    auto* group = new QButtonGroup(parent);
    group->addButton(a);
    group->addButton(b);
}
}  // namespace

MeasurementPreferencesDialog::MeasurementPreferencesDialog(Settings& settings, Prompter& prompter,
                                                           QWidget* parent)
    : HelpingDialog(53261, parent), settings_(settings), prompter_(prompter) {
    setWindowTitle("Measurement Preferences");
    setObjectName("MS_PREFERENCES");
    degrees = new QRadioButton("&Degrees", this);
    radians = new QRadioButton("&Radians", this);
    streamed = new QRadioButton("&Streamed", this);
    individual = new QRadioButton("&Individual", this);
    Exclusive(degrees, radians, this);
    Exclusive(streamed, individual, this);
    retainCalibrations = new QCheckBox("Retain calibrations", this);
    // Hidden, yet still filled from the settings and written back, so OK does not lose the stored
    // choice.
    retainCalibrations->setVisible(false);
    axisSampleFreq = new QLineEdit(QString::number(settings.AxisSampleFreq()), this);
    // The validator only limits typing. It lets unfinished input such as an empty field stand, and
    // OK is not blocked by it, which is why accept checks the text again.
    axisSampleFreq->setValidator(new QIntValidator(0, 32767, axisSampleFreq));
    (settings.AnglesInDegrees() ? degrees : radians)->setChecked(true);
    (settings.XYContinuous() ? streamed : individual)->setChecked(true);
    retainCalibrations->setChecked(settings.RetainCalibrations());
    countLimitOff = new QCheckBox("Count &without the 65,535-object limit", this);
    // Checked for any value other than 0.
    countLimitOff->setChecked(settings.CountLimitOff() != 0);

    auto* freq = new QHBoxLayout;
    auto* label = new QLabel("&Axis Measurement Sampling Frequency:", this);
    label->setBuddy(axisSampleFreq);
    freq->addWidget(label);
    freq->addWidget(axisSampleFreq);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Pair("Angles", degrees, radians, this));
    layout->addWidget(Pair("X,Y Measurements", streamed, individual, this));
    layout->addWidget(retainCalibrations);
    layout->addLayout(freq);
    layout->addWidget(countLimitOff);
    layout->addWidget(Buttons(this));
}

// The one field that can be wrong is checked before the first setter is called. A bad number thus
// leaves all settings as they were and the dialog open, because QDialog::accept is not reached.
void MeasurementPreferencesDialog::accept() {
    const auto parsed = ParseFieldInteger(axisSampleFreq->text().toStdString());
    // Text that is no number becomes -1, so one test below catches both unreadable and negative
    // input.
    const int freq = parsed.value_or(-1);
    if (freq < 0) {
        // A numeric field is checked on OK; a bad one is reported and refocused.
        MessageBoxById(prompter_, msg::Warning, kButtonOk | kIconWarning,
                       MessageArg("The sampling frequency must be a whole number."));
        axisSampleFreq->setFocus();
        axisSampleFreq->selectAll();
        return;
    }
    settings_.SetAnglesInDegrees(degrees->isChecked());
    settings_.SetXYContinuous(streamed->isChecked());
    settings_.SetRetainCalibrations(retainCalibrations->isChecked());
    // The lowest stored value is 1: entering 0 or 1 stores 1, entering 5 stores 5.
    settings_.SetAxisSampleFreq(freq < 2 ? 1 : freq);
    settings_.SetCountLimitOff(countLimitOff->isChecked());
    QDialog::accept();
}

// Fills the check boxes from the settings. Unlike the measurement dialog it takes no Prompter, as
// it has no field that can hold bad input.
SystemPreferencesDialog::SystemPreferencesDialog(Settings& settings, QWidget* parent)
    : HelpingDialog(53259, parent), settings_(settings) {
    setWindowTitle("System-Wide Preferences");
    setObjectName("SY_PREFERENCES");
    // Flags are stored as numbers, and anything but 0 shows as checked.
    auto box = [this](const char* text, int16_t value) {
        auto* b = new QCheckBox(text, this);
        b->setChecked(value != 0);
        return b;
    };
    restoreSession = box("&Restore previous session at start-up", settings.RestoreSession());
    keepDW = box("Keep data worksheet", settings.KeepDW());
    // Kept out of sight but still loaded and stored, so its setting passes through OK unchanged.
    keepDW->setVisible(false);
    noviceWarnings = box("&Novice warnings", settings.NoviceWarnings());
    confirmModifications = box("&Confirm modifications", settings.ConfirmModifications());
    techSuppMode = box("&Technical support mode", settings.TechSuppMode());
    windowAutoTile = box("Automatically t&ile windows", settings.WindowAutoTile());
    openMultipleImages = box("Open &multiple images", settings.OpenMultipleImages());
    displayUnCal = box("Display &uncalibrated values", settings.DisplayUnCal());
    zoomResize = box("Resize window on &zoom", settings.ZoomResize());
    black = new QRadioButton("&Black", this);
    white = new QRadioButton("W&hite", this);
    // Grouped before the choice below is made. Only 255 selects white; every other stored value
    // shows as black.
    Exclusive(black, white, this);
    (settings.ImageWindowBackground() == 255 ? white : black)->setChecked(true);
    auto* layout = new QVBoxLayout(this);
    // The order of this list is the order of the boxes on screen; the hidden one takes no room.
    for (QCheckBox* b : {restoreSession, keepDW, noviceWarnings, confirmModifications, techSuppMode,
                         windowAutoTile, openMultipleImages, displayUnCal, zoomResize})
        layout->addWidget(b);
    layout->addWidget(Pair("Image \"Cut\" clears to", black, white, this));
    layout->addWidget(Buttons(this));
}

// Check boxes and radio buttons have no invalid state, so everything is stored without a check and
// OK always closes the dialog.
void SystemPreferencesDialog::accept() {
    Settings& s = settings_;
    s.SetRestoreSession(restoreSession->isChecked());
    s.SetKeepDW(keepDW->isChecked());
    s.SetNoviceWarnings(noviceWarnings->isChecked());
    s.SetConfirmModifications(confirmModifications->isChecked());
    s.SetTechSuppMode(techSuppMode->isChecked());
    s.SetWindowAutoTile(windowAutoTile->isChecked());
    s.SetOpenMultipleImages(openMultipleImages->isChecked());
    s.SetDisplayUnCal(displayUnCal->isChecked());
    s.SetZoomResize(zoomResize->isChecked());
    // Two values are all that can be written: a stored 100, shown as black, becomes 0 on OK.
    s.SetImageWindowBackground(white->isChecked() ? 255 : 0);
    // Set only on the way out through OK, so after Cancel it is still false even if tiling was
    // already on.
    autoTileOn_ = s.WindowAutoTile() != 0;
    QDialog::accept();
}

// Only 1 opens the measurement dialog; any other number opens the system one. The measurement path
// never touches `autoTile`, so the caller must give it a starting value.
bool ShowPreferences(int kind, Settings& settings, Prompter& prompter, QWidget* parent,
                     bool* autoTile, const std::function<void(int)>& onHelp) {
    if (kind == 1) {
        MeasurementPreferencesDialog d(settings, prompter, parent);
        if (onHelp) QObject::connect(&d, &HelpingDialog::helpRequested, &d, onHelp);
        return d.exec() == QDialog::Accepted;
    }
    SystemPreferencesDialog d(settings, parent);
    if (onHelp) QObject::connect(&d, &HelpingDialog::helpRequested, &d, onHelp);
    const bool ok = d.exec() == QDialog::Accepted;
    // Tells whether tiling is on after OK, not whether it was switched on just now: pressing OK
    // with the box already checked reports true again.
    if (autoTile) *autoTile = ok && d.autoTileTurnedOn();
    return ok;
}

}  // namespace orvel
