/*
 * Asks for a rectangle in pixel coordinates, turns it into a selection and crops the window's
 * image to it; a second command copies an image into a new window. Both return 0 on success or a
 * message id, and leave the checks on the pixels to CropImage and DuplicateImage.
 */
#include "app/process/crop_dialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QLineEdit>
#include <QVBoxLayout>
#include <memory>

#include "app/process/process_support.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "core/base/msg.h"
#include "core/process/crop.h"
#include "core/process/duplicate.h"

namespace orvel {

namespace {

// The order is shared with the initial values and with corners(), whose callers take elements 0
// and 1 as one corner and 2 and 3 as the opposite one.
const char* const kCornerLabels[] = {"&Left x:", "&Bottom y:", "&Right x:", "&Top y:"};

}  // namespace

CropDialog::CropDialog(QWidget* parent, int width, int height) : QDialog(parent) {
    setObjectName("CROPRECT");
    setWindowTitle("Crop Image");
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    // Coordinates count from 0, so a 640 by 480 image starts as 0, 0, 639, 479.
    const int initial[4] = {0, 0, width - 1, height - 1};
    for (size_t k = 0; k < 4; ++k) {
        auto* e = new QLineEdit(QString::number(initial[k]));
        e->setValidator(new QIntValidator(0, 32767, e));
        e->setObjectName(QString(kCornerLabels[k]).remove('&').remove(':'));
        form->addRow(kCornerLabels[k], e);
        boxes_[k] = e;
    }
    top->addLayout(form);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);
}

std::array<int, 4> CropDialog::corners() const {
    std::array<int, 4> out{};
    // The array starts at zero, and the parse results are not checked here.
    for (size_t k = 0; k < 4; ++k) ParseBoxInt(boxes_[k]->text().toStdString(), out[k]);
    return out;
}

int CropImageCommand(FrameWindow& frame, ImageWindow& window) {
    ImageRecord& record = window.record();
    CropDialog dialog(&frame, record.width, record.height);
    if (frame.RunDialog(dialog, 0) != QDialog::Accepted) return msg::OperationCanceled;
    const auto c = dialog.corners();
    EditSelection selection;
    // The first corner comes with the image size; the second then spans the rectangle, as a mouse
    // drag would.
    selection.Start(c[0], c[1], record.width, record.height);
    selection.MoveCorner(c[2], c[3]);
    EditOptions options;
    options.confirmModifications = frame.settings().confirmModifications;
    const Status s = CropImage(record, selection, options, frame.prompter());
    if (!s) return ReportOutcome(frame.prompter(), s, nullptr);
    RefreshImageWindow(window);
    // The crop can change the image's dimensions, so the window is fitted again once the new
    // picture is in place.
    window.OptimizeWindowSize();
    return 0;
}

int DuplicateImageCommand(FrameWindow& frame, ImageWindow& window) {
    ImageRecord copy;
    if (Status s = DuplicateImage(window.record(), copy); !s)
        return ReportStatus(frame.prompter(), s);
    // The new document takes over the copy's contents, so the two windows share no record.
    ImageWindow* w = frame.CreateImageWindow(std::make_unique<ImageDocument>(std::move(copy)));
    if (!w) return msg::GeneralError;
    return 0;
}

}  // namespace orvel
