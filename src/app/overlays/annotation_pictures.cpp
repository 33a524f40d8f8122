/*
 * Draws annotation mode's small pictures with Qt's painter. Icons come from the shared tool icon
 * lookup, while the cursor and the text are painted on the spot. Text is first drawn into an 8-bit
 * grey image and then packed into bits; the functions share no state.
 */
#include "app/overlays/annotation_pictures.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include "app/shell/tool_panes.h"
#include "core/overlay/drawing.h"

namespace orvel {

QIcon AnnotationIcon(const QString& name) {
    return ToolIcon("annotation/" + name.toLower());
}

QCursor AnnotationCursor(int penIndex) {
    const int width = kPenWidths[std::clamp(penIndex, 0, 2)];
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    // White under black, so the cursor shows on any image.
    for (const auto& [colour, w] :
         {std::pair{QColor(Qt::white), 3}, std::pair{QColor(Qt::black), 1}}) {
        p.setPen(QPen(colour, w));
        p.drawLine(16, 2, 16, 11);
        p.drawLine(16, 21, 16, 30);
        p.drawLine(2, 16, 11, 16);
        p.drawLine(21, 16, 30, 16);
    }
    if (width > 1) {
        p.setPen(QPen(Qt::black, 1));
        // Qt's one-pixel outline reaches one pixel past the rectangle, so it encloses the pen: a
        // width of 3 gives a rectangle at 14 of size 4 and a ring over 14 … 18 around pixels 15 …
        // 17.
        p.drawEllipse(QRect(16 - width / 2 - 1, 16 - width / 2 - 1, width + 1, width + 1));
    } else {
        p.fillRect(16, 16, 1, 1, Qt::black);
    }
    p.end();
    return QCursor(pm, 16, 16);
}

TextMask RenderTextMask(const QString& text) {
    TextMask m;
    if (text.isEmpty()) return m;
    QFont font("DejaVu Sans Mono");
    font.setStyleHint(QFont::TypeWriter);
    font.setPixelSize(13);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics fm(font);
    m.width = std::max(1, fm.horizontalAdvance(text));
    m.height = std::max(1, fm.height());
    QImage img(m.width, m.height, QImage::Format_Grayscale8);
    img.fill(0);
    {
        // The block ends the painter before the pixels are read.
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::white);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.drawText(0, fm.ascent(), text);
    }
    // Rows are padded to whole bytes only: 13 pixels take 2 bytes, and pixel 10 lands in byte 1
    // under mask 0x20.
    m.stride = (m.width + 7) / 8;
    m.bits.assign(static_cast<size_t>(m.stride) * static_cast<size_t>(m.height), 0);
    for (int y = 0; y < m.height; ++y) {
        const uchar* row = img.constScanLine(y);
        for (int x = 0; x < m.width; ++x)
            if (row[x] >= 128)
                m.bits[static_cast<size_t>(y * m.stride + x / 8)] |=
                    static_cast<uint8_t>(0x80u >> (x & 7));
    }
    return m;
}

}  // namespace orvel
