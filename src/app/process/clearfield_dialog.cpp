/*
 * Lets the user correct one open image with a clearfield that is either another open image or one
 * generated from the image on a grid. The lists hold document ids, which Ok() resolves to windows
 * again when it needs them. Both methods then meet in the same ApplyClearfield call. A failed
 * check or step is reported and leaves the dialog open; only a completed correction accepts it,
 * and Run reads that result.
 */
#include "app/process/clearfield_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <memory>
#include <tuple>

#include "app/process/process_support.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "core/base/msg.h"
#include "core/process/clearfield.h"

namespace orvel {

ClearfieldDialog::ClearfieldDialog(FrameWindow& frame) : QDialog(&frame), frame_(frame) {
    setObjectName("ClearField");
    setWindowTitle("Clearfield Equalization");
    auto* top = new QVBoxLayout(this);
    auto* lists = new QFormLayout;
    image_ = new QComboBox;
    image_->setObjectName("image");
    lists->addRow("&Image:", image_);
    top->addLayout(lists);
    // Label and list sit in one widget so that MethodChanged can hide them together; the division
    // boxes are wrapped in the same way.
    clearfieldRow_ = new QWidget;
    auto* cfForm = new QFormLayout(clearfieldRow_);
    cfForm->setContentsMargins(0, 0, 0, 0);
    clearfield_ = new QComboBox;
    clearfield_->setObjectName("clearfield");
    cfForm->addRow("C&learfield:", clearfield_);
    top->addWidget(clearfieldRow_);

    auto* method = new QGroupBox("Method");
    auto* methodLayout = new QVBoxLayout(method);
    true_ = new QRadioButton("True &Clearfield");
    pseudo_ = new QRadioButton("&Pseudo Clearfield");
    methodLayout->addWidget(true_);
    methodLayout->addWidget(pseudo_);
    auto* group = new QButtonGroup(this);
    group->addButton(true_);
    group->addButton(pseudo_);
    top->addWidget(method);

    gridRows_ = new QWidget;
    auto* grid = new QFormLayout(gridRows_);
    grid->setContentsMargins(0, 0, 0, 0);
    nx_ = new QLineEdit(QString::number(kDefaultDivisions));
    ny_ = new QLineEdit(QString::number(kDefaultDivisions));
    nx_->setObjectName("xDivisions");
    ny_->setObjectName("yDivisions");
    grid->addRow("Number of &X divisions:", nx_);
    grid->addRow("Number of &Y divisions:", ny_);
    top->addWidget(gridRows_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    // Wired to Ok() instead of accept(), so a wrong entry keeps the dialog open for another try.
    connect(buttons->button(QDialogButtonBox::Ok), &QPushButton::clicked, this, [this] { Ok(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    top->addWidget(buttons);

    (frame_.lastChoices().clearfieldMethod == ClearfieldMethod::Pseudo ? pseudo_ : true_)
        ->setChecked(true);
    // One connection is enough: the two buttons exclude each other, so this one toggles on every
    // switch in either direction.
    connect(true_, &QRadioButton::toggled, this, [this] { MethodChanged(); });
    // The initial choice was checked before the signal was connected, so the rows have to be set
    // up once by hand.
    MethodChanged();

    const auto windows = frame_.imageWindowsTopmostFirst();
    for (ImageWindow* w : windows) {
        // An id stays harmless if its window closes, where a stored pointer would dangle.
        const QVariant id = QVariant::fromValue<qulonglong>(w->document().id());
        image_->addItem(w->windowTitle(), id);
        clearfield_->addItem(w->windowTitle(), id);
    }
    // With windows A (topmost) and B, the clearfield list stays on A and the image list moves to
    // B, so the two start out different. With a single window both show it.
    if (windows.size() > 1) image_->setCurrentIndex(1);
}

void ClearfieldDialog::MethodChanged() {
    const bool pseudo = pseudo_->isChecked();
    clearfieldRow_->setVisible(!pseudo);
    gridRows_->setVisible(pseudo);
}

// Returns null when no open window has the id. An empty list gives id 0 through toULongLong, and
// Ok() tests the result either way.
ImageWindow* ClearfieldDialog::WindowOf(uint64_t id) const {
    for (ImageWindow* w : frame_.imageWindows())
        if (w->document().id() == id) return w;
    return nullptr;
}

int ClearfieldDialog::Ok() {
    const bool pseudo = pseudo_->isChecked();
    // Remembered before any check, so the next dialog opens with this method even if the
    // correction fails or is cancelled.
    frame_.lastChoices().clearfieldMethod =
        pseudo ? ClearfieldMethod::Pseudo : ClearfieldMethod::True;
    ImageWindow* image = WindowOf(image_->currentData().toULongLong());
    if (!image) {
        MessageBoxById(frame_.prompter(), msg::OperationRequiresImage);
        return msg::OperationRequiresImage;
    }
    ImageWindow* clearfield = nullptr;
    if (pseudo) {
        // Checked before the divisions are read and before a window is made for the generated
        // clearfield.
        if (!DibIsGray8(image->record().image)) {
            MessageBoxById(frame_.prompter(), msg::ClearfieldImageNotMono);
            return msg::ClearfieldImageNotMono;
        }
        int nx = 0, ny = 0;
        // Reads X, then Y, and stops at the first bad box, which gets the focus with its text
        // selected so that typing replaces it.
        for (auto [box, axis, out] : {std::tuple{nx_, "X", &nx}, std::tuple{ny_, "Y", &ny}}) {
            if (!ReadDivisions(box->text().toStdString(), axis, *out)) {
                Message m = ComposeMessage(msg::InvalidDivisions, axis, kButtonOk | kIconWarning,
                                           kAppTitle, false, 0, "");
                // Replaces the composed text but keeps the message's id, buttons and icon.
                m.text = DivisionsWarningText(axis);
                frame_.prompter().Show(m);
                box->setFocus();
                box->selectAll();
                return msg::InvalidDivisions;
            }
        }
        // Lives only inside this branch, so it is gone before the correction creates its own
        // progress below.
        WatchedProgress progress(frame_, MessageText(msg::ApplyingPseudoClearfield));
        ImageRecord made;
        const Status s = MakePseudoClearfieldRecord(image->record(), nx, ny, progress, made);
        if (!s) return ReportOutcome(frame_.prompter(), s, &progress);
        // The generated clearfield becomes a window of its own, which takes over the record. It
        // stays open even if the correction that follows fails or is cancelled.
        clearfield = frame_.CreateImageWindow(std::make_unique<ImageDocument>(std::move(made)));
        if (!clearfield) return msg::GeneralError;
    } else {
        clearfield = WindowOf(clearfield_->currentData().toULongLong());
        if (!clearfield) {
            MessageBoxById(frame_.prompter(), msg::OperationRequiresImage);
            return msg::OperationRequiresImage;
        }
    }
    WatchedProgress progress(frame_, MessageText(msg::ClearfieldCorrection));
    ClearfieldOptions options;
    options.confirmModifications = frame_.settings().confirmModifications;
    // Changes the image's document in place, so the window only needs a refresh afterwards.
    const Status s = ApplyClearfield(image->document(), clearfield->document(), options,
                                     frame_.prompter(), progress);
    if (!s) return ReportOutcome(frame_.prompter(), s, &progress);
    RefreshImageWindow(*image);
    accept();
    return 0;
}

// Any way of closing other than a successful Ok() gives msg::OperationCanceled, including closing
// after a reported error.
int ClearfieldDialog::Run(FrameWindow& frame) {
    ClearfieldDialog dialog(frame);
    frame.RunDialog(dialog, kHelpContext);
    return dialog.result() == QDialog::Accepted ? 0 : msg::OperationCanceled;
}

}  // namespace orvel
