#pragma once
// Creating, clearing, colouring and drawing into the overlay planes of an image record, their
// extent and the flags the user sees. Plane indexes are 0 … 4 (overlays 1 … 4 and the
// scratch plane); every operation checks the index before any use.

#include <optional>

#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/status.h"
#include "core/image/image_record.h"
#include "core/image/overlay_plane.h"

namespace orvel {

inline bool ValidPlaneIndex(int index) {
    return index >= 0 && index < kOverlayCount;
}

/// Results of CreateOverlayPlane (negative codes).
enum CreatePlaneResult : int {
    kPlaneCreated = 0,
    kPlaneNoRecord = -1,
    kPlaneBadIndex = -4,
    kPlaneNoBitmap = -5,    ///< the bitmap could not be made; the plane stays absent
    kPlaneNoHeader = -999,  ///< the image has no readable bitmap
};

/// Makes plane `index` an empty (all clear) plane of the image's size, coloured with its
/// `rgbColor`, displayed and modified. Meant for a plane that does not exist; an existing
/// one is replaced.
int CreateOverlayPlane(ImageRecord& record, int index);

/// Sets the plane's colour; an existing bitmap gets entry 0 black and entry 1 the colour.
/// False for an index outside 0 … 4.
bool SetOverlayColor(ImageRecord& record, int index, Rgb colour);
/// Colour-table entry 1 of the bitmap when it exists, else `rgbColor`.
Rgb GetOverlayColor(const OverlayPlane& plane);

/// Frees the plane's bitmap (and its auxiliary slot) and resets it: not displayed, empty
/// threshold set, flags cleared, no extent; its colour is kept. An absent plane (or an index
/// outside 0 … 4) is left untouched.
void ClearOverlayPlane(ImageRecord& record, int index);

/// Settings the Clear commands read (the caller fills them from the program's settings).
struct ClearOverlaysOptions {
    bool confirmModifications = true;  ///< the ConfirmModifications setting
};

/// The Clear commands: one overlay (`index` 0 … 3) or, with `all`, overlays 1 … 4 (the
/// scratch plane is never touched). Asks msg::DiscardOverlayChanges (one modified overlay) or
/// msg::ClearAllOverlaysQuestion (any of them modified) when confirmations are on; No gives
/// Status::Cancelled() and changes nothing. Each cleared plane ends absent with modified set, so
/// the image still counts as changed. A null record gives msg::NeedsImageWindow without a message.
Status ClearOverlays(ImageRecord* record, int index, bool all, const ClearOverlaysOptions& options,
                     Prompter& prompter);

/// Counts the existing overlays among 1 … 4.
int CountOverlays(const ImageRecord& record);

/// The flags of the image information box.
inline bool PlaneCreated(const OverlayPlane& p) {
    return p.created();
}
inline bool PlaneDisplayed(const OverlayPlane& p) {
    return p.created() && p.displayed;
}
inline bool PlaneModified(const OverlayPlane& p) {
    return p.created() && p.modified;
}

/// The plane's extent, or the whole image (0 … width − 1, 0 … height − 1) when it has none.
OverlayExtent GetOverlayExtent(const ImageRecord& record, int index);
void SetOverlayExtent(ImageRecord& record, int index, OverlayExtent extent);
/// An empty extent becomes the point; otherwise each bound widens to include it.
void AddOverlayExtentPoint(ImageRecord& record, int index, int x, int y);
/// Widens a non-empty extent by n on every side (no clipping: users clip to the image).
void GrowOverlayExtent(ImageRecord& record, int index, int n);

/// A drawing handle on one plane of a record: the scoped form of the strictly paired get and
/// release of an overlay drawing context. Opening creates an absent plane (displayed and
/// modified). Only one handle per plane index may be open at a time, program-wide; a second
/// open fails with msg::UnpairedGetOverlayDC (wrapped in msg::InternalError) and does nothing else.
/// The handle writes straight into the plane, so release cannot fail; it changes no flag or extent
/// (callers do). Coordinates are image pixels, y from the bottom row; `SetTopDown` takes a top-down
/// row (as a drawing context counts them, y′ = height − 1 − y).
class OverlayDrawing {
  public:
    OverlayDrawing(ImageRecord& record, int index);
    ~OverlayDrawing();
    OverlayDrawing(const OverlayDrawing&) = delete;
    OverlayDrawing& operator=(const OverlayDrawing&) = delete;

    /// Ok when the handle is open; otherwise the failure (msg::OverlayPlaneMissing bad index,
    /// msg::UnpairedGetOverlayDC pairing, or the creation failure code as the id).
    const Status& status() const { return status_; }
    bool ok() const { return status_.ok(); }
    PlaneView plane() const;
    /// Sets (white) or clears (black) a pixel; points outside the plane are ignored.
    void Set(int x, int y, bool on = true);
    void SetTopDown(int x, int yTop, bool on = true);
    /// A one-pixel line, both end points included.
    void Line(int x1, int y1, int x2, int y2, bool on = true);
    /// Sets the pixels under the set bits of a top-down 1-bit mask (rows from the top, the
    /// leftmost pixel in the most significant bit, as a rendered text bitmap has them), its
    /// top-left corner at (x, yTop) in top-down rows; clear bits leave the plane as it is.
    void DrawTopDownMask(const uint8_t* bits, ptrdiff_t stride, int width, int height, int x,
                         int yTop);

    /// Whether a handle for `index` is open (any record).
    static bool Outstanding(int index);

  private:
    ImageRecord* record_ = nullptr;
    int index_ = -1;
    Status status_;
};

/// Draws a one-pixel line from (x1, y1) to (x2, y2) with both ends set into plane `index`,
/// creating the plane when absent, and sets its modified.
Status OverlayDrawLine(ImageRecord& record, int index, int x1, int y1, int x2, int y2);
inline Status OverlayDrawPoint(ImageRecord& record, int index, int x, int y) {
    return OverlayDrawLine(record, index, x, y, x, y);
}

}  // namespace orvel
