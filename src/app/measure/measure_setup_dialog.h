#pragma once
// The three measurement setup dialogs over the one measurement record: which measures are
// collected and into which worksheet columns, and the source and labelling overlays.
// "Manual Measurement Setup" adds the line-intensity width and Reset Tally, "Flood
// Measurement Setup" the threshold method, and "Automatic Measurement" the Full Count, Fast
// Count and Fill Holes buttons, which work on the image the dialog was opened for while the
// dialog stays up.

#include <QDialog>
#include <array>

#include "core/base/status.h"
#include "core/measure/measure_catalogue.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace orvel {

class FrameWindow;
class ImageWindow;
class MeasureState;
class Settings;

class MeasureSetupDialog : public QDialog {
    Q_OBJECT
  public:
    /// `dialog`: kDlgManual, kDlgFlood or kDlgAuto.
    MeasureSetupDialog(FrameWindow& frame, ImageWindow& image, MeasureState& state,
                       int dialog = kDlgAuto, QWidget* parent = nullptr);

    int dialog() const { return dialog_; }
    /// The help topic of each dialog.
    static int HelpContext(int dialog);

    /// The buttons' actions; each returns 0 or the id of what stopped it.
    int FullCount();
    int FastCount();
    int FillHoles();
    /// OK (Close): validates, stores and closes (stays open on a failed check).
    void accept() override;

    QCheckBox* check(int entry) const { return checks_[entry]; }
    QLineEdit* column(int entry) const { return edits_[entry]; }
    QComboBox* sourceList() const { return source_; }
    QComboBox* numberList() const { return numbers_; }
    QComboBox* axisList() const { return axes_; }
    QCheckBox* drawNumbers() const { return drawNumbers_; }
    QCheckBox* drawAxes() const { return drawAxes_; }
    QPushButton* cancelButton() const { return cancel_; }
    // Manual dialog.
    QLineEdit* lineWidth() const { return lineWidth_; }
    void ResetTally();
    // Flood dialog.
    QRadioButton* manualThreshold() const { return manualThreshold_; }
    QRadioButton* autoThreshold() const { return autoThreshold_; }
    QLineEdit* level() const { return level_; }
    QLineEdit* range() const { return range_; }
    QRadioButton* darker() const { return darker_; }
    QRadioButton* lighter() const { return lighter_; }
    void SelectAll();
    void ClearAll();

  private:
    // The parts of the window, top to bottom on the left, then the column of buttons.
    void NameAfterDialog();
    QGroupBox* BuildMeasures(const SetupFields& f);
    QGroupBox* BuildOverlays(const Settings& s);
    QLayout* BuildLineWidth(const Settings& s);
    QGroupBox* BuildThresholdMethod(const SetupFields& f);
    QLayout* BuildButtons();

    SetupFields Fields() const;
    void ShowColumns(const SetupFields& f);
    /// The full checks (or only the overlay questions); a failure is shown and focused.
    bool Validate(bool full);
    void Store(bool columns);

    FrameWindow& frame_;
    ImageWindow& image_;
    MeasureState& state_;
    int dialog_;
    std::array<QCheckBox*, kMeasureCount> checks_{};
    std::array<QLineEdit*, kMeasureCount> edits_{};
    QComboBox* source_ = nullptr;
    QComboBox* numbers_ = nullptr;
    QComboBox* axes_ = nullptr;
    QCheckBox* drawNumbers_ = nullptr;
    QCheckBox* drawAxes_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QLineEdit* lineWidth_ = nullptr;
    QRadioButton *manualThreshold_ = nullptr, *autoThreshold_ = nullptr;
    QLineEdit *level_ = nullptr, *range_ = nullptr;
    QRadioButton *darker_ = nullptr, *lighter_ = nullptr;
};

}  // namespace orvel
