/*
 * Edits a colour table with live feedback: a change of radio button or field goes through
 * ChooseKind() to Preview(), which reads the controls into a LutSettings, builds the table and
 * applies it to the window's record. The palette found on opening is kept in saved_ so that
 * Restore() can undo the previews. TryOk() validates, commits the table and stores the settings in
 * the frame. Closing in another way restores nothing by itself, so the caller has to call
 * Restore() when the dialog was not accepted.
 */
#include "app/overlays/lut_dialog.h"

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

#include "app/overlays/overlay_ui.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "core/base/field_checks.h"
#include "core/base/messages.h"
#include "core/base/string_table.h"

namespace orvel {

namespace {

/// The kind each edit belongs to.
LutKind KindOfEdit(int id) {
    // The ids are the keys of edits_ and the edits' object names; 212 … 214 fall to the default,
    // as the three columns feed one kind.
    switch (id) {
        case 151:
            return LutKind::Spiral;
        case 154:
            return LutKind::MonoRectangle;
        case 155:
            return LutKind::PseudoRectangle;
        case 156:
            return LutKind::MonoSawtooth;
        case 157:
            return LutKind::PseudoSawtooth;
        case 215:
            return LutKind::WorksheetMono;
        default:
            return LutKind::WorksheetPseudo;
    }
}

/// The edit to focus when the check of `kind` fails (for the pseudocolour columns, the one
/// that was reported).
int EditOfKind(LutKind kind, const LutSettings& s, int column) {
    // The inverse of KindOfEdit(), except that the worksheet pseudocolour kind has three fields.
    // With red 2, green 5, blue 5 and column 5 reported, the focus goes to 213, as the first match
    // wins.
    switch (kind) {
        case LutKind::Spiral:
            return 151;
        case LutKind::MonoRectangle:
            return 154;
        case LutKind::PseudoRectangle:
            return 155;
        case LutKind::MonoSawtooth:
            return 156;
        case LutKind::PseudoSawtooth:
            return 157;
        case LutKind::WorksheetMono:
            return 215;
        default:
            if (column == s.redColumn) return 212;
            if (column == s.greenColumn) return 213;
            return 214;
    }
}

// Gives 0 instead of an error because the preview reads the fields while the user is still typing,
// when one may be empty.
int Number(const QLineEdit* e) {
    return ParseFieldInteger(e->text().toStdString()).value_or(0);
}

}  // namespace

LutSettings& LutDialog::Remembered() {
    return frame_.lastChoices().lut;
}

// saved_ takes the palette in the initialiser list, before the Preview() in the body replaces the
// one in the record.
LutDialog::LutDialog(FrameWindow& frame, ImageWindow& window, const WorksheetAccess* sheet,
                     QWidget* parent)
    : QDialog(parent),
      frame_(frame),
      window_(window),
      sheet_(sheet),
      saved_(window.record().palette) {
    setObjectName("SET_LUTS");
    setWindowTitle("LUT Setup");
    kinds_ = new QButtonGroup(this);
    spiral_ = new QButtonGroup(this);
    auto makeEdit = [this](int id) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::number(id));
        e->setMaximumWidth(70);
        edits_[id] = e;
        // textEdited comes from the user's typing and not from setText(), so filling the fields
        // below does not switch the kind.
        connect(e, &QLineEdit::textEdited, this, [this, id] { ChooseKind(KindOfEdit(id)); });
        return e;
    };
    // The button id is the enum value, and one group spans the three boxes so that only one kind
    // is checked.
    auto radio = [this](LutKind k, const char* text, QWidget* parent) {
        auto* b = new QRadioButton(text, parent);
        kinds_->addButton(b, static_cast<int>(k));
        return b;
    };

    auto* mono = new QGroupBox("Monochrome", this);
    auto* ml = new QGridLayout(mono);
    ml->addWidget(radio(LutKind::StandardMono, "Standard &Mono", mono), 0, 0);
    ml->addWidget(radio(LutKind::MonoRectangle, "&Rectangle", mono), 1, 0);
    ml->addWidget(new QLabel("Cycles:", mono), 1, 1);
    ml->addWidget(makeEdit(154), 1, 2);
    ml->addWidget(radio(LutKind::MonoSawtooth, "&Sawtooth", mono), 2, 0);
    ml->addWidget(new QLabel("Cycles:", mono), 2, 1);
    ml->addWidget(makeEdit(156), 2, 2);

    auto* pseudo = new QGroupBox("Pseudocolor", this);
    auto* pl = new QGridLayout(pseudo);
    pl->addWidget(radio(LutKind::PseudoRectangle, "R&ectangle", pseudo), 0, 0);
    pl->addWidget(new QLabel("Colors:", pseudo), 0, 1);
    pl->addWidget(makeEdit(155), 0, 2);
    pl->addWidget(radio(LutKind::PseudoSawtooth, "S&awtooth", pseudo), 1, 0);
    pl->addWidget(new QLabel("Colors:", pseudo), 1, 1);
    pl->addWidget(makeEdit(157), 1, 2);
    pl->addWidget(radio(LutKind::Spiral, "S&piral", pseudo), 2, 0);
    pl->addWidget(new QLabel("Turns:", pseudo), 2, 1);
    pl->addWidget(makeEdit(151), 2, 2);
    auto* around = new QHBoxLayout;
    around->addWidget(new QLabel("Color to Spiral Around:", pseudo));
    const char* const colours[] = {"Red", "Green", "Blue"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(colours[i], pseudo);
        // These share a box with kind buttons; their own group keeps the colour choice from
        // unchecking the kind. Ids 0 … 2 are cast to SpiralAround.
        spiral_->addButton(b, i);
        around->addWidget(b);
    }
    pl->addLayout(around, 3, 0, 1, 3);

    auto* sheetBox = new QGroupBox("From Data Worksheet", this);
    auto* sl = new QGridLayout(sheetBox);
    sl->addWidget(radio(LutKind::WorksheetMono, "M&onochrome", sheetBox), 0, 0);
    // Each caption's key goes to its field, so the '&' is a mnemonic and not shown as text.
    auto* monoLabel = new QLabel("Mo&no", sheetBox);
    QWidget* monoEdit = makeEdit(215);
    monoLabel->setBuddy(monoEdit);
    sl->addWidget(monoLabel, 0, 1);
    sl->addWidget(monoEdit, 0, 2);
    sl->addWidget(radio(LutKind::WorksheetPseudo, "Pse&udocolor", sheetBox), 1, 0);
    const char* const channels[] = {"Re&d", "&Green", "&Blue"};
    for (int i = 0; i < 3; ++i) {
        auto* label = new QLabel(channels[i], sheetBox);
        // Red, green and blue get 212, 213 and 214, the ids EditOfKind() returns.
        QWidget* edit = makeEdit(212 + i);
        label->setBuddy(edit);
        sl->addWidget(label, 1 + i, 1);
        sl->addWidget(edit, 1 + i, 2);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* help = buttons->addButton("Help", QDialogButtonBox::HelpRole);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mono);
    layout->addWidget(pseudo);
    layout->addWidget(sheetBox);
    layout->addWidget(buttons);

    // The fields have to be filled before Preview(), which reads them back through settings().
    const LutSettings& s = Remembered();
    edits_[154]->setText(QString::number(s.monoRectangleCycles));
    edits_[156]->setText(QString::number(s.monoSawtoothCycles));
    edits_[155]->setText(QString::number(s.pseudoRectangleColors));
    edits_[157]->setText(QString::number(s.pseudoSawtoothColors));
    edits_[151]->setText(QString::number(s.spiralTurns));
    edits_[215]->setText(QString::number(s.monoColumn));
    edits_[212]->setText(QString::number(s.redColumn));
    edits_[213]->setText(QString::number(s.greenColumn));
    edits_[214]->setText(QString::number(s.blueColumn));
    if (auto* b = spiral_->button(static_cast<int>(s.spiralAround))) b->setChecked(true);
    if (auto* b = kinds_->button(static_cast<int>(s.kind))) b->setChecked(true);
    Preview();  // opening already shows the remembered table

    // idClicked reports user clicks and not setChecked(), so ChooseKind() can check a button
    // without being called again.
    connect(kinds_, &QButtonGroup::idClicked, this,
            [this](int id) { ChooseKind(static_cast<LutKind>(id)); });
    connect(spiral_, &QButtonGroup::idClicked, this,
            [this](int id) { ChooseSpiralColour(static_cast<SpiralAround>(id)); });
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { TryOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { frame_.ShowHelp(kHelpContext); });
}

