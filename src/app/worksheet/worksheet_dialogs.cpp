/*
 * Builds the worksheet's dialogs in code and moves values between their widgets and the settings,
 * the sheet or the caller. The plot setup dialog reads the settings once when it is built and
 * writes them back only in accept(), after its column fields have passed their checks. The
 * transform dialog stays open between runs: run() hands the editor's text to RunTransform with the
 * model's sheet and shows the outcome in a label. The format dialog touches no settings; its
 * caller reads format(). All three share the help signal and the button row.
 */
#include "app/worksheet/worksheet_dialogs.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QVBoxLayout>
#include <vector>

#include "app/worksheet/worksheet_model.h"
#include "core/base/msg.h"
#include "core/worksheet/worksheet_ops.h"
#include "core/worksheet/worksheet_transform.h"

namespace orvel {

HelpingDialog::HelpingDialog(int helpContext, QWidget* parent)
    : QDialog(parent), help_(helpContext) {}

// Sees only keys the focused child did not consume. Everything but F1 goes on to QDialog, which
// needs it for Escape and the default button.
void HelpingDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F1) {
        emit helpRequested(help_);
        return;
    }
    QDialog::keyPressEvent(event);
}

namespace {
QDialogButtonBox* Buttons(HelpingDialog* d, QDialogButtonBox::StandardButtons which) {
    auto* box = new QDialogButtonBox(which | QDialogButtonBox::Help, d);
    // accept() is virtual, so OK in a dialog that overrides it runs the override first, which may
    // refuse to close.
    QObject::connect(box, &QDialogButtonBox::accepted, d, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, d, &QDialog::reject);
    QObject::connect(box, &QDialogButtonBox::helpRequested, d,
                     [d] { emit d->helpRequested(d->helpContext()); });
    return box;
}
// The field shows the column number as the settings hold it. Only the length is limited here; the
// text may be empty or not a number until accept() checks it.
QLineEdit* ColumnField(int value, QWidget* parent) {
    auto* e = new QLineEdit(QString::number(value), parent);
    e->setMaxLength(5);
    e->setMaximumWidth(70);
    return e;
}
}  // namespace

