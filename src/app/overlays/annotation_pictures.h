#pragma once
// The pictures of annotation mode: the pane's button icons, the pen cursors and the text
// rendered to a one-bit mask for the plane.

#include <QCursor>
#include <QIcon>
#include <QString>
#include <cstdint>
#include <vector>

namespace orvel {

/// The 32 × 32 icon of a pane button by its name ("freehand", "Overlay1" … "Overlay4",
/// "PenSize0" … "PenSize2", …), from the resources under icons/annotation/; names are matched
/// without regard to case, and an unknown name gives a blank icon.
QIcon AnnotationIcon(const QString& name);

/// The image-window cursor of pen index 0 … 2: a cross with the pen's disc, hot spot at the
/// centre.
QCursor AnnotationCursor(int penIndex);

/// Text as a top-down one-bit mask (leftmost pixel in each byte's top bit).
struct TextMask {
    int width = 0, height = 0;
    int stride = 0;
    std::vector<uint8_t> bits;
};

/// Renders `text` in the annotation font: a fixed-pitch face, unhinted and without
/// antialiasing, so the same text always sets the same pixels.
TextMask RenderTextMask(const QString& text);

}  // namespace orvel