// A count outside 1 … 256 is replaced by a full table: 16 stays 16, while 0 becomes 256. Preview()
// and TryOk() both use it, so the settings are checked for the same size as the table shown.
int LutDialog::entries() const {
    const int n = DibPaletteSize(window_.record().image);
    return n > 0 && n <= 256 ? n : 256;
}

// Reads the fields of the other kinds as well as the chosen one, so that OK keeps their numbers
// too.
LutSettings LutDialog::settings() const {
    LutSettings s;
    const int kind = kinds_->checkedId();
    // checkedId() is -1 with nothing checked; that falls back to the standard table here and to
    // the first colour, red, below.
    s.kind = kind >= 0 ? static_cast<LutKind>(kind) : LutKind::StandardMono;
    s.monoRectangleCycles = Number(edits_.at(154));
    s.monoSawtoothCycles = Number(edits_.at(156));
    s.pseudoRectangleColors = Number(edits_.at(155));
    s.pseudoSawtoothColors = Number(edits_.at(157));
    s.spiralTurns = Number(edits_.at(151));
    s.spiralAround = static_cast<SpiralAround>(std::max(0, spiral_->checkedId()));
    s.monoColumn = Number(edits_.at(215));
    s.redColumn = Number(edits_.at(212));
    s.greenColumn = Number(edits_.at(213));
    s.blueColumn = Number(edits_.at(214));
    return s;
}