// The widgets are filled from the settings here and not again, so changes made elsewhere while the
// dialog is open do not show. Cancel leaves the settings as they were.
PlotSetupDialog::PlotSetupDialog(Settings& settings, Prompter& prompter, int columnCount,
                                 QWidget* parent)
    : HelpingDialog(59396, parent),
      settings_(settings),
      prompter_(prompter),
      columns_(columnCount) {
    setWindowTitle("Data Plot Setup");
    setObjectName("PLOTSETUP");
    yVsRow = new QRadioButton("Y vs Ro&w", this);
    yVsX = new QRadioButton("Y &vs X", this);
    regression = new QCheckBox("&Regression Line", this);
    gridLines = new QCheckBox("&Grid Lines", this);
    xColumn = ColumnField(settings.PlotXColumn(), this);
    y1Column = ColumnField(settings.Plot0YColumn(), this);
    y2Column = ColumnField(settings.Plot1YColumn(), this);
    y3Column = ColumnField(settings.Plot2YColumn(), this);
    useY2 = new QCheckBox("Y&2", this);
    useY3 = new QCheckBox("Y&3", this);
    symbolsOnly = new QRadioButton("&Symbols Only (Scatter Plot)", this);
    linesOnly = new QRadioButton("&Lines Only", this);
    symbolsAndLines = new QRadioButton("Symbols &and Lines", this);
    graphTitle = new QLineEdit(QString::fromStdString(settings.GraphLabel()), this);
    xTitle = new QLineEdit(QString::fromStdString(settings.XAxisLabel()), this);
    yTitle = new QLineEdit(QString::fromStdString(settings.YAxisLabel()), this);
    // Qt cuts text that is already longer than the limit, so a stored title of 45 characters shows
    // its first 39, and OK stores those 39.
    for (QLineEdit* e : {graphTitle, xTitle, yTitle}) e->setMaxLength(39);
    logX = new QCheckBox("Logarithmic", this);
    logY = new QCheckBox("Logarithmic", this);

    // Dialog-parented radios are one exclusive set until grouped: group before choosing.
    for (const auto& set : {std::vector<QRadioButton*>{yVsRow, yVsX},
                            std::vector<QRadioButton*>{symbolsOnly, linesOnly, symbolsAndLines}}) {
        // The group belongs to the dialog and is exclusive by default. Without it, checking a
        // style button below would clear the Y vs Row choice, as all five radios still have the
        // same parent here.
        auto* group = new QButtonGroup(this);
        for (QRadioButton* b : set) group->addButton(b);
    }
    (settings.PlotYVsRow() ? yVsRow : yVsX)->setChecked(true);
    regression->setChecked(settings.PlotRegression());
    gridLines->setChecked(settings.PlotGridLines());
    useY2->setChecked(settings.Plot1PlotUsed());
    useY3->setChecked(settings.Plot2PlotUsed());
    // Two flags map to three buttons. With both flags off there is no matching button, so Lines
    // Only is chosen, and OK then stores lines as on.
    if (settings.PlotSymbols() && settings.PlotLines())
        symbolsAndLines->setChecked(true);
    else if (settings.PlotSymbols())
        symbolsOnly->setChecked(true);
    else
        linesOnly->setChecked(true);
    logX->setChecked(settings.PlotXLogarithmic());
    logY->setChecked(settings.PlotYLogarithmic());

    // Adding a widget to a group box's layout moves it from the dialog to that box, which then
    // owns it. The labels made without a parent get their owner the same way.
    auto* kind = new QGroupBox("Plot", this);
    auto* kl = new QVBoxLayout(kind);
    kl->addWidget(yVsRow);
    kl->addWidget(yVsX);
    kl->addWidget(regression);
    kl->addWidget(gridLines);
    auto* cols = new QGroupBox("Columns", this);
    auto* cl = new QGridLayout(cols);
    cl->addWidget(new QLabel("X:"), 0, 0);
    cl->addWidget(xColumn, 0, 1);
    cl->addWidget(new QLabel("Y1:"), 1, 0);
    cl->addWidget(y1Column, 1, 1);
    cl->addWidget(useY2, 2, 0);
    cl->addWidget(y2Column, 2, 1);
    cl->addWidget(useY3, 3, 0);
    cl->addWidget(y3Column, 3, 1);
    auto* style = new QGroupBox("Style", this);
    auto* sl = new QVBoxLayout(style);
    sl->addWidget(symbolsOnly);
    sl->addWidget(linesOnly);
    sl->addWidget(symbolsAndLines);
    auto* titles = new QGroupBox("Titles", this);
    auto* tl = new QGridLayout(titles);
    tl->addWidget(new QLabel("Graph:"), 0, 0);
    tl->addWidget(graphTitle, 0, 1, 1, 2);
    tl->addWidget(new QLabel("X axis:"), 1, 0);
    tl->addWidget(xTitle, 1, 1);
    tl->addWidget(logX, 1, 2);
    tl->addWidget(new QLabel("Y axis:"), 2, 0);
    tl->addWidget(yTitle, 2, 1);
    tl->addWidget(logY, 2, 2);

    auto* grid = new QGridLayout(this);
    grid->addWidget(kind, 0, 0);
    grid->addWidget(cols, 0, 1);
    grid->addWidget(style, 0, 2);
    grid->addWidget(titles, 1, 0, 1, 3);
    grid->addWidget(Buttons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel), 2, 0, 1, 3);
}

