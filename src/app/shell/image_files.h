#pragma once
// Image files in the program: open, save, restore and the image information box.

#include <QRect>
#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/image/image_record.h"
#include "core/process/image_names.h"

namespace orvel {

class FrameWindow;
class ImageWindow;

/// The open dialog's pattern list.
inline constexpr const char* kImageFileFilter = "*.TIF;*.DIB;*.OV?;*.BMP;*.RLE;*.PNG;*.JPG;*.JPEG";
/// The open dialog's filters: plain patterns the user can read (the dialog matches them in
/// any case), images first.
inline constexpr const char* kOpenImageFilters =
    "Images (*.bmp *.dib *.rle *.tif *.tiff *.png *.jpg *.jpeg);;Overlay files (*.ov?);;All files "
    "(*)";
/// A ";"-separated pattern list as a file-dialog filter that matches either letter case:
/// "*.TIF;*.OV?" → "*.[Tt][Ii][Ff] *.[Oo][Vv]?".
std::string CaseInsensitiveFilter(const std::string& patterns);

/// What `OpenImageFile` is asked to do.
struct OpenImageRequest {
    std::string fileName;         ///< empty: ask the user
    bool ask = true;              ///< show the open dialog
    const QRect* rect = nullptr;  ///< window rectangle in MDI-area coordinates, or none
    double zoom = 1.0;
};

/// Opens an image file into a new image window with its overlay and calibration side files.
/// A file that is already open gives a second copy named "Image%d" without a file (after
/// question msg::ImageAlreadyOpen when NoviceWarnings is on). Returns the new window or null.
ImageWindow* OpenImageFile(FrameWindow& frame, const OpenImageRequest& request);

/// Reads an image file and its side files into a new document named after it, without a
/// window. The document belongs to its file. Errors are reported; null then. `notes` (may be
/// null) receives what the reader changed, as shown to the user.
std::unique_ptr<ImageDocument> LoadImageDocument(FrameWindow& frame, const std::string& path,
                                                 const std::string& sideFilePath,
                                                 std::vector<std::string>* notes = nullptr);

/// Saves the image of `window` (under a new name when `ask` or when it has no file). Returns
/// 0 only when the image was written; msg::OperationCanceled when a prompt was cancelled; otherwise
/// the id of the report made. The live overlays change only after the write succeeded.
int SaveImage(FrameWindow& frame, ImageWindow& window, bool ask);

/// Reloads the image of `window` from its file, replacing the window only when the file
/// could be read (cmd::RestoreImage).
int RestoreImage(FrameWindow& frame, ImageWindow& window);

/// The "IMAGSPEC" dialog for the current image window (msg::OperationRequiresImage without one).
int ShowImageInformation(FrameWindow& frame);

/// The lines of the image information box, control 101 … 106 then the overlay table.
std::vector<std::string> ImageInformationLines(const ImageRecord& record);

}  // namespace orvel
