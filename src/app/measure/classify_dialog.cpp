/*
 * Builds the classification form from the stored settings, turns it into a ClassifyParams and runs
 * the classifier on the worksheet when OK is pressed. Params is where an unchecked class or
 * feature becomes 0; Store instead writes the fields' own numbers and keeps the check marks apart,
 * so a switched-off class gets its rows back next time. accept checks, classifies, stores and
 * closes in that order, and a failed check or a cell without a number returns before Store,
 * leaving the settings as they were.
 */
#include "app/measure/classify_dialog.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <utility>

#include "app/measure/measure_state.h"
#include "app/shell/frame_window.h"
#include "core/base/field_checks.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/settings.h"

namespace orvel {

namespace {

constexpr int kClassifyHelpContext = 51212;

QLineEdit* Number(int value) {
    auto* e = new QLineEdit(QString::number(value));
    e->setMaximumWidth(70);
    return e;
}

// Text such as "abc" gives −1 and not 0, because 0 has meanings of its own: a class or feature
// that is switched off, or a training range of a single row.
int IntOf(const QLineEdit* e) {
    return ParseFieldInteger(e->text().toStdString()).value_or(-1);
}

}  // namespace

ClassifyDialog::ClassifyDialog(FrameWindow& frame, MeasureState& state, QWidget* parent)
    : QDialog(parent), frame_(frame), state_(state) {
    setObjectName("CLASS_OBJ");
    setWindowTitle("Classify Objects");
    const Settings& s = state_.settings();

    // Settings A to D become classes 1 to 4 by index; Store relies on the same order when it
    // writes them back.
    const int starts[4] = {s.ClassTrainAStart(), s.ClassTrainBStart(), s.ClassTrainCStart(),
                           s.ClassTrainDStart()};
    const int ends[4] = {s.ClassTrainAEnd(), s.ClassTrainBEnd(), s.ClassTrainCEnd(),
                         s.ClassTrainDEnd()};
    const bool used[2] = {s.ClassTrainCUsed() != 0, s.ClassTrainDUsed() != 0};
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel("Training rows"), 0, 1, 1, 3);
    for (int k = 0; k < 4; ++k) {
        const QString name = QString("Class %1").arg(k + 1);
        // The first two classes always take part and get a plain label. The check boxes are
        // indexed from the third class, so Class 3 (k = 2) is classUsed[0].
        if (k < 2) {
            grid->addWidget(new QLabel(name), k + 1, 0);
        } else {
            classUsed[k - 2] = new QCheckBox(name);
            classUsed[k - 2]->setChecked(used[k - 2]);
            grid->addWidget(classUsed[k - 2], k + 1, 0);
        }
        trainStart[k] = Number(starts[k]);
        trainEnd[k] = Number(ends[k]);
        grid->addWidget(trainStart[k], k + 1, 1);
        grid->addWidget(new QLabel("to"), k + 1, 2);
        grid->addWidget(trainEnd[k], k + 1, 3);
    }
    const int columns[3] = {s.ClassFeature0(), s.ClassFeature1(), s.ClassFeature2()};
    const bool featUsed[2] = {s.ClassFeat1Used() != 0, s.ClassFeat2Used() != 0};
    grid->addWidget(new QLabel("Feature columns"), 0, 4, 1, 2);
    for (int f = 0; f < 3; ++f) {
        const QString name = QString("Feature %1").arg(f + 1);
        // Same scheme shifted by one: only the first feature is fixed, and Feature 2 (f = 1) is
        // featureUsed[0].
        if (f == 0) {
            grid->addWidget(new QLabel(name), f + 1, 4);
        } else {
            featureUsed[f - 1] = new QCheckBox(name);
            featureUsed[f - 1]->setChecked(featUsed[f - 1]);
            grid->addWidget(featureUsed[f - 1], f + 1, 4);
        }
        feature[f] = Number(columns[f]);
        grid->addWidget(feature[f], f + 1, 5);
    }
    dataStart = Number(s.ClassDataStart());
    dataEnd = Number(s.ClassDataEnd());
    results = Number(s.ClassResultsCol());
    grid->addWidget(new QLabel("Data rows"), 5, 0);
    grid->addWidget(dataStart, 5, 1);
    grid->addWidget(new QLabel("to"), 5, 2);
    grid->addWidget(dataEnd, 5, 3);
    grid->addWidget(new QLabel("Results column"), 5, 4);
    grid->addWidget(results, 5, 5);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel |
                                         QDialogButtonBox::Help);
    // accept is virtual, so this connection to the base class's slot still runs the override
    // below.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons, &QDialogButtonBox::helpRequested, this,
            [this] { frame_.ShowHelp(kClassifyHelpContext); });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(buttons);
}