void PlotSetupDialog::accept() {
    struct Field {
        QLineEdit* edit;
        bool check;
    };
    // Fields that are not in use are skipped, so leftover text in a disabled choice, such as Y2
    // unchecked, does not block OK.
    const Field fields[] = {{y1Column, true},
                            {xColumn, yVsX->isChecked()},
                            {y2Column, useY2->isChecked()},
                            {y3Column, useY3->isChecked()}};
    for (const Field& f : fields) {
        if (!f.check) continue;
        if (!CheckDialogColumn(f.edit->text().toStdString(), msg::InvalidColumnNumber, nullptr,
                               columns_)) {
            MessageBoxById(prompter_, msg::InvalidColumnNumber, kButtonOk | kIconWarning);
            f.edit->setFocus();
            f.edit->selectAll();
            // Leaves before the first setter and before QDialog::accept(), so one bad field means
            // that nothing is stored and the dialog stays open for correction.
            return;
        }
    }
    Settings& s = settings_;
    // ParseDialogColumn counts from 0 and the settings from 1, so a typed 3 parses to 2 and is
    // stored as 3. A skipped field may hold text that does not parse; it then keeps the column
    // stored before.
    auto column = [&](QLineEdit* e, int fallback) {
        const auto c = ParseDialogColumn(e->text().toStdString(), columns_);
        return c ? *c + 1 : fallback;
    };
    s.SetPlotYVsRow(yVsRow->isChecked());
    s.SetPlotRegression(regression->isChecked());
    s.SetPlotGridLines(gridLines->isChecked());
    s.SetPlot0YColumn(column(y1Column, s.Plot0YColumn()));
    s.SetPlotXColumn(column(xColumn, s.PlotXColumn()));
    s.SetPlot1YColumn(column(y2Column, s.Plot1YColumn()));
    s.SetPlot2YColumn(column(y3Column, s.Plot2YColumn()));
    s.SetPlot1PlotUsed(useY2->isChecked());
    s.SetPlot2PlotUsed(useY3->isChecked());
    // Reverse of the choice made in the constructor: Symbols Only gives symbols on and lines off,
    // Lines Only the opposite, and the third button turns both on.
    s.SetPlotSymbols(!linesOnly->isChecked());
    s.SetPlotLines(!symbolsOnly->isChecked());
    s.SetPlotXLogarithmic(logX->isChecked());
    s.SetPlotYLogarithmic(logY->isChecked());
    s.SetGraphLabel(graphTitle->text().toStdString());
    s.SetXAxisLabel(xTitle->text().toStdString());
    s.SetYAxisLabel(yTitle->text().toStdString());
    QDialog::accept();
}

