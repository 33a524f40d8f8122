#pragma once
// The worksheet's dialogs: "Data Plot Setup" (PLOTSETUP), the transform evaluator, and the
// worksheet format dialog. Each answers F1 and its Help button with helpRequested(context).

#include <QDialog>

#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/settings.h"
#include "core/worksheet/worksheet.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;
class QSpinBox;

namespace orvel {

class WorksheetModel;

/// Shows a dialog's help: emitted with the context number (the frame opens the help page).
class HelpingDialog : public QDialog {
    Q_OBJECT
  public:
    HelpingDialog(int helpContext, QWidget* parent);
    int helpContext() const { return help_; }
  signals:
    void helpRequested(int context);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    int help_;
};

/// "Data Plot Setup". OK checks Y1, then X when Y versus X is chosen, then Y2 and Y3 when
/// they are checked (msg::InvalidColumnNumber and the focus on the first bad field), then stores
/// the settings.
class PlotSetupDialog : public HelpingDialog {
    Q_OBJECT
  public:
    PlotSetupDialog(Settings& settings, Prompter& prompter, int columnCount = kSheetColumns,
                    QWidget* parent = nullptr);
    void accept() override;

    QRadioButton *yVsRow, *yVsX, *symbolsOnly, *linesOnly, *symbolsAndLines;
    QCheckBox *regression, *gridLines, *useY2, *useY3, *logX, *logY;
    QLineEdit *xColumn, *y1Column, *y2Column, *y3Column, *graphTitle, *xTitle, *yTitle;

  private:
    Settings& settings_;
    Prompter& prompter_;
    int columns_;
};

/// The transform evaluator: statements over the worksheet's columns, run on Run; a failure
/// is reported and the cursor put where it happened.
class TransformDialog : public HelpingDialog {
    Q_OBJECT
  public:
    TransformDialog(WorksheetModel& model, Prompter& prompter, QWidget* parent = nullptr);
    QPlainTextEdit* editor() const { return editor_; }
    /// Runs the statements; 0 or the id of the report shown.
    int run();

  private:
    WorksheetModel& model_;
    Prompter& prompter_;
    QPlainTextEdit* editor_;
    QLabel* result_;
};

/// Significant and fraction digits, number format and font of the worksheet.
class WorksheetFormatDialog : public HelpingDialog {
    Q_OBJECT
  public:
    explicit WorksheetFormatDialog(const WorksheetFormat& format, QWidget* parent = nullptr);
    WorksheetFormat format() const;
    QSpinBox *sigDigits, *fracDigits;
    QComboBox *numberFormat, *font;
};

}  // namespace orvel
