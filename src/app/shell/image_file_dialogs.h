#pragma once
// The two dialogs of image files: "Image Save Options" and "Image Information".

#include <QDialog>
#include <array>
#include <string>
#include <vector>

#include "core/image/image_record.h"

class QRadioButton;
class QCheckBox;

namespace orvel {

struct SaveOptions {
    bool separately = true;      ///< overlays as side files, else merged
    std::array<bool, 4> keep{};  ///< which overlays get a side file
    bool saveLut = false;
};

/// "SAVEOPTS". Controls carry their ids as object names: radios "120" (merge) and "121"
/// (separately), boxes "102" … "105" (overlays) and the hidden "106" (LUT).
class SaveOptionsDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 53250;
    /// `canMerge` false disables "120" and forces "121". `lastSeparately` is the radio state of
    /// the last save, read here and updated by options().
    SaveOptionsDialog(const ImageRecord& record, bool canMerge, bool& lastSeparately,
                      QWidget* parent = nullptr);
    /// The options chosen (valid after OK); also remembered for the next save of this run.
    SaveOptions options() const;

  private:
    void UpdateBoxes();
    QRadioButton* merge_;
    QRadioButton* separate_;
    std::array<QCheckBox*, 4> boxes_{};
    QCheckBox* lut_;
    std::array<bool, 4> exists_{};
    bool& lastSeparately_;
};

/// "IMAGSPEC": the lines of the image information, one label per line ("101" … "106", then
/// the overlay table "table").
class ImageInfoDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 55303;
    ImageInfoDialog(const std::vector<std::string>& lines, QWidget* parent = nullptr);
};

}  // namespace orvel
