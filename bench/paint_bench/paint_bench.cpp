// Painting speed of an image window: a 4096 x 4096 8-bit image in a 1024 x 768 client area,
// the whole client area repainted per frame, at zooms 1/16, 1, 4 and 16, without and with a
// shown overlay. Runs on the offscreen platform; prints one line per case:
//   paint zoom=Z overlays=N fps=F ms_per_frame=M

#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>
#include <memory>

#include "app/shell/image_canvas.h"
#include "core/image/image_record.h"

using namespace orvel;

namespace {

constexpr int kSide = 4096;

ImageRecord MakeRecord(bool overlay) {
    ImageRecord r = CreateImageRecord("bench", 1.0);
    Dib d = DibCreate(kSide, kSide, 8);
    for (int y = 0; y < kSide; ++y) {
        uint8_t* row = d.row(y);
        for (int x = 0; x < kSide; ++x) row[x] = static_cast<uint8_t>((x ^ y) + (x >> 4));
    }
    r.SetImage(std::move(d));
    if (overlay) {
        OverlayPlane& p = r.planes[0];
        p.bitmap = DibCreate(kSide, kSide, 1);
        p.bitmap.setColor(1, ToRgb(p.rgbColor));
        for (int y = 0; y < kSide; y += 3) MaskSetPixel(p.bitmap, y, y, 1);
        p.displayed = 1;
    }
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    for (const bool overlay : {false, true}) {
        ImageRecord record = MakeRecord(overlay);
        for (const double zoom : {0.0625, 1.0, 4.0, 16.0}) {
            ImageCanvas canvas(&record);
            canvas.resize(1024, 768);
            canvas.show();
            canvas.SetZoom(zoom, {kSide / 2, kSide / 2});
            QApplication::processEvents();
            for (int i = 0; i < 3; ++i) canvas.viewport()->repaint();  // builds the caches
            QElapsedTimer t;
            t.start();
            int frames = 0;
            while (t.elapsed() < 1000 || frames < 10) {
                canvas.viewport()->repaint();
                ++frames;
            }
            const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6 / frames;
            std::printf("paint zoom=%g overlays=%d fps=%.1f ms_per_frame=%.3f\n", zoom,
                        overlay ? 1 : 0, 1000.0 / ms, ms);
            // A new LUT each frame: the colour table changes (and the composed view is
            // rebuilt where one is used), the pixels stay.
            t.restart();
            int lutFrames = 0;
            while (t.elapsed() < 1000 || lutFrames < 5) {
                for (int i = 0; i < 256; ++i)
                    record.palette[i] =
                        Rgb{static_cast<uint8_t>(i), static_cast<uint8_t>(lutFrames),
                            static_cast<uint8_t>(255 - i)};
                canvas.LutChanged();
                canvas.viewport()->repaint();
                ++lutFrames;
            }
            const double lutMs = static_cast<double>(t.nsecsElapsed()) / 1e6 / lutFrames;
            std::printf("lut-change zoom=%g overlays=%d fps=%.1f ms_per_frame=%.3f\n", zoom,
                        overlay ? 1 : 0, 1000.0 / lutMs, lutMs);
            std::fflush(stdout);
        }
    }
    return 0;
}
