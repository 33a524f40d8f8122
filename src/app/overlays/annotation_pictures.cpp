#include "app/overlays/annotation_pictures.h"

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include "core/overlay/drawing.h"

namespace orvel {

namespace {

QColor OverlayColour(int n) {
    switch (n) {
        case 1:
            return QColor(255, 0, 0);
        case 2:
            return QColor(0, 255, 0);
        case 3:
            return QColor(0, 0, 255);
        default:
            return QColor(255, 255, 0);
    }
}

}  // namespace

QIcon AnnotationIcon(const QString& nameIn) {
    const QString name = nameIn.toLower();
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(30, 30, 30);
    p.setPen(QPen(ink, 2));
    if (name.startsWith("overlay")) {
        const int n = name.mid(7).toInt();
        p.setBrush(n ? OverlayColour(n) : QColor(160, 160, 160));
        p.drawRect(5, 5, 22, 22);
        if (n) {
            QFont f = p.font();
            f.setPixelSize(16);
            f.setBold(true);
            p.setFont(f);
            p.setPen(n == 3 ? Qt::white : Qt::black);
            p.drawText(QRect(5, 5, 22, 22), Qt::AlignCenter, QString::number(n));
        }
    } else if (name.startsWith("pensize")) {
        const int k = std::clamp(name.mid(7).toInt(), 0, 2);
        const double d = k == 0 ? 3 : k == 1 ? 9 : 15;
        p.setBrush(ink);
        p.drawEllipse(QPointF(16, 16), d / 2, d / 2);
    } else if (name == "freehand") {
        QPainterPath path(QPointF(4, 22));
        path.cubicTo(10, 4, 16, 30, 28, 8);
        p.drawPath(path);
    } else if (name == "erase") {
        p.setBrush(QColor(240, 170, 180));
        p.drawPolygon(QPolygonF({{6, 20}, {18, 8}, {27, 17}, {15, 29}}));
    } else if (name == "text") {
        QFont f = p.font();
        f.setPixelSize(24);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, "T");
    } else if (name == "arrow") {
        p.drawLine(5, 27, 26, 6);
        p.drawLine(26, 6, 16, 8);
        p.drawLine(26, 6, 24, 16);
    } else if (name == "hvline") {
        p.drawLine(4, 10, 28, 10);
        p.drawLine(16, 14, 16, 28);
    } else if (name == "grid") {
        for (int k = 6; k <= 26; k += 10) {
            p.drawLine(k, 4, k, 28);
            p.drawLine(4, k, 28, k);
        }
    } else if (name == "rectangl") {
        p.drawRect(5, 8, 22, 16);
    } else if (name == "ellipse") {
        p.drawEllipse(4, 8, 24, 16);
    } else if (name == "fill" || name == "erasfill") {
        p.setBrush(name == "fill" ? QColor(40, 90, 200) : QColor(255, 255, 255));
        p.drawRect(6, 6, 20, 20);
        if (name == "erasfill") {
            p.setPen(QPen(QColor(210, 40, 40), 2));
            p.drawLine(8, 24, 24, 8);
        }
    }
    p.end();
    return QIcon(pm);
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
        QPainter p(&img);
        p.setFont(font);
        p.setPen(Qt::white);
        p.setRenderHint(QPainter::TextAntialiasing, false);
        p.drawText(0, fm.ascent(), text);
    }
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
