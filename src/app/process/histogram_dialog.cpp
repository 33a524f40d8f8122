/*
 * Shows the grey-level counts of one image and appends them to a worksheet column on request. The
 * constructor builds the controls first and checks and counts the image afterwards, so a failure
 * leaves a complete dialog with the report's id in openResult_; Run reads that id and hands the
 * dialog to the frame only when it is 0. The plot and Store both work from view_, which is counted
 * once, so the stored numbers are the ones drawn.
 */
#include "app/process/histogram_dialog.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <vector>

#include "app/process/histogram_plot.h"
#include "app/process/process_support.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "core/base/msg.h"
#include "core/worksheet/worksheet_ops.h"

namespace orvel {

HistogramDialog::HistogramDialog(FrameWindow& frame, ImageWindow& window)
    : QDialog(&frame), frame_(frame) {
    setObjectName("HISTOGRAM");
    setWindowTitle("Histogram");
    view_.mode = 1;

    auto* top = new QVBoxLayout(this);
    plot_ = new HistogramPlot(view_);
    plot_->setObjectName("histogramPlot");
    top->addWidget(plot_, 1);
    auto* row = new QHBoxLayout;
    auto* label = new QLabel("To Column:");
    column_ = new QLineEdit("1");
    column_->setObjectName("column");
    column_->setFixedWidth(48);
    label->setBuddy(column_);
    row->addWidget(label);
    row->addWidget(column_);
    row->addStretch(1);
    auto* buttons = new QDialogButtonBox;
    QPushButton* store = buttons->addButton("&Store", QDialogButtonBox::ActionRole);
    // Decided once, while the dialog is built, by whether the frame has a worksheet callback at
    // all. The callback can still return null later, which Store handles itself.
    store->setEnabled(static_cast<bool>(frame_.histogramWorksheet));
    QPushButton* close = buttons->addButton("&Close", QDialogButtonBox::RejectRole);
    close->setDefault(true);
    // Enter is Close's; Store is only ever a deliberate click or Alt+S, and never becomes
    // the default by taking the focus.
    store->setAutoDefault(false);
    store->setFocusPolicy(Qt::TabFocus);
    buttons->addButton(QDialogButtonBox::Help);
    connect(store, &QPushButton::clicked, this, [this] { Store(); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(buttons);
    top->addLayout(row);

    if (!DibIsGray8(window.record().image)) {
        MessageBoxById(frame_.prompter(), msg::Requires8BitMono);
        openResult_ = msg::Requires8BitMono;
        return;
    }
    // Counting does not change the image: its modified flag stays as it was.
    WatchedProgress progress(frame_, "Histogram");
    const Status s = ComputeHistogram(view_, window.record(), progress);
    if (!s) {
        // A cancelled count is shown only if this progress saw the Cancel; any other failure is
        // always reported.
        openResult_ = s.cancelled() ? ReportOutcome(frame_.prompter(), s, &progress)
                                    : ReportStatus(frame_.prompter(), s);
        return;
    }
    // Qt holds back the resize event of a widget that is not yet visible, so the layout is
    // requested directly now that the counts are in.
    plot_->resize(plot_->minimumSize());
    plot_->Relayout();
}

int HistogramDialog::Run(FrameWindow& frame, ImageWindow& window) {
    HistogramDialog dialog(frame, window);
    if (dialog.openResult() != 0) return dialog.openResult();
    frame.RunDialog(dialog, kHelpContext);
    return 0;
}

int HistogramDialog::Store() {
    int column = 0;
    const Status check =
        CheckDialogColumn(column_->text().toStdString(), msg::InvalidWorksheetColumn, &column);
    if (!check) {
        const int r = ReportStatus(frame_.prompter(), check);
        // With the text selected, the next keystroke replaces the rejected column.
        column_->setFocus();
        column_->selectAll();
        return r;
    }
    // An empty callback and a null sheet end alike: nothing is stored and 0 is returned.
    WorksheetAccess* sheet = frame_.histogramWorksheet ? frame_.histogramWorksheet() : nullptr;
    if (!sheet) return 0;
    // Copies the first view_.bins counts only, widened to double for the worksheet.
    std::vector<double> counts(view_.counts.begin(), view_.counts.begin() + view_.bins);
    return ReportStatus(frame_.prompter(), AppendColumnValues(*sheet, column, counts, "Histogram"));
}

}  // namespace orvel
