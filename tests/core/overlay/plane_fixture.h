#pragma once
// Planes drawn as text for the overlay tests: one string per row, the FIRST string is the TOP
// row (as the plane looks on screen), '#' = set, anything else clear. Row y of the plane is
// therefore rows[height − 1 − y].

#include <string>
#include <vector>

#include "core/image/dib.h"
#include "core/image/image_record.h"

namespace orvel::test {

inline Dib PlaneFromText(const std::vector<std::string>& rows) {
    const int h = static_cast<int>(rows.size());
    const int w = static_cast<int>(rows.front().size());
    Dib d = DibCreate(w, h, 1);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            d.plane().set(x, y,
                          rows[static_cast<size_t>(h - 1 - y)][static_cast<size_t>(x)] == '#');
    return d;
}

inline std::vector<std::string> PlaneToText(const Dib& d) {
    std::vector<std::string> rows;
    for (int y = d.height() - 1; y >= 0; --y) {
        std::string r;
        for (int x = 0; x < d.width(); ++x) r += d.plane().get(x, y) ? '#' : '.';
        rows.push_back(r);
    }
    return rows;
}

/// A record with an 8-bit grey image of the given size (pixel value = x + 10·y, wrapped).
inline ImageRecord GreyRecord(int w, int h) {
    Dib d = DibCreate(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.view8().at(x, y) = static_cast<uint8_t>((x + 10 * y) & 255);
    ImageRecord r = CreateImageRecord("test");
    r.SetImage(d);
    return r;
}

/// Installs a drawn plane as overlay `index` (displayed, unmodified, in its default colour).
inline void InstallPlane(ImageRecord& r, int index, const std::vector<std::string>& rows) {
    OverlayPlane& p = r.planes[static_cast<size_t>(index)];
    p.bitmap = PlaneFromText(rows);
    p.bitmap.setColor(1, ToRgb(p.rgbColor));
    p.displayed = 1;
    p.modified = 0;
}

}  // namespace orvel::test
