/*
 * Combines two open images and stays up for further runs. The constructor asks MathImageChoices
 * which open images fit and fills both lists with their document ids; Apply looks the ids up again
 * among the frame's windows, so no window pointer is kept between clicks. openResult_ tells Run
 * whether the dialog may be shown, and applied_, once set by a successful Apply, stays set and
 * decides what Run returns.
 */
#include "app/process/image_math_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <vector>

#include "app/process/process_support.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "core/base/msg.h"

namespace orvel {

ImageMathDialog::ImageMathDialog(FrameWindow& frame) : QDialog(&frame), frame_(frame) {
    setObjectName("IMAGEMATH");
    setWindowTitle("Image Math");
    auto* top = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    source_ = new QComboBox;
    source_->setObjectName("source");
    dest_ = new QComboBox;
    dest_->setObjectName("destination");
    form->addRow("&Source Image:", source_);
    form->addRow("D&estination Image:", dest_);  // &D is Add's
    top->addLayout(form);
    auto* ops = new QGroupBox("Operation:");
    auto* opsLayout = new QVBoxLayout(ops);
    add_ = new QRadioButton("A&dd");
    subtract_ = new QRadioButton("S&ubtract");
    average_ = new QRadioButton("A&verage");
    for (QRadioButton* b : {add_, subtract_, average_}) opsLayout->addWidget(b);
    // Restores the operation last applied from the frame. The three buttons must already exist,
    // since operationButton returns one of them.
    operationButton(frame_.lastChoices().mathOperation)->setChecked(true);
    top->addWidget(ops);
    auto* buttons = new QDialogButtonBox;
    QPushButton* apply = buttons->addButton("&Apply", QDialogButtonBox::ApplyRole);
    apply->setDefault(true);
    QPushButton* close = buttons->addButton("&Close", QDialogButtonBox::RejectRole);
    buttons->addButton(QDialogButtonBox::Help);
    connect(apply, &QPushButton::clicked, this, [this] { Apply(); });
    connect(close, &QPushButton::clicked, this, &ImageMathDialog::CloseDialog);
    top->addWidget(buttons);

    std::vector<ImageDocument*> open;
    // The topmost-first order is what MathImageChoices works on when it picks the choices and the
    // two starting indices.
    for (ImageWindow* w : frame_.imageWindowsTopmostFirst()) open.push_back(&w->document());
    std::vector<ImageDocument*> choices;
    int sourceIndex = 0, destIndex = 0;
    const Status s = MathImageChoices(open, choices, sourceIndex, destIndex);
    if (!s) {
        openResult_ = ReportStatus(frame_.prompter(), s);
        return;
    }
    for (ImageDocument* doc : choices) {
        const ImageWindow* w = WindowOf(doc->id());
        const QString title = w ? w->windowTitle() : QString();
        // Both lists are filled in the order of choices, so sourceIndex and destIndex are valid
        // row numbers in either. The id travels as qulonglong and is read back with toULongLong in
        // Apply.
        source_->addItem(title, QVariant::fromValue<qulonglong>(doc->id()));
        dest_->addItem(title, QVariant::fromValue<qulonglong>(doc->id()));
    }
    source_->setCurrentIndex(sourceIndex);
    dest_->setCurrentIndex(destIndex);
}

QRadioButton* ImageMathDialog::operationButton(MathOperation op) const {
    switch (op) {
        case MathOperation::Subtract:
            return subtract_;
        case MathOperation::Average:
            return average_;
        case MathOperation::Add:
            break;
    }
    // Add doubles as the fallback, so a remembered value outside the three cases still selects a
    // button.
    return add_;
}

// Finds the window by document id, or returns null once no open window holds that document.
ImageWindow* ImageMathDialog::WindowOf(uint64_t id) const {
    for (ImageWindow* w : frame_.imageWindows())
        if (w->document().id() == id) return w;
    return nullptr;
}

int ImageMathDialog::Apply() {
    // The radio buttons share a parent and exclude one another, so neither Add nor Subtract being
    // checked means Average.
    const MathOperation op = add_->isChecked()        ? MathOperation::Add
                             : subtract_->isChecked() ? MathOperation::Subtract
                                                      : MathOperation::Average;
    // Remembered before anything can fail, so a declined or cancelled Apply still sets the choice
    // for the next dialog.
    frame_.lastChoices().mathOperation = op;
    ImageWindow* source = WindowOf(source_->currentData().toULongLong());
    ImageWindow* dest = WindowOf(dest_->currentData().toULongLong());
    // A window closed while the dialog was up is no longer an image to combine.
    if (!source || !dest) {
        MessageBoxById(frame_.prompter(), msg::OperationRequiresImage);
        return msg::OperationRequiresImage;
    }
    WatchedProgress progress(frame_, MessageText(msg::ImageMath));
    progress.SetText(MessageText(msg::ImageMath), MessageText(MathProgressLine(op)));
    MathOptions options;
    options.confirmModifications = frame_.settings().confirmModifications;
    const Status s = ApplyImageMath(source->document(), dest->document(), op, options,
                                    frame_.prompter(), progress);
    // The progress goes along because declining the confirmation and pressing Cancel return the
    // same id. applied_ is left alone, so an earlier success still counts.
    if (!s) return ReportOutcome(frame_.prompter(), s, &progress);
    // Only the destination's window is rebuilt, as it is the one that receives the result.
    RefreshImageWindow(*dest);
    applied_ = true;
    return 0;
}

void ImageMathDialog::CloseDialog() {
    done(applied_ ? QDialog::Accepted : QDialog::Rejected);
}

int ImageMathDialog::Run(FrameWindow& frame) {
    ImageMathDialog dialog(frame);
    if (dialog.openResult() != 0) return dialog.openResult();
    frame.RunDialog(dialog, kHelpContext);
    // Asks applied() rather than the dialog's result code, so leaving by a route other than
    // CloseDialog, such as Escape, still reports the work done.
    return dialog.applied() ? 0 : msg::OperationCanceled;
}

}  // namespace orvel
