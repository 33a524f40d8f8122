/*
 * Edits threshold ranges per overlay and previews them by recolouring the image through its LUT.
 * Opening computes the histogram, loads the ranges, saves the planes and LUT, and hides the
 * overlays. Each edit, whether typed, dragged on the bar or made by a button, changes the current
 * overlay's ranges, then passes through Changed(), which flags the overlay and rebuilds the
 * preview. The planes themselves are rebuilt only in Finish(), which has to follow the closing of
 * the dialog and also puts the saved state back.
 */
#include "app/overlays/threshold_dialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

#include "app/overlays/overlay_ui.h"
#include "app/pipeline/step_recorder.h"
#include "app/process/histogram_plot.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_window.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/overlay/lut.h"

namespace orvel {

namespace {}  // namespace

namespace {

// The index counts from 0: the first overlay gets green numbers, the third dark red, and the
// second and fourth fall through to black.
QColor LabelColour(int index) {
    switch (index) {
        case 0:
            return QColor(0, 255, 0);
        case 2:
            return QColor(200, 0, 0);
        default:
            return Qt::black;
    }
}

}  // namespace

/// The bar under the histogram: one box per range of the current overlay, x = origin + bin,
/// with handles on the end labels for dragging.
class ThresholdBar : public QWidget {
  public:
    ThresholdBar(ThresholdDialog& dialog, QWidget* parent) : QWidget(parent), dlg_(dialog) {
        setObjectName("bar");
        // Without tracking, Qt sends move events only while a button is down, and the cursor could
        // not change over a handle.
        setMouseTracking(true);
        // Room for two lines of text, as the lower number is drawn at the bottom and the upper one
        // at the top.
        setFixedHeight(2 * fontMetrics().height() + 4);
    }

    /// x of bin 0 here: the histogram's bin origin carried over from the plot.
    int origin() const {
        // Both positions are taken in the top-level window, so their difference is in the bar's
        // own coordinates. With the bin origin at window x 40 and the bar at x 12, bin 0 lies at
        // 28.
        const QWidget* top = window();
        return dlg_.plot_->mapTo(top, QPoint(dlg_.plot_->binOrigin(), 0)).x() -
               mapTo(top, QPoint(0, 0)).x();
    }

