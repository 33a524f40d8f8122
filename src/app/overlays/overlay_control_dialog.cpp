#include "overlays/overlay_control_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGroupBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "base/messages.h"
#include "overlay/plane_operations.h"
#include "overlays/overlay_ui.h"
#include "shell/frame_window.h"
#include "shell/image_window.h"

namespace orvel {

const std::array<NamedColour, 16>& StandardColours() {
    static const std::array<NamedColour, 16> kTable{{
        {22546, {0, 0, 0}},
        {22547, {255, 255, 255}},
        {22548, {255, 0, 0}},
        {22549, {0, 255, 0}},
        {22550, {255, 255, 0}},
        {22551, {0, 0, 255}},
        {22552, {255, 0, 255}},
        {22553, {0, 255, 255}},
        {22554, {192, 192, 192}},
        {22555, {128, 0, 0}},
        {22556, {0, 128, 0}},
        {22558, {128, 128, 0}},
        {22557, {0, 0, 128}},
        {22559, {128, 0, 128}},
        {22560, {0, 128, 128}},
        {22561, {128, 128, 128}},
    }};
    return kTable;
}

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
        shown_[static_cast<size_t>(i)] = p.fDisplayed;
        colours_[static_cast<size_t>(i)] = GetOverlayColor(p);
        // The colour list is not offered, but its check still catches a colour the program
        // cannot name (one read from a side file, say).
        if (StandardColourIndex(colours_[static_cast<size_t>(i)]) < 0)
            MessageBoxById(frame.prompter(), kWarningClass, MB_OK | MB_ICONWARNING,
                           MessageText(22570));
        auto* b = new QCheckBox(OverlayName(i), group);
        b->setEnabled(p.created());
        b->setChecked(p.created() && p.fDisplayed);
        connect(b, &QCheckBox::toggled, this, [this, i](bool on) {
            window_.record().planes[static_cast<size_t>(i)].fDisplayed = on ? 1 : 0;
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

void OverlayControlDialog::Restore() {
    ImageRecord& r = window_.record();
    for (int i = 0; i < kUserOverlayCount; ++i) {
        r.planes[static_cast<size_t>(i)].fDisplayed = shown_[static_cast<size_t>(i)];
        SetOverlayColor(r, i, colours_[static_cast<size_t>(i)]);
    }
    RepaintOverlays(window_);
}

}  // namespace orvel
