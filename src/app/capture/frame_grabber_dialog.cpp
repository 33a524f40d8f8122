/*
 * Lets the user pick a capture board and stores the choice in the settings only on OK. The combo
 * box, selection_ and the board table share one index, and selection_ decides which buttons apply
 * and whether OK must run the board's setup first. Setup reports its result to selection_, and
 * after an accepted setup the dialog can no longer be cancelled.
 */
#include "app/capture/frame_grabber_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "app/capture/capture_commands.h"
#include "app/shell/frame_window.h"
#include "core/base/settings.h"
#include "core/capture/board_table.h"

namespace orvel {

// The comma expression for selection_ runs ResetUnknownFrameGrabber before FrameGrabber() is read,
// so the selection starts from the setting as that call leaves it.
FrameGrabberDialog::FrameGrabberDialog(FrameWindow& frame, Settings& settings)
    : QDialog(&frame),
      frame_(frame),
      settings_(settings),
      selection_((ResetUnknownFrameGrabber(settings, frame.prompter()), settings.FrameGrabber())) {
    setObjectName("FG_SETUP");
    setWindowTitle("Frame Grabbers");
    list_ = new QComboBox(this);
    list_->setObjectName("device");
    for (int i = 0; i < static_cast<int>(BoardTable().size()); ++i)
        list_->addItem(QString::fromStdString(BoardText(i)));
    // Set before the signal is connected, so showing the initial board does not count as a new
    // selection.
    list_->setCurrentIndex(selection_.selected());
    auto* label = new QLabel("&Device:", this);
    label->setBuddy(list_);
    ok_ = new QPushButton("OK", this);
    ok_->setObjectName("ok");
    ok_->setDefault(true);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setObjectName("cancel");
    setup_ = new QPushButton("&Setup...", this);
    setup_->setObjectName("setup");
    help_ = new QPushButton("&Help", this);
    help_->setObjectName("help");
    for (QPushButton* b : {cancel_, setup_, help_}) b->setAutoDefault(false);

    auto* grid = new QGridLayout(this);
    grid->addWidget(label, 0, 0);
    grid->addWidget(list_, 1, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* b : {ok_, cancel_, setup_, help_}) buttons->addWidget(b);
    buttons->addStretch();
    grid->addLayout(buttons, 0, 2, 3, 1);
    grid->setRowStretch(2, 1);

    setup_->setEnabled(selection_.setupEnabled());
    connect(list_, &QComboBox::currentIndexChanged, this, [this](int index) {
        selection_.Select(index);
        setup_->setEnabled(selection_.setupEnabled());
    });
    connect(setup_, &QPushButton::clicked, this, [this] { Setup(); });
    connect(ok_, &QPushButton::clicked, this, &FrameGrabberDialog::Ok);
    connect(cancel_, &QPushButton::clicked, this, &FrameGrabberDialog::reject);
    connect(help_, &QPushButton::clicked, this, [this] { frame_.ShowHelp(kHelpContext); });
}

int FrameGrabberDialog::Run(FrameWindow& frame, Settings& settings) {
    FrameGrabberDialog dialog(frame, settings);
    // Every result but Accepted is reported as cancelled.
    return frame.RunDialog(dialog, kHelpContext) == QDialog::Accepted ? 0 : msg::OperationCanceled;
}

int FrameGrabberDialog::Setup() {
    if (!selection_.setupEnabled()) return 0;
    // The host is local, so the table it gives the driver is valid only until this call returns.
    DriverHost host(settings_, static_cast<QWidget*>(this));
    Prompter& prompter = frame_.prompter();
    const int rc =
        RunBoardSetup(BoardLibrary(selection_.selected()), host.table(), prompter,
                      [&prompter](const std::string& lib, const std::optional<DriverVersion>& v) {
                          return CheckDriverVersion(prompter, lib, v);
                      });
    if (rc == 0) {
        selection_.SetupAccepted();
        // This only greys the button; Escape still reaches reject, which makes its own check.
        cancel_->setEnabled(false);
    }
    return rc;
}

void FrameGrabberDialog::Ok() {
    // Setup runs only when the selection calls for it. If it returns nonzero the dialog stays open
    // and the stored board is unchanged.
    if (selection_.okRunsSetupFirst() && Setup() != 0) return;
    settings_.SetFrameGrabber(selection_.storedValue());
    accept();
}

void FrameGrabberDialog::reject() {
    // Once a board's setup has been accepted the dialog can only end with OK, so the
    // setting always names the board that was set up.
    if (!selection_.cancelEnabled()) return;
    done(msg::OperationCanceled);
}

}  // namespace orvel