    struct Hit {
        int range;
        bool upper;
    };
    // Returns the first range in list order whose handle contains the point, testing the lower end
    // before the upper.
    std::optional<Hit> HitTest(QPoint p) const {
        const RangeList& list = dlg_.ranges(dlg_.current()).ranges();
        const QFontMetrics fm(font());
        const int h = height(), o = origin();
        for (int i = 0; i < static_cast<int>(list.size()); ++i) {
            const int a = list[static_cast<size_t>(i)].lower,
                      b = list[static_cast<size_t>(i)].upper;
            const int wl = fm.horizontalAdvance(QString::number(a));
            const int wu = fm.horizontalAdvance(QString::number(b));
            // When both numbers fit side by side, each handle uses the full height. Otherwise they
            // share it, lower end at the bottom and upper at the top, as they are drawn. For 100
            // to 130 with labels 21 pixels wide, 30 is less than 42, so the height is split.
            const bool wide = b - a >= wl + wu;
            const QRect lower(QPoint(o + a, wide ? 0 : h / 2), QPoint(o + a + wl - 1, h - 1));
            const QRect upper(QPoint(o + b - wu, -1),
                              QPoint(o + b - 1, wide ? h - 1 : h - h / 2 - 2));
            if (lower.contains(p)) return Hit{i, false};
            if (upper.contains(p)) return Hit{i, true};
        }
        return std::nullopt;
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const ThresholdRanges& r = dlg_.ranges(dlg_.current());
        const RangeList& list = r.ranges();
        const QColor fill = ToQColor(dlg_.barColour());
        const QColor label = LabelColour(dlg_.current());
        const QFontMetrics fm(font());
        const int o = origin(), h = height();
        auto box = [&](int i) {
            const ThresholdRange& t = list[static_cast<size_t>(i)];
            // Both ends belong to the range, hence the + 1: 10 to 20 covers 11 pixels.
            const QRect rc(o + t.lower, 0, t.upper - t.lower + 1, h);
            p.fillRect(rc, fill);
            p.setPen(label);
            const QString lo = QString::number(t.lower), hi = QString::number(t.upper);
            p.drawText(rc.left() + 2, h - fm.descent() - 1, lo);
            p.drawText(rc.right() + 1 - 2 - fm.horizontalAdvance(hi), fm.ascent(), hi);
        };
        // The current range is painted last, so that its box and dotted frame lie over any
        // neighbour.
        for (int i = 0; i < static_cast<int>(list.size()); ++i)
            if (i != r.current()) box(i);
        if (r.current() >= 0) {
            box(r.current());
            const ThresholdRange& t = list[static_cast<size_t>(r.current())];
            QPen pen(Qt::black, 1, Qt::DotLine);
            p.setPen(pen);
            p.setBrush(Qt::NoBrush);
            // The frame stands 3 pixels outside the box: for 10 to 20 its sides are at bins 7 and
            // 23. The adjustment allows for drawRect() painting one pixel more than the
            // rectangle's size. Top and bottom fall outside the widget, so only the sides show.
            p.drawRect(
                QRect(o + t.lower - 3, -3, t.upper - t.lower + 7, h + 6).adjusted(0, 0, -1, -1));
        }
    }
    void mousePressEvent(QMouseEvent* e) override {
        if (e->button() != Qt::LeftButton) return;
        const auto hit = HitTest(e->position().toPoint());
        if (!hit) return;
        drag_ = hit;
        const ThresholdRange& t =
            dlg_.ranges(dlg_.current()).ranges()[static_cast<size_t>(hit->range)];
        // Passes the end's present value, so the press selects the range without asking for a
        // move.
        dlg_.DragEnd(hit->range, hit->upper, hit->upper ? t.upper : t.lower);  // made current
    }
    void mouseMoveEvent(QMouseEvent* e) override {
        const QPoint pos = e->position().toPoint();
        if (drag_) {
            // The pointer may leave the bar during a drag, so the value can lie outside the bins:
            // x 10 with the origin at 28 gives −18.
            dlg_.DragEnd(drag_->range, drag_->upper, pos.x() - origin());
            return;
        }
        setCursor(HitTest(pos) ? Qt::SizeHorCursor : Qt::ArrowCursor);
    }
    void mouseReleaseEvent(QMouseEvent*) override { drag_.reset(); }

  private:
    ThresholdDialog& dlg_;
    std::optional<Hit> drag_;
};

ThresholdDialog::ThresholdDialog(FrameWindow& frame, ImageWindow& window, QWidget* parent)
    : QDialog(parent), frame_(frame), window_(window), record_(window.record()) {
    setObjectName("THRESH");
    setWindowTitle("Threshold Image");

    view_.mode = 2;
    NullProgress quick;  // one pass over the bytes: no box needed
    // A failure does not stop the constructor; the caller must look at opened() before running the
    // dialog.
    opened_ = ComputeHistogram(view_, record_, quick);
    const int maxBin = view_.bins - 1;

    for (int i = 0; i < kUserOverlayCount; ++i) {
        OverlayPlane& p = record_.planes[static_cast<size_t>(i)];
        ranges_[static_cast<size_t>(i)] = ThresholdRanges(maxBin);
        if (p.created())
            ranges_[static_cast<size_t>(i)].Load(RangesForPlane(p.thresholdLevels, view_));
        // The copy has to be taken before the flag is cleared, or RestorePlanes() would leave the
        // overlay hidden.
        savedPlanes_[static_cast<size_t>(i)] = p;
        p.displayed = 0;  // while the dialog is up only the thresholds show
    }
    // Two different palettes: savedLut_ is what the window showed at opening and gets back at the
    // end, base_ is the image's own palette on which each preview is built.
    savedLut_ = record_.palette;
    base_ = record_.image.palette();

    plot_ = new HistogramPlot(view_, this);
    plot_->setObjectName("histogram");
    bar_ = new ThresholdBar(*this, this);
    combo_ = new QComboBox(this);
    for (int i = 0; i < kUserOverlayCount; ++i) combo_->addItem(OverlayName(i));
    lower_ = new QLineEdit(this);
    upper_ = new QLineEdit(this);
    lower_->setObjectName("lower");
    upper_->setObjectName("upper");
    lower_->setMaxLength(5);
    upper_->setMaxLength(5);
    auto* add = new QPushButton("&Add Threshold", this);
    auto* del = new QPushButton("&Delete Threshold", this);
    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QDialogButtonBox::Ok);
    buttons->addButton(QDialogButtonBox::Cancel);
    QPushButton* help = buttons->addButton("&Help", QDialogButtonBox::HelpRole);
    ok->setDefault(true);