TransformDialog::TransformDialog(WorksheetModel& model, Prompter& prompter, QWidget* parent)
    : HelpingDialog(51255, parent), model_(model), prompter_(prompter) {
    setWindowTitle("Transforms");
    editor_ = new QPlainTextEdit(this);
    editor_->setPlaceholderText("col(3) = col(1) / col(2)");
    // Tab moves on to the next widget instead of putting a tab character into the program.
    editor_->setTabChangesFocus(true);
    result_ = new QLabel(this);
    result_->setWordWrap(true);
    auto* help = new QLabel(
        "One statement per line or separated by \";\": col(n) = …, cell(c, r) = …  "
        "Use col(n), cell(c, r), row, functions (sqrt, ln, log10, exp, abs, sin, …) and the "
        "column statistics mean, sd, se, count, missing, median, sum, min, max of col(n).",
        this);
    help->setWordWrap(true);
    auto* box = Buttons(this, QDialogButtonBox::Close);
    // The action role triggers neither accepted nor rejected, so Run leaves the dialog open for
    // another try.
    auto* runButton = box->addButton("&Run", QDialogButtonBox::ActionRole);
    connect(runButton, &QPushButton::clicked, this, [this] { run(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(help);
    layout->addWidget(editor_, 1);
    layout->addWidget(result_);
    layout->addWidget(box);
    resize(480, 300);
}

namespace {
// Progress and Cancel for transforms over long columns; shows itself only when the work
// takes a while.
class DialogProgress final : public Progress {
  public:
    explicit DialogProgress(QWidget* parent)
        : box_("Running the transform...", "Cancel", 0, 100, parent) {
        box_.setWindowTitle("Transforms");
        box_.setWindowModality(Qt::WindowModal);
        box_.setMinimumDuration(500);
    }
    bool Step(int64_t done, int64_t total) override {
        // Multiplying before dividing keeps the integer percentage: 3 of 8 gives 300 / 8 = 37,
        // while 3 / 8 first would give 0. A total of 0 shows 0 instead of dividing by it.
        box_.setValue(total > 0 ? static_cast<int>(100 * done / total) : 0);
        // The transform runs in the user interface's own thread, so waiting events are handled
        // here to let a click on Cancel arrive.
        QCoreApplication::processEvents();
        // True asks the running work to stop.
        return box_.wasCanceled();
    }

  private:
    QProgressDialog box_;
};
}  // namespace

int TransformDialog::run() {
    TransformError error;
    const std::string program = editor_->toPlainText().toStdString();
    DialogProgress progress(this);
    const Status s = RunTransform(model_.sheet(), program, &error, progress);
    // Tested first so that a cancelled run gets its own text and not that of an error.
    if (s.cancelled()) {
        result_->setText("Cancelled; nothing was changed.");
        return ReportStatus(prompter_, s);
    }
    if (s) {
        result_->setText("Done.");
        return 0;
    }
    result_->setText(QString::fromStdString(s.arg().text()));
    // Put the cursor where the failing statement went wrong.
    if (error.statement > 0) {
        QTextCursor cursor = editor_->textCursor();
        // Positions count inside the statement, which begins after the previous separator.
        int sepSeen = 0;
        size_t begin = 0;
        // Finds where the failing statement's stretch begins. For "x\n\ny;z" and statement 3, the
        // newline at 1 closes "x" (count 1), the one at 2 closes nothing, and the ";" at 4 closes
        // "y" (count 2), so the loop ends with begin at 5, the "z". For statement 1 the loop does
        // not run and begin stays 0.
        for (size_t i = 0; i < program.size() && sepSeen < error.statement - 1; ++i) {
            if (program[i] == ';' || program[i] == '\n') {
                // Count only separators that closed a non-empty statement.
                bool blank = true;
                for (size_t k = begin; k < i; ++k)
                    if (program[k] != ' ' && program[k] != '\t' && program[k] != '\r')
                        blank = false;
                if (!blank) ++sepSeen;
                // Moves on after a blank stretch too, otherwise the next stretch would be measured
                // from the wrong place.
                begin = i + 1;
            }
        }
        // Error positions count from 1, so position 1 lands on begin itself; max() keeps a
        // position of 0 from landing before it.
        cursor.setPosition(static_cast<int>(begin) + std::max(error.position - 1, 0));
        // textCursor() returned a copy, so the move takes effect only when it is set back.
        editor_->setTextCursor(cursor);
    }
    return ReportStatus(prompter_, s);
}

WorksheetFormatDialog::WorksheetFormatDialog(const WorksheetFormat& f, QWidget* parent)
    : HelpingDialog(53260, parent) {
    setWindowTitle("Data Worksheet Format");
    sigDigits = new QSpinBox(this);
    // The spin box pulls values into its range, so a stored 0 shows as 1 and a stored 20 as 17.
    sigDigits->setRange(1, 17);
    sigDigits->setValue(f.sigDigits);
    fracDigits = new QSpinBox(this);
    fracDigits->setRange(0, 17);
    fracDigits->setValue(f.fracDigits);
    numberFormat = new QComboBox(this);
    numberFormat->addItems({"General", "Fixed", "Scientific"});
    // Clamping keeps an item selected for odd stored values: 7 becomes 2 and -1 becomes 0, where
    // an index of -1 would select nothing.
    numberFormat->setCurrentIndex(std::clamp(f.format, 0, 2));
    font = new QComboBox(this);
    font->addItems({"Worksheet font", "Variable-pitch font", "System font"});
    font->setCurrentIndex(std::clamp(f.font, 0, 2));
    auto* form = new QFormLayout;
    form->addRow("&Significant digits:", sigDigits);
    form->addRow("&Fraction digits:", fracDigits);
    form->addRow("&Number format:", numberFormat);
    form->addRow("F&ont:", font);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(Buttons(this, QDialogButtonBox::Ok | QDialogButtonBox::Cancel));
}

// Format and font are returned as list positions, for example 1 for Fixed, so reordering the items
// in the constructor would change what stored numbers mean.
WorksheetFormat WorksheetFormatDialog::format() const {
    return {sigDigits->value(), fracDigits->value(), numberFormat->currentIndex(),
            font->currentIndex()};
}

}  // namespace orvel
