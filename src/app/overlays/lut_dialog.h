#pragma once
// "LUT Setup": monochrome and pseudocolour lookup tables and tables from worksheet columns,
// each previewed on the image at once. OK makes the table part of the image; Cancel gives the
// window its own table back.

#include <QDialog>
#include <map>

#include "core/base/msg.h"
#include "core/overlay/lut.h"

class QButtonGroup;
class QLineEdit;

namespace orvel {

class FrameWindow;
class ImageWindow;
class WorksheetAccess;

class LutDialog : public QDialog {
  public:
    static constexpr int kHelpContext = 55299;

    /// Previews the remembered kind at once. `sheet` is the data worksheet (may be null).
    LutDialog(FrameWindow& frame, ImageWindow& window, const WorksheetAccess* sheet,
              QWidget* parent = nullptr);

    /// The settings as the controls show them (unreadable numbers count as 0).
    LutSettings settings() const;
    void ChooseKind(LutKind kind);
    void ChooseSpiralColour(SpiralAround around);
    /// The edit of control `id` (151, 154 … 157, 212 … 215); typing into it chooses its kind.
    QLineEdit* edit(int id) const { return edits_.at(id); }
    /// Types `text` into edit `id` as the user would.
    void Type(int id, const QString& text);
    /// OK: checks the kind's fields (reported, focus to the bad one), asks
    /// msg::IrreversibleUnsavedColor when the image has unsaved changes, commits the table as the
    /// image and accepts. False: the dialog stays.
    bool TryOk();
    /// Cancel: the window's own table again.
    void Restore();

    /// The settings kept from one OK to the next opening.
    LutSettings& Remembered();

  private:
    void Preview();
    int entries() const;

    FrameWindow& frame_;
    ImageWindow& window_;
    const WorksheetAccess* sheet_;
    Palette saved_;
    QButtonGroup* kinds_ = nullptr;
    QButtonGroup* spiral_ = nullptr;
    std::map<int, QLineEdit*> edits_;
};

}  // namespace orvel
