#pragma once
// The Gray Filters dialog: picks an entry of the program's filter table, edits its kernel,
// iterations, rank, offset and divisor, and filters the current image on every Apply.

#include <QDialog>
#include <array>

#include "core/process/gray_filters.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace orvel {

class FrameWindow;

class GrayFiltersDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 56324;

    explicit GrayFiltersDialog(FrameWindow& frame);

    QComboBox* filterList() const { return list_; }
    /// The edit box of a control (iterations, rank, offset, divisor).
    QLineEdit* box(GrayFilterControl control) const;
    /// Kernel box of row i (top first), column j, 0 … 2: the centre of the 5 × 5 grid.
    QLineEdit* kernelBox(int i, int j) const {
        return grid_[static_cast<size_t>(5 * (i + 1) + j + 1)];
    }
    /// Whether a control's group is shown.
    bool controlShown(GrayFilterControl control) const;
    bool kernelShown() const;
    /// Close has taken Cancel's place (after the first successful Apply).
    bool closeShown() const;

    /// Apply: validates and stores the boxes into the table entry, then filters the current
    /// image. Returns 0 or the id of the report shown.
    int Apply();
    /// Close: validates and stores, then ends the dialog. Returns 0 or the report's id.
    int CloseStoring();
    /// A click on a spin button of `control`.
    void Spin(GrayFilterControl control, bool up);

  private:
    struct Group {
        QLabel* label = nullptr;
        QLineEdit* edit = nullptr;
        QToolButton* up = nullptr;
        QToolButton* down = nullptr;
    };
    void SelectionChanged(int index);
    GrayFilterFields ReadFields() const;
    int StoreCurrent();
    /// The frame's table, whose edits last for the run.
    GrayFilterTable& table();
    const Group& group(GrayFilterControl c) const { return groups_[static_cast<size_t>(c)]; }

    FrameWindow& frame_;
    QComboBox* list_ = nullptr;
    QLabel* kernelLabel_ = nullptr;
    std::array<QLineEdit*, 25> grid_{};
    std::array<Group, 4> groups_{};
    QPushButton* apply_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* close_ = nullptr;
};

}  // namespace orvel
