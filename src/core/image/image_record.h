#pragma once
// The record every image owns: the image, its display copy, its lookup table, overlay planes,
// calibration, counting workspaces and view state.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/image/calibration.h"
#include "core/image/dib.h"
#include "core/image/overlay_plane.h"
#include "core/image/palette.h"

namespace orvel {

struct CountWorkspace;  // the object-labelling workspace of the last count
struct ObjectTable;     // the object table of the last count

/// Accessor indexes (fixed numbers of the program's interface).
enum ImageInfoIndex : int {
    IWI_HPAL = 10,
    IWI_HDIB = 11,
    IWI_HBI = 12,
    IWI_MODIFIED = 15,
    IWI_READY = 16,
    IWI_AOI = 18,
    IWI_HEIGHT = 19,
    IWI_WIDTH = 20,
    IWI_HISTSTATE = 21,
    IWI_OVLDISPLAY = 22,
    IWI_PALINDEX = 26,
    IWI_SAVELUT = 30,
    IWI_HASFILE = 32,
};

struct ImageRecord {
    std::string fileName;  ///< full path, or the generated name of an unsaved image
    int16_t hasFile = 0;   ///< 1 when the image belongs to its file
    int16_t modified = 0;  ///< pixels changed since open or save
    Dib display;           ///< display copy of image
    Dib image;             ///< the image: pixels as opened, captured or computed
    Palette palette;       ///< the current lookup table
    std::array<uint32_t, 256> histogram{};  ///< counts of the last histogram
    int16_t histState = 0;                  ///< 0 = histogram cache not valid
    int16_t saveLut = 0;
    int16_t ready = 0;  ///< 1 once both bitmaps exist
    double zoom = 1.0;
    int16_t width = 0;
    int16_t height = 0;
    int16_t bkMode = 2;
    int16_t palIndex = 1;
    std::array<OverlayPlane, kOverlayCount> planes = InitialOverlayPlanes();
    int16_t aoi = -1;        ///< −1 = the whole image
    int16_t ovlDisplay = 4;  ///< non-zero while overlays are drawn
    Calibration calibration = DefaultCalibration();
    std::shared_ptr<CountWorkspace> countWorkspace;
    std::shared_ptr<ObjectTable> objects;

    /// Installs `pixels` as the image with a display copy, sets width, height and the LUT from its
    /// colour table (a grey ramp for 24-bit images), and marks the record ready.
    void SetImage(Dib pixels);
    /// The same without the display copy (it stays null), for batch work that shows nothing.
    void SetImageUndisplayed(Dib pixels);
};

/// A new record, initialised for a window named `name` at `zoom`.
ImageRecord CreateImageRecord(const std::string& name, double zoom = 1.0);

/// The field at `index`, widened (handles read as 1 when present, 0 when absent). An index
/// outside the table reports msg::InternalError through `prompter` and gives 0. A null record gives
/// 0.
int32_t GetImageWindowInfo(const ImageRecord* record, int index, Prompter& prompter);

/// Stores the low word of `value` at `index`. Returns 1 when stored; 0 for a null record or
/// an index outside the table (reported with msg::InternalError, nothing stored). Handles are not
/// set through this accessor.
int SetImageWindowInfo(ImageRecord* record, int32_t value, int index, Prompter& prompter);

/// The zoom factor, 0.0 for a null record.
inline double GetImageZoom(const ImageRecord* record) {
    return record ? record->zoom : 0.0;
}

/// An open image: its record and a process-wide identity that outlives renames, so that
/// operations on several images name their inputs by identity, never by title.
class ImageDocument {
  public:
    explicit ImageDocument(ImageRecord record);
    ImageRecord& record() { return record_; }
    const ImageRecord& record() const { return record_; }
    uint64_t id() const { return id_; }

  private:
    ImageRecord record_;
    uint64_t id_;
};

}  // namespace orvel
