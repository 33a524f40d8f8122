#pragma once
// An MDI child showing one image. It owns its image document (record) for its whole life.

#include <QMdiSubWindow>
#include <memory>
#include <string>
#include <vector>

#include "core/image/image_record.h"

namespace orvel {

class ImageCanvas;
class FrameWindow;

/// The narrowest an image window gets.
inline constexpr int kMinImageWindowWidth = 120;

class ImageWindow : public QMdiSubWindow {
    Q_OBJECT
  public:
    ImageWindow(FrameWindow& frame, std::unique_ptr<ImageDocument> doc);
    ~ImageWindow() override;

    ImageDocument& document() { return *doc_; }
    ImageRecord& record() { return doc_->record(); }
    const ImageRecord& record() const { return doc_->record(); }
    ImageCanvas* view() const { return view_; }

    /// Puts a new image into this window, keeping its name and zoom (`ReplaceImageInWindow`).
    void ReplaceImage(Dib dib);
    /// Takes over a whole new record, keeping the window.
    void ReplaceDocument(std::unique_ptr<ImageDocument> doc);

    /// Sets "NAME (2x)" / "NAME (.50x)" from the record; the file part keeps its case.
    void SetImageWindowTitle();
    /// Sizes the window so that its client area shows the whole zoomed image, within the MDI
    /// area (`OptimizeWindowSize`).
    void OptimizeWindowSize();

    /// Closes without the save question (after a restore or a Close All agreed to).
    void CloseWithoutAsking();
    /// The image or any of the four overlays changed since open or save.
    bool HasChanges() const;
    /// What the window's file holds beyond the image (16 bits scaled, further pages), one
    /// sentence each; saving over the file asks first while this is not empty.
    std::vector<std::string> overwriteLoss;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    FrameWindow& frame_;
    std::unique_ptr<ImageDocument> doc_;
    ImageCanvas* view_;
    bool closeWithoutAsking_ = false;
};

/// Whether `w` is an image window.
bool IsImageWindow(const QWidget* w);

/// The record field `index` of the image window `w`; 0 without a message when `w` is null
/// or not an image window (an unknown index is reported as the record accessor does).
int32_t GetImageWindowInfo(QWidget* w, int index, Prompter& prompter);
/// Stores `value` at `index` in the record of image window `w`; 0 when it is not one.
int SetImageWindowInfo(QWidget* w, int32_t value, int index, Prompter& prompter);

}  // namespace orvel
