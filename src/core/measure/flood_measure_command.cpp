/*
 * Measures the single object under a given point by flood filling it at a threshold worked out for
 * that point. The fill gets both the source overlay and a fresh label workspace, which hangs on
 * the image only while the object is measured and written to the sheet. The checks and questions
 * come first, so a refusal or a No there leaves the overlay alone; once the fill has begun, a
 * failure goes through restore.
 */
#include "core/measure/flood_measure_command.h"

#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/image/image_record.h"
#include "core/measure/object_features.h"
#include "core/measure/object_labels.h"

namespace orvel {

Status FloodMeasure(ImageRecord& image, MeasureSet& set, WorksheetAccess& sheet,
                    const MeasureOptions& options, int x, int y, Prompter& prompter,
                    Progress& progress, FloodResult* result) {
    if (!DibIsGray8(image.image)) return Status(msg::Requires8BitMonoImage);
    if (options.noviceWarnings && !AnyObjectMeasureSelected(set) &&
        MessageBoxById(prompter, msg::NoMeasurementsNoData, kButtonsYesNo | kIconQuestion) ==
            kAnswerNo)
        return Status::Cancelled();
    const int w = image.image.width(), h = image.image.height();
    // The point needs a neighbour on all four sides: in an image 10 pixels wide x may be 1 to 8,
    // and an image under 3 pixels in either direction has no valid point.
    if (!(x > 0 && x < w - 1 && y > 0 && y < h - 1)) return Status(msg::PointOnImageEdge);
    const FloodCriterion criterion = FloodCriterionOf(set);
    FloodLevel level;
    if (Status s = FloodThreshold(image.image.view8(), criterion, x, y, &level); !s) return s;
    if (level.narrowRange &&
        MessageBoxById(prompter, criterion.dark ? msg::PointNearMaximum : msg::PointNearMinimum,
                       kButtonsYesNo | kIconQuestion) == kAnswerNo)
        return Status::Cancelled();
    const int src = options.sourceOverlay;
    if (src < 0 || src >= kUserOverlayCount) return Status(msg::SourceOverlayAbsent);
    // Taken before EnsureOverlayPlane can change the record, so that restore returns to the state
    // before the call.
    const OverlayPlane saved = image.planes[src];
    auto ws = NewLabelWorkspace(w, h);
    if (!ws) return Status(msg::InsufficientMemory);
    if (!EnsureOverlayPlane(image, src)) return Status(msg::InsufficientMemory);
    OverlayPlane& plane = image.planes[src];
    auto restore = [&] {
        image.planes[src] = saved;
        image.countWorkspace.reset();
    };

    FloodResult filled;
    const FloodSeed seed{x, y, level.threshold, criterion.dark};
    if (Status s = FloodFillObject(image.image.view8(), plane.bitmap.plane(), *ws, seed, progress,
                                   &filled);
        !s) {
        restore();
        return s;
    }
    // Handed over before the measurement, so the caller has the fill's extent even when
    // MeasureSingleObject fails.
    if (result) *result = filled;

    image.countWorkspace = ws;
    Status s = MeasureSingleObject(image, set, sheet, options, 1, filled.xMin, filled.xMax,
                                   filled.yMin, filled.yMax, prompter, progress);
    if (!s) {
        restore();
        return s;
    }
    image.countWorkspace.reset();
    plane.modified = 1;
    return {};
}

}  // namespace orvel