    auto* side = new QGridLayout;
    side->addWidget(combo_, 0, 0, 1, 2);
    side->addWidget(new QLabel("Upper:", this), 1, 0);
    side->addWidget(upper_, 1, 1);
    side->addWidget(new QLabel("Lower:", this), 2, 0);
    side->addWidget(lower_, 2, 1);
    side->addWidget(add, 3, 0, 1, 2);
    side->addWidget(del, 4, 0, 1, 2);
    side->setRowStretch(5, 1);
    auto* left = new QVBoxLayout;
    left->addWidget(plot_, 1);
    left->addWidget(new QLabel("Current Thresholds:", this));
    left->addWidget(bar_);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(side);
    auto* all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(buttons);

    // activated is sent only for a user's choice, so the setCurrentIndex() in SelectOverlay() does
    // not call back into it.
    connect(combo_, &QComboBox::activated, this, [this](int i) { SelectOverlay(i); });
    connect(add, &QPushButton::clicked, this, [this] { AddThreshold(); });
    connect(del, &QPushButton::clicked, this, [this] { DeleteThreshold(); });
    auto typed = [this] { TypeEdits(lower_->text(), upper_->text()); };
    // textEdited, unlike textChanged, is not sent for setText(), so RefreshEdits() can fill the
    // edits without being taken for typing.
    connect(lower_, &QLineEdit::textEdited, this, typed);
    connect(upper_, &QLineEdit::textEdited, this, typed);
    // The box's accepted signal is left unconnected, so OK reaches accept() only through the check
    // in TryOk().
    connect(ok, &QPushButton::clicked, this, [this] { TryOk(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { frame_.ShowHelp(kHelpContext); });

    RefreshEdits();
    ShowLut();
    RepaintOverlays(window_);
}

// May run Finish(), which uses the window and its record, so both must still exist when the dialog
// is destroyed.
ThresholdDialog::~ThresholdDialog() {
    // A dialog closed some other way still leaves the image as it found it.
    if (!finished_) Finish(QDialog::Rejected);
}

Rgb ThresholdDialog::barColour() const {
    return ThresholdBarColour(record_.planes[static_cast<size_t>(current_)], current_);
}

// A bad index is reported and leaves current_ alone; the other methods index their arrays with it
// unchecked.
void ThresholdDialog::SelectOverlay(int index) {
    if (index < 0 || index >= kUserOverlayCount) {
        MessageBoxById(frame_.prompter(), msg::InternalError, kButtonOk | kIconError,
                       MessageText(msg::UnableChangeCurrentOverlay));
        return;
    }
    current_ = index;
    if (combo_->currentIndex() != index) combo_->setCurrentIndex(index);
    RefreshEdits();
    bar_->update();
    ShowLut();
}

void ThresholdDialog::AddThreshold() {
    ranges_[static_cast<size_t>(current_)].Add();
    Changed();
    RefreshEdits();
}

void ThresholdDialog::DeleteThreshold() {
    ThresholdRanges& r = ranges_[static_cast<size_t>(current_)];
    // No current range: leave before Changed(), so the overlay is not flagged for a rebuild.
    if (r.current() < 0) return;
    r.DeleteCurrent();
    Changed();
    RefreshEdits();
}

// The texts are set only where they differ, since setText() would move the cursor while the user
// types. For the same reason the edits are normally not refreshed afterwards.
void ThresholdDialog::TypeEdits(const QString& lower, const QString& upper) {
    ThresholdRanges& r = ranges_[static_cast<size_t>(current_)];
    const size_t before = r.ranges().size();
    if (lower_->text() != lower) lower_->setText(lower);
    if (upper_->text() != upper) upper_->setText(upper);
    if (!r.TypedEdit(lower.toStdString(), upper.toStdString())) return;
    Changed();
    // Emptying both edits deleted the range: show the one that is current now.
    if (r.ranges().size() < before) RefreshEdits();
}

// Only the range index is checked here; the value goes on to ThresholdRanges as it came. The edits
// are then refilled from the stored range, so they show the value it really took.
void ThresholdDialog::DragEnd(int i, bool upper, int value) {
    ThresholdRanges& r = ranges_[static_cast<size_t>(current_)];
    if (i < 0 || i >= static_cast<int>(r.ranges().size())) return;
    r.DragEnd(i, upper, value);
    Changed();
    RefreshEdits();
}

// Checks only the two texts shown. Accepting just closes the dialog; the overlays are rebuilt
// later, in Finish().
bool ThresholdDialog::TryOk() {
    const ThresholdEditCheck check =
        ValidateThresholdEdits(lower_->text().toStdString(), upper_->text().toStdString());
    if (!check.status.ok()) {
        ReportStatus(frame_.prompter(), check.status);
        QLineEdit* bad = check.upperField ? upper_ : lower_;
        bad->setFocus();
        bad->selectAll();
        return false;
    }
    accept();
    return true;
}

void ThresholdDialog::Changed() {
    // The flag is never taken back: adding a range and deleting it again still has the overlay
    // rebuilt on OK.
    changed_[static_cast<size_t>(current_)] = true;
    bar_->update();
    ShowLut();
}

// Starts from base_ each time instead of the LUT now in place, so levels that left a range lose
// the overlay's colour. The plot takes its palette from the record, after ApplyLut() has set it.
void ThresholdDialog::ShowLut() {
    const ThresholdRanges& r = ranges_[static_cast<size_t>(current_)];
    const Palette lut = ThresholdLut(base_, LevelsForRanges(r.ranges(), view_), barColour());
    ApplyLut(&record_, lut);
    RepaintLut(window_);
    plot_->SetBarPalette(record_.palette);
}

void ThresholdDialog::RefreshEdits() {
    const ThresholdRanges& r = ranges_[static_cast<size_t>(current_)];
    if (r.current() < 0) {
        lower_->clear();
        upper_->clear();
        return;
    }
    const ThresholdRange& t = r.ranges()[static_cast<size_t>(r.current())];
    lower_->setText(QString::number(t.lower));
    upper_->setText(QString::number(t.upper));
}

void ThresholdDialog::RestorePlanes() {
    for (int i = 0; i < kUserOverlayCount; ++i)
        record_.planes[static_cast<size_t>(i)] = savedPlanes_[static_cast<size_t>(i)];
}

// Works once; a later call, such as the one the destructor would make, returns 0 and changes
// nothing.
int ThresholdDialog::Finish(int result) {
    if (finished_) return 0;
    finished_ = true;
    // Comes before the thresholds are applied, so that they work on the planes with their original
    // display switches, not the hidden ones.
    RestorePlanes();
    int report = 0;
    if (result == QDialog::Accepted) {
        // An empty entry means the overlay was not edited. One whose ranges were all deleted still
        // gets an entry, and so is passed on as a change.
        std::array<std::optional<LevelSet>, kUserOverlayCount> changes;
        bool any = false;
        for (int i = 0; i < kUserOverlayCount; ++i) {
            if (!changed_[static_cast<size_t>(i)]) continue;
            changes[static_cast<size_t>(i)] =
                LevelsForRanges(ranges_[static_cast<size_t>(i)].ranges(), view_);
            any = true;
        }
        if (any) {
            auto box = frame_.dialogs().MakeProgress(MessageText(msg::Thresholding));
            CancelTracker progress(*box);
            const Status s = ApplyThresholds(record_, changes, frame_.prompter(), progress);
            // Closes the progress box before a report can open; the tracker keeps the cancel flag
            // itself.
            box.reset();
            if (s) RecordThresholds(frame_, record_, changes);
            report = ReportOutcome(frame_.prompter(), s, progress.cancelled());
        }
    }
    // Reached after OK, Cancel and a failed run alike, so the preview LUT does not outlast the
    // dialog.
    ApplyLut(&record_, savedLut_);
    RepaintLut(window_);
    RepaintOverlays(window_);
    return report;
}

}  // namespace orvel