// Checking a button that is already checked changes nothing, so a field can call this at each
// keystroke just to refresh the preview.
void LutDialog::ChooseKind(LutKind kind) {
    if (auto* b = kinds_->button(static_cast<int>(kind))) b->setChecked(true);
    Preview();
}

void LutDialog::ChooseSpiralColour(SpiralAround around) {
    if (auto* b = spiral_->button(static_cast<int>(around))) b->setChecked(true);
    // Picking a colour to spiral around also selects the spiral, so the choice shows in the
    // preview.
    ChooseKind(LutKind::Spiral);
}

// setText() does not emit textEdited, so the kind has to be chosen here.
void LutDialog::Type(int id, const QString& text) {
    edits_.at(id)->setText(text);
    ChooseKind(KindOfEdit(id));
}

// Nothing is validated here: half-typed numbers go to BuildLut() as they are read, and reports
// wait for TryOk().
void LutDialog::Preview() {
    const int n = entries();
    ApplyLut(&window_.record(), BuildLut(settings(), n, sheet_), n);
    RepaintLut(window_);
}

// The order matters: the settings are remembered only after both the check and the commit have
// succeeded, so after a refusal the dialog stays open and the earlier ones are kept.
bool LutDialog::TryOk() {
    const LutSettings s = settings();
    const LutCheck check = ValidateLut(s, entries(), sheet_);
    if (!check.status.ok()) {
        ReportStatus(frame_.prompter(), check.status);
        QLineEdit* bad = edits_.at(EditOfKind(s.kind, s, check.column));
        bad->setFocus();
        bad->selectAll();
        return false;
    }
    CommitLutOptions options;
    options.confirmModifications = frame_.settings().confirmModifications;
    // No table is passed on: CommitLut() gets the record that the last Preview() worked on.
    const Status committed = CommitLut(window_.record(), options, frame_.prompter());
    if (committed.cancelled()) return false;  // No: the dialog stays
    if (!committed.ok()) {
        ReportStatus(frame_.prompter(), committed);
        return false;
    }
    Remembered() = s;
    RepaintImage(window_);
    accept();
    return true;
}

// Puts back the palette held on opening, however many previews came between.
void LutDialog::Restore() {
    ApplyLut(&window_.record(), saved_);
    RepaintLut(window_);
}

}  // namespace orvel
