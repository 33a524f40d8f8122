/*
 * Lets the user remap the grey range of one image and shows the result live through the image's
 * palette. Typing, the two contrast buttons and dragging a marker all alter state_, and Changed()
 * then carries it to the boxes, the image, the buttons and the plot. The preview overwrites the
 * record's palette, so savedLut_, copied before the first preview, is the way back for Cancel and
 * the starting point for OK. Construction can end early on an error, so openResult() has to be
 * checked before the dialog is run.
 */
#include "app/process/stretch_dialog.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "app/process/histogram_plot.h"
#include "app/process/process_support.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "core/base/field_checks.h"

namespace orvel {

namespace {

// The order here is the index order of boxes_, of the text arrays passed to Typed() and
// ValidateStretchBoxes(), and of the values in FillBoxes(); reorder them together. The labels
// without "&" also become the object names of the boxes, so "New &Start Value" names its box "New
// Start Value".
const char* const kBoxLabels[] = {"New &Start Value", "New &End Value", "&Old Start Value",
                                  "Old E&nd Value"};

}  // namespace

StretchDialog::StretchDialog(FrameWindow& frame, ImageWindow& window)
    : QDialog(&frame), frame_(frame), window_(window) {
    setObjectName("CONTRAST_ENHANCE");
    setWindowTitle("Linear Histogram Remapping");
    view_.mode = 3;

    auto* top = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Row 1 stays free for the plot. For i = 3 the label lands in row 2, column 2 and its box in
    // column 3, which is why the plot spans four columns.
    for (int i = 0; i < 4; ++i) {
        auto* label = new QLabel(kBoxLabels[i]);
        auto* e = new QLineEdit;
        e->setFixedWidth(48);
        e->setObjectName(QString(kBoxLabels[i]).remove('&'));
        label->setBuddy(e);
        boxes_[static_cast<size_t>(i)] = e;
        // New values above the plot, old values below it; starts left, ends right.
        const int row = i < 2 ? 0 : 2;
        const int col = i % 2 == 0 ? 0 : 2;
        grid->addWidget(label, row, col);
        grid->addWidget(e, row, col + 1);
        // All four texts go to state_ on each edit, and the rest of the dialog is refreshed only
        // when Typed() returns true.
        connect(e, &QLineEdit::textEdited, this, [this] {
            if (filling_) return;
            std::array<std::string, 4> texts;
            for (size_t k = 0; k < 4; ++k) texts[k] = boxes_[k]->text().toStdString();
            if (state_.Typed(texts)) Changed();
        });
    }
    plot_ = new HistogramPlot(view_);
    plot_->setObjectName("stretchPlot");
    // Without tracking, Qt reports moves only while a button is held, and Mouse() could not change
    // the cursor over a marker before a press.
    plot_->setMouseTracking(true);
    plot_->onMouse = [this](int kind, QPoint pos) { Mouse(kind, pos); };
    plot_->paintOver = [this](QPainter& p) {
        // Inverting what lies beneath keeps the markers visible on both bars and background,
        // whatever the pen colour. The mode is put back afterwards so that later drawing with this
        // painter is normal.
        p.setCompositionMode(QPainter::RasterOp_NotDestination);
        const StretchGeometry g = geometryOfPlot();
        for (const bool end : {false, true}) {
            const auto pts = StretchMarkerLine(g, state_.range, end);
            QPoint q[4];
            for (size_t k = 0; k < 4; ++k) q[k] = QPoint(pts[k].x, pts[k].y);
            p.drawPolyline(q, 4);
        }
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    };
    grid->addWidget(plot_, 1, 0, 1, 4);
    top->addLayout(grid);

    auto* method = new QGroupBox("Method");
    auto* methodLayout = new QVBoxLayout(method);
    remapLut_ = new QRadioButton("Remap &LUT");
    remapPixels_ = new QRadioButton("Remap &Pixels");
    methodLayout->addWidget(remapLut_);
    methodLayout->addWidget(remapPixels_);
    auto* group = new QButtonGroup(this);
    group->addButton(remapLut_);
    group->addButton(remapPixels_);
    (frame_.lastChoices().stretchMethod == StretchMethod::RemapLut ? remapLut_ : remapPixels_)
        ->setChecked(true);
    auto* bottom = new QGridLayout;
    bottom->addWidget(method, 0, 0, 2, 1);
    maximize_ = new QPushButton("&Maximize Contrast");
    default_ = new QPushButton("&Default Contrast");
    bottom->addWidget(maximize_, 0, 1);
    bottom->addWidget(default_, 1, 1);
    connect(maximize_, &QPushButton::clicked, this, &StretchDialog::Maximize);
    connect(default_, &QPushButton::clicked, this, &StretchDialog::Default);
    top->addLayout(bottom);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    // OK is not tied to accept(): Ok() closes the dialog itself, and only after the remap
    // succeeded, so a refused entry leaves it open.
    connect(ok_, &QPushButton::clicked, this, [this] { Ok(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &StretchDialog::reject);
    top->addWidget(buttons);

    ImageRecord& record = window_.record();
    // Must be copied before Changed() below writes the first preview into the record.
    savedLut_ = record.palette;
    WatchedProgress progress(frame_, "Histogram");
    Status s = OpenStretch(record, state_, progress);
    if (s) s = ComputeHistogram(view_, record, progress);
    // A failure in either step ends construction before any preview, with the boxes still empty;
    // Run() then returns the stored result without showing the dialog.
    if (!s) {
        openResult_ = ReportOutcome(frame_.prompter(), s, &progress);
        return;
    }
    // The dialog has not been shown, so its layout has not sized the plot yet; it gets a definite
    // size before Relayout().
    plot_->resize(plot_->minimumSize());
    plot_->Relayout();
    FillBoxes();
    Changed();
}

// Built afresh from view_ on each call, so drawing the markers and hit-testing the mouse work from
// the same current numbers.
StretchGeometry StretchDialog::geometryOfPlot() const {
    return StretchGeometry{view_.xLeft, view_.yTop, view_.yBase};
}

void StretchDialog::FillBoxes() {
    // While this is set the textEdited handler returns at once, so text written here is not taken
    // for typing.
    filling_ = true;
    const StretchRange& r = state_.range;
    const int values[4] = {r.newStart, r.newEnd, r.oldStart, r.oldEnd};
    // Text that does not parse counts as 0: a focused box holding such text keeps it while the
    // value is 0, but is overwritten if the value is 5. A box without focus is rewritten in any
    // case.
    for (size_t k = 0; k < 4; ++k) {
        const QString text = QString::number(values[k]);
        // A box being typed into keeps its text while it reads the same number.
        if (ParseFieldInteger(boxes_[k]->text().toStdString()).value_or(0) != values[k] ||
            !boxes_[k]->hasFocus())
            boxes_[k]->setText(text);
    }
    filling_ = false;
}

// Only the record's palette changes, not its pixels. If no palette can be made from the range, the
// image keeps the one it is showing.
void StretchDialog::Preview() {
    Palette lut;
    if (!StretchPalette(state_.range, lut)) return;
    window_.record().palette = lut;
    window_.view()->LutChanged();
    window_.view()->viewport()->update();
}

// The common last step after state_ has changed. FillBoxes() comes before the focus can move to
// OK, because it checks hasFocus() to spare the box being typed into.
void StretchDialog::Changed() {
    FillBoxes();
    Preview();
    default_->setEnabled(state_.DefaultEnabled());
    maximize_->setEnabled(state_.MaximizeEnabled());
    if (!default_->isEnabled() || !maximize_->isEnabled()) ok_->setFocus();
    plot_->update();
}

void StretchDialog::Default() {
    state_.Default();
    Changed();
}

void StretchDialog::Maximize() {
    state_.Maximize();
    Changed();
}

// A press refreshes only if it grabbed a marker, and a move only if DragTo() reports a change. The
// sizing cursor also stays during a drag that has left the band. A release needs no refresh, since
// the moves have already done it.
void StretchDialog::Mouse(int kind, QPoint pos) {
    const StretchGeometry g = geometryOfPlot();
    const int band = StretchBandAt(g, {pos.x(), pos.y()});
    if (kind == 0) {
        if (state_.BeginDrag(band, pos.x(), g) != kDragNone) Changed();
    } else if (kind == 1) {
        plot_->setCursor(band != 0 || state_.drag != kDragNone ? Qt::SizeHorCursor
                                                               : Qt::ArrowCursor);
        if (state_.drag != kDragNone && state_.DragTo(pos.x(), g)) Changed();
    } else {
        state_.EndDrag();
    }
}

// Works from the texts in the boxes, validated into a local range, and not from state_.range. When
// they are refused, the dialog and its preview stay as they are.
int StretchDialog::Ok() {
    std::array<std::string, 4> texts;
    for (size_t k = 0; k < 4; ++k) texts[k] = boxes_[k]->text().toStdString();
    StretchRange range;
    if (Status s = ValidateStretchBoxes(texts, range); !s)
        return ReportStatus(frame_.prompter(), s);
    const StretchMethod method =
        remapLut_->isChecked() ? StretchMethod::RemapLut : StretchMethod::RemapPixels;
    ImageRecord& record = window_.record();
    // The remap starts from the record as it was before the preview.
    record.palette = savedLut_;
    WatchedProgress progress(frame_, "Remapping pixels...");
    const Status s = ApplyStretch(record, range, method, progress);
    // The saved palette was put back for the remap, so the preview has to be built again for the
    // dialog that stays open. savedLut_ is unchanged and Cancel still works.
    if (!s) {
        Preview();
        return ReportOutcome(frame_.prompter(), s, &progress);
    }
    // Remembered only after success; the constructor preselects this method next time.
    frame_.lastChoices().stretchMethod = method;
    RefreshImageWindow(window_);
    // Sets result() to Accepted, which keeps Run() from writing savedLut_ over the remapped
    // record.
    accept();
    return 0;
}

// Reached by the Cancel button and by Escape, which QDialog also turns into reject().
void StretchDialog::reject() {
    window_.record().palette = savedLut_;
    window_.view()->LutChanged();
    window_.view()->viewport()->update();
    QDialog::reject();
}

int StretchDialog::Run(FrameWindow& frame, ImageWindow& window) {
    StretchDialog dialog(frame, window);
    if (dialog.openResult() != 0) return dialog.openResult();
    // After reject() the restore below merely writes the same palette again.
    frame.RunDialog(dialog, kHelpContext);
    // A runner that ends the dialog without either button leaves the LUT as it was.
    if (dialog.result() != QDialog::Accepted) {
        window.record().palette = dialog.savedLut_;
        window.view()->LutChanged();
    }
    return dialog.result() == QDialog::Accepted ? 0 : msg::OperationCanceled;
}

}  // namespace orvel
