/*
 * Lets the user switch the overlays of one image window on and off with immediate effect. The
 * constructor copies each plane's switch and colour into the dialog, then fills the check boxes
 * from the record. A toggle writes straight into the record and repaints, so OK has nothing left
 * to store. Undoing is the separate call Restore(), which writes the copies back; the Cancel
 * button itself only ends the dialog with a rejected result. The frame and window are held by
 * reference and must outlive the dialog.
 */
#include "app/overlays/overlay_control_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/overlays/overlay_ui.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/overlay/plane_operations.h"

namespace orvel {

const std::array<NamedColour, 16>& StandardColours() {
    static const std::array<NamedColour, 16> kTable{{
        {msg::Black, {0, 0, 0}},
        {msg::White, {255, 255, 255}},
        {msg::Red, {255, 0, 0}},
        {msg::Green, {0, 255, 0}},
        {msg::Yellow, {255, 255, 0}},
        {msg::Blue, {0, 0, 255}},
        {msg::Pink, {255, 0, 255}},
        {msg::Cyan, {0, 255, 255}},
        {msg::Gray, {192, 192, 192}},
        {msg::DarkRed, {128, 0, 0}},
        {msg::DarkGreen, {0, 128, 0}},
        {msg::DarkYellow, {128, 128, 0}},
        {msg::DarkBlue, {0, 0, 128}},
        {msg::DarkPink, {128, 0, 128}},
        {msg::DarkCyan, {0, 128, 128}},
        {msg::DarkGray, {128, 128, 128}},
    }};
    return kTable;
}

// Needs an exact match: {128, 128, 128} gives 15, while {128, 128, 127} gives −1. The index
// follows the table's order, so moving an entry changes the results.
int StandardColourIndex(Rgb colour) {
    const auto& t = StandardColours();
    for (size_t i = 0; i < t.size(); ++i)
        if (t[i].colour == colour) return static_cast<int>(i);
    return -1;
}

OverlayControlDialog::OverlayControlDialog(FrameWindow& frame, ImageWindow& window, QWidget* parent)
    : QDialog(parent), frame_(frame), window_(window) {
    setObjectName("OVERLAY");
    setWindowTitle("Overlay Control");
    auto* group = new QGroupBox("Display", this);
    auto* groupLayout = new QVBoxLayout(group);
    ImageRecord& r = window.record();
    for (int i = 0; i < kUserOverlayCount; ++i) {
        OverlayPlane& p = r.planes[static_cast<size_t>(i)];
        shown_[static_cast<size_t>(i)] = p.displayed;
        colours_[static_cast<size_t>(i)] = GetOverlayColor(p);
        // The colour list is not offered, but its check still catches a colour the program
        // cannot name (one read from a side file, say).
        if (StandardColourIndex(colours_[static_cast<size_t>(i)]) < 0)
            MessageBoxById(frame.prompter(), msg::Warning, kButtonOk | kIconWarning,
                           MessageText(msg::OverlayColorNotInList));
        auto* b = new QCheckBox(OverlayName(i), group);
        // A plane that is not created cannot be switched, and its box stays unchecked even if its
        // displayed flag is set.
        b->setEnabled(p.created());
        b->setChecked(p.created() && p.displayed);
        // Connected only after setChecked() above, so filling the box neither writes to the record
        // nor repaints.
        connect(b, &QCheckBox::toggled, this, [this, i](bool on) {
            window_.record().planes[static_cast<size_t>(i)].displayed = on ? 1 : 0;
            RepaintOverlays(window_);
        });
        boxes_[static_cast<size_t>(i)] = b;
        groupLayout->addWidget(b);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    QPushButton* help = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { frame_.ShowHelp(kHelpContext); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(group);
    layout->addWidget(buttons);
}

// Writes all the copies back without looking at what was toggled; one repaint after the loop
// covers every plane.
void OverlayControlDialog::Restore() {
    ImageRecord& r = window_.record();
    for (int i = 0; i < kUserOverlayCount; ++i) {
        r.planes[static_cast<size_t>(i)].displayed = shown_[static_cast<size_t>(i)];
        SetOverlayColor(r, i, colours_[static_cast<size_t>(i)]);
    }
    RepaintOverlays(window_);
}

}  // namespace orvel
