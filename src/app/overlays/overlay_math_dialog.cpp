/*
 * Turns five groups of radio buttons into an overlay math request and runs it on the window's
 * record. request() reads the radios and SetRequest() sets them, both through button ids that
 * equal the overlay indices and enum values. The last choices live in the frame, not here: the
 * constructor loads them, and Apply and Close store them. A run goes from request() through a
 * progress box to RunOverlayMath(), then to the step recorder, a repaint and the report.
 */
#include "app/overlays/overlay_math_dialog.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/overlays/overlay_ui.h"
#include "app/pipeline/step_recorder.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "core/base/messages.h"
#include "core/base/msg.h"

namespace orvel {

// The digit is index + 1, so index 0 shows a red "1". The mask keeps the colour lookup inside the
// four entries.
QLabel* OverlayDigit(int index, QWidget* parent) {
    static const char* const kColours[] = {"#ff0000", "#00ff00", "#0000ff", "#ffff00"};
    auto* l = new QLabel(QString::number(index + 1), parent);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("QLabel { color: %1; background: #c0c0c0; font-weight: bold; }")
                         .arg(kColours[index & 3]));
    return l;
}

OverlayMathRequest& OverlayMathDialog::Remembered() {
    return frame_.lastChoices().overlayMath;
}

OverlayMathDialog::OverlayMathDialog(FrameWindow& frame, ImageWindow& window, QWidget* parent)
    : QDialog(parent), frame_(frame), window_(window) {
    setObjectName("OVERLAYMATH");
    setWindowTitle("Overlay Math");
    // The twelve plane radios share the dialog as parent, where Qt would let only one of them be
    // checked; a button group per row makes each row exclusive by itself.
    for (auto& g : groups_) g = new QButtonGroup(this);

    auto* planes = new QGridLayout;
    for (int i = 0; i < 4; ++i) planes->addWidget(OverlayDigit(i, this), 0, i + 1);
    const char* const rows[] = {"Source 1", "Source 2", "Destination"};
    for (int g = 0; g < 3; ++g) {
        labels_[static_cast<size_t>(g)] = new QLabel(rows[g], this);
        planes->addWidget(labels_[static_cast<size_t>(g)], g + 1, 0);
        for (int i = 0; i < 4; ++i) {
            auto* b = new QRadioButton(this);
            groups_[static_cast<size_t>(g)]->addButton(b, i);
            planes->addWidget(b, g + 1, i + 1, Qt::AlignCenter);
        }
    }
    auto* functions = new QGroupBox("Function", this);
    // The fourth caption is the group box itself, so greying it greys its title and frame along
    // with the radios.
    labels_[3] = functions;
    auto* fl = new QVBoxLayout(functions);
    const char* const names[] = {"AND", "OR", "XOR", "NOT"};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QRadioButton(names[i], functions);
        groups_[3]->addButton(b, i);
        fl->addWidget(b);
    }
    auto* operations = new QGroupBox("Operation", this);
    auto* ol = new QVBoxLayout(operations);
    const char* const ops[] = {"Function", "Copy", "Clear"};
    for (int i = 0; i < 3; ++i) {
        auto* b = new QRadioButton(ops[i], operations);
        groups_[4]->addButton(b, i);
        ol->addWidget(b);
    }
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* apply = buttons->addButton("&Apply", QDialogButtonBox::ActionRole);
    buttons->addButton(QDialogButtonBox::Close);
    QPushButton* help = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    apply->setDefault(true);

    auto* choices = new QHBoxLayout;
    choices->addWidget(functions);
    choices->addWidget(operations);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(planes);
    layout->addLayout(choices);
    layout->addWidget(buttons);

    SetRequest(Remembered());
    // idClicked comes from user clicks only, not from setChecked(), which is why SetRequest()
    // calls UpdateEnabling() itself.
    connect(groups_[3], &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
    connect(groups_[4], &QButtonGroup::idClicked, this, [this] { UpdateEnabling(); });
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(buttons, &QDialogButtonBox::rejected, this, [this] {
        Remembered() = request();
        reject();
    });
    connect(help, &QPushButton::clicked, this, [this] { frame_.ShowHelp(kHelpContext); });
}

// The ids are cast straight to the enums, so the radios must be added in the order of the enum
// values. A group with nothing checked yields −1.
OverlayMathRequest OverlayMathDialog::request() const {
    OverlayMathRequest r;
    r.source1 = groups_[0]->checkedId();
    r.source2 = groups_[1]->checkedId();
    r.destination = groups_[2]->checkedId();
    r.function = static_cast<PlaneOp>(groups_[3]->checkedId());
    r.operation = static_cast<OverlayMathOperation>(groups_[4]->checkedId());
    return r;
}

void OverlayMathDialog::SetRequest(const OverlayMathRequest& r) {
    const int ids[] = {r.source1, r.source2, r.destination, static_cast<int>(r.function),
                       static_cast<int>(r.operation)};
    // An id without a button is skipped, which leaves that group's selection as it was.
    for (size_t g = 0; g < groups_.size(); ++g)
        if (QAbstractButton* b = groups_[g]->button(ids[g])) b->setChecked(true);
    UpdateEnabling();
}

// The first radio can speak for its group because UpdateEnabling() sets all radios of a group
// alike.
bool OverlayMathDialog::GroupEnabled(int group) const {
    return groups_[static_cast<size_t>(group)]->buttons().front()->isEnabled();
}

// Copy leaves source 1 and the destination enabled, Clear only the destination, and Function
// everything except source 2 when NOT is chosen. Groups 2 and 4 are not touched, so destination
// and operation stay available.
void OverlayMathDialog::UpdateEnabling() {
    const OverlayMathRequest r = request();
    const bool function = r.operation == OverlayMathOperation::Function;
    const bool copy = r.operation == OverlayMathOperation::Copy;
    auto enable = [this](int g, bool on) {
        for (QAbstractButton* b : groups_[static_cast<size_t>(g)]->buttons()) b->setEnabled(on);
        // A caption greys with its radios, or it would offer a choice that is not there.
        if (QWidget* l = labels_[static_cast<size_t>(g)]) l->setEnabled(on);
    };
    enable(3, function);
    enable(0, function || copy);
    enable(1, function && r.function != PlaneOp::Not);
}

int OverlayMathDialog::Apply() {
    const OverlayMathRequest r = request();
    // Stored before the run, so the choices are kept even when the operation fails or is
    // cancelled.
    Remembered() = r;
    auto box = frame_.dialogs().MakeProgress(MessageText(msg::BinaryMath));
    CancelTracker progress(*box);
    const Status s = RunOverlayMath(window_.record(), r, progress);
    // Takes the progress box down before any report appears. The tracker still refers to it, but
    // from here on only its own cancelled flag is read.
    box.reset();
    if (s) RecordOverlayMath(frame_, window_.record(), r);
    frame_.SetStatusText({});
    RepaintOverlays(window_);
    return ReportOutcome(frame_.prompter(), s, progress.cancelled());
}

}  // namespace orvel
