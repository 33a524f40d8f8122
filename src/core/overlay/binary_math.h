#pragma once
// Boolean operations between overlay planes: AND, OR, XOR of two sources, NOT of one, a copy,
// and clearing. The destination may be one of the sources.

#include "core/base/msg.h"
#include "core/base/progress.h"
#include "core/base/status.h"
#include "core/image/dib.h"
#include "core/image/image_record.h"

namespace orvel {

enum class PlaneOp : int { And = 0, Or = 1, Xor = 2, Not = 3, Copy = 4 };

/// `dest` = op(a, b) pixel by pixel (b unused for Not and Copy). All three are 1-bit planes of
/// one size (msg::InternalError wrapping msg::OverlaysInternalFailure otherwise); `dest` may be `a`
/// or `b`. Works a word at a time; bits past the width are left clear. Progress every 10 rows; on
/// Cancel `dest` is partly written.
Status CombinePlanes(PlaneOp op, const Dib& a, const Dib* b, Dib& dest, Progress& progress);

/// The dialog's choices: overlay indexes 0 … 3, the function (And, Or, Xor or Not) and what to
/// do with it.
enum class OverlayMathOperation : int { Function = 0, Copy = 1, Clear = 2 };
struct OverlayMathRequest {
    int source1 = 0;
    int source2 = 1;
    int destination = 2;
    PlaneOp function = PlaneOp::And;
    OverlayMathOperation operation = OverlayMathOperation::Function;
};

/// Runs one Apply on the record's planes. Clear frees the destination plane and sets its
/// modified (the image's overlays now differ from the saved ones), asking nothing. Copy and
/// the functions need their sources (msg::Warning wrapping msg::SourceOverlayMissing for source 1,
/// msg::Source2OverlayMissing for source 2; nothing changes), create an absent destination, and set
/// its modified. A Cancel restores the destination entry exactly, flags included (an absent one
/// becomes absent again).
Status RunOverlayMath(ImageRecord& record, const OverlayMathRequest& request, Progress& progress);

}  // namespace orvel