ClassifyParams ClassifyDialog::Params() const {
    ClassifyParams p;
    for (int k = 0; k < 4; ++k) {
        // The k < 2 test must come first: it keeps the index k - 2 from going negative. A class
        // that is off yields rows 0 to 0 whatever its fields hold, so stray text there never
        // reaches the check.
        const bool on = k < 2 || classUsed[k - 2]->isChecked();
        p.trainStart[k] = on ? IntOf(trainStart[k]) : 0;
        p.trainEnd[k] = on ? IntOf(trainEnd[k]) : 0;
    }
    for (int f = 0; f < 3; ++f) {
        const bool on = f == 0 || featureUsed[f - 1]->isChecked();
        p.feature[f] = on ? IntOf(feature[f]) : 0;
    }
    p.dataStart = IntOf(dataStart);
    p.dataEnd = IntOf(dataEnd);
    p.resultsColumn = IntOf(results);
    return p;
}

// Reads the fields directly and not through Params, which would replace the numbers of unchecked
// classes and features with 0.
void ClassifyDialog::Store() {
    Settings& s = state_.settings();
    s.SetClassTrainAStart(IntOf(trainStart[0]));
    s.SetClassTrainAEnd(IntOf(trainEnd[0]));
    s.SetClassTrainBStart(IntOf(trainStart[1]));
    s.SetClassTrainBEnd(IntOf(trainEnd[1]));
    s.SetClassTrainCStart(IntOf(trainStart[2]));
    s.SetClassTrainCEnd(IntOf(trainEnd[2]));
    s.SetClassTrainDStart(IntOf(trainStart[3]));
    s.SetClassTrainDEnd(IntOf(trainEnd[3]));
    s.SetClassTrainCUsed(classUsed[0]->isChecked() ? 1 : 0);
    s.SetClassTrainDUsed(classUsed[1]->isChecked() ? 1 : 0);
    s.SetClassFeature0(IntOf(feature[0]));
    s.SetClassFeature1(IntOf(feature[1]));
    s.SetClassFeature2(IntOf(feature[2]));
    s.SetClassFeat1Used(featureUsed[0]->isChecked() ? 1 : 0);
    s.SetClassFeat2Used(featureUsed[1]->isChecked() ? 1 : 0);
    s.SetClassDataStart(IntOf(dataStart));
    s.SetClassDataEnd(IntOf(dataEnd));
    s.SetClassResultsCol(IntOf(results));
}

void ClassifyDialog::accept() {
    Prompter& prompter = frame_.prompter();
    WorksheetAccess& sheet = state_.sheet();
    const ClassifyParams p = Params();
    // The order must match the index that CheckClassifyFields returns through its last argument:
    // four class starts, the data start, three features, the results column. The end fields have
    // no place in it.
    QLineEdit* focusFields[9] = {trainStart[0], trainStart[1], trainStart[2],
                                 trainStart[3], dataStart,     feature[0],
                                 feature[1],    feature[2],    results};
    // Stays −1 when the check names no field; the range test below then leaves the focus alone.
    int focus = -1;
    if (Status st = CheckClassifyFields(p, sheet.rowCount(), sheet.columnCount(), &focus);
        !st.ok()) {
        ReportStatus(prompter, st);
        if (focus >= 0 && focus < 9) {
            focusFields[focus]->setFocus();
            focusFields[focus]->selectAll();
        }
        return;
    }
    const Status st = ClassifyRows(sheet, p);
    if (st.id() == msg::InvalidFeatureValue) {
        // A cell that holds no number is the user's to correct: the dialog stays, with the
        // focus on the first row field of the rows that hold the cell.
        ReportStatus(prompter, st);
        const auto& args = st.arg().list();
        // The message's first argument is taken as the worksheet row of the bad cell; 0 stands in
        // when it has none.
        const long long row = args.empty() ? 0 : args[0].number();
        // Kept when no training range holds the row, which then belongs to the data rows.
        QLineEdit* focus = dataStart;
        for (int k = 0; k < 4; ++k) {
            // An end of 0 means a single row, so 5 to 0 covers row 5 only, and a reversed range is
            // turned round. With Class 2 given as 9 to 4, the range becomes 4 to 9, so a bad cell
            // in row 7 puts the focus on trainStart[1], unless Class 1 holds that row too: the
            // first match wins.
            int a = p.trainStart[k], b = p.trainEnd[k] == 0 ? a : p.trainEnd[k];
            if (a > b) std::swap(a, b);
            if (a != 0 && row >= a && row <= b) {
                focus = trainStart[k];
                break;
            }
        }
        focus->setFocus();
        focus->selectAll();
        return;
    }
    if (!st.ok()) ReportStatus(prompter, st);
    Store();
    QDialog::accept();
}

}  // namespace orvel
