/*
 * Encodes small synthetic images to JPEG in memory and decodes them again, so no file on disk is
 * involved. The round trip covers 8-bit grey and 24-bit colour, baseline and progressive, and
 * compares pixels within a tolerance because JPEG is lossy. The refusal and cancel tests alter or
 * limit an encoded file and check the other half of the decoder's contract: a failed or cancelled
 * decode leaves the output image null. Damaged pixel data is the exception, since it still gives
 * an image, with a note.
 */
#include "core/io/jpeg_codec.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/base/msg.h"
#include "core/base/progress.h"

namespace orvel::test {
namespace {

// Smooth content, so that a lossy round trip stays within a few levels.
Dib Smooth(int w, int h, int bits) {
    Dib d = DibCreate(w, h, bits);
    const int n = bits / 8;
    // At 40 × 24 and 24 bits the largest value is 20 + 2·39 + 3·23 + 40·2 = 247, so nothing wraps.
    // Larger sizes wrap at 256 and lose the smoothness, which matters only where pixels are
    // compared.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < n; ++c)
                d.row(y)[n * x + c] = static_cast<uint8_t>(20 + 2 * x + 3 * y + 40 * c);
    return d;
}

int LargestDifference(const Dib& a, const Dib& b) {
    int worst = 0;
    // Only the bytes that hold pixels are compared, not the row padding. Both images must have the
    // same size and depth.
    const size_t used = size_t(a.width()) * a.bitCount() / 8;
    for (int y = 0; y < a.height(); ++y)
        for (size_t i = 0; i < used; ++i)
            worst = std::max(worst, std::abs(a.row(y)[i] - b.row(y)[i]));
    return worst;
}

TEST(JpegCodec, ReadsGreyAndColourBaselineAndProgressive) {
    const std::pair<int, bool> kinds[] = {{8, false}, {8, true}, {24, false}, {24, true}};
    for (const auto& [bits, progressive] : kinds) {
        SCOPED_TRACE(std::to_string(bits) + (progressive ? " progressive" : " baseline"));
        const Dib written = Smooth(40, 24, bits);
        std::vector<uint8_t> file;
        ASSERT_TRUE(EncodeJpeg(written, file, 95, progressive).ok());
        ASSERT_TRUE(LooksLikeJpeg(file));
        Dib d;
        JpegFacts facts;
        ASSERT_TRUE(DecodeJpeg(file, d, &facts).ok());
        EXPECT_EQ(d.bitCount(), bits);
        EXPECT_EQ(facts.components, bits / 8);
        EXPECT_EQ(facts.progressive, progressive);
        EXPECT_TRUE(facts.notes.empty());
        if (bits == 8) {
            EXPECT_TRUE(DibIsGray8(d));
        }
        ASSERT_EQ(d.width(), 40);
        ASSERT_EQ(d.height(), 24);
        // Orientation and channel order: a flipped or R/B-swapped image differs by far more.
        EXPECT_LE(LargestDifference(d, written), 6);
    }
}

TEST(JpegCodec, RefusesBadFilesWithoutAnImage) {
    std::vector<uint8_t> good;
    ASSERT_TRUE(EncodeJpeg(Smooth(64, 64, 8), good).ok());
    // In the start of frame, two marker bytes, two length bytes and one precision byte come before
    // the big-endian height, hence i + 5 and i + 6. The search starts after the two-byte
    // start-of-image marker.
    auto withHeight = [&](uint16_t h) {
        auto f = good;
        for (size_t i = 2; i + 8 < f.size(); ++i)
            if (f[i] == 0xFF && f[i + 1] == 0xC0) {  // baseline start of frame
                f[i + 5] = static_cast<uint8_t>(h >> 8);
                f[i + 6] = static_cast<uint8_t>(h);
                return f;
            }
        ADD_FAILURE() << "no start-of-frame marker";
        return f;
    };
    const std::pair<const char*, std::vector<uint8_t>> bad[] = {
        {"marker only", {0xFF, 0xD8, 0xFF}},
        {"headers cut", {good.begin(), good.begin() + 100}},
        {"zero height", withHeight(0)},
        {"taller than the side limit", withHeight(40000)},
    };
    for (const auto& [name, file] : bad) {
        SCOPED_TRACE(name);
        // The output starts with an image in it, so the null check proves that a failed decode
        // clears it.
        Dib d = DibCreate(2, 2, 8);
        const Status s = DecodeJpeg(file, d);
        EXPECT_EQ(s.id(), msg::ImageError);
        EXPECT_FALSE(s.arg().text().empty());
        EXPECT_TRUE(d.null());
    }
    Dib d;
    // 64 × 64 grey pixels need 4096 bytes, well over this limit of 1000.
    EXPECT_FALSE(DecodeJpeg(good, d, nullptr, {.maxImageBytes = 1000}).ok());
    EXPECT_TRUE(d.null());

    // Damaged entropy data is filled in by the decoder; the reader says so.
    auto cut = good;
    cut.resize(good.size() * 2 / 3);
    JpegFacts facts;
    ASSERT_TRUE(DecodeJpeg(cut, d, &facts).ok());
    ASSERT_EQ(facts.notes.size(), 1u);
    EXPECT_NE(facts.notes[0].find("damaged"), std::string::npos);
}

TEST(JpegCodec, CancelLeavesNoImage) {
    std::vector<uint8_t> file;
    ASSERT_TRUE(EncodeJpeg(Smooth(8, 2000, 8), file).ok());
    CancelAfter cancel(1);
    Dib d;
    EXPECT_TRUE(DecodeJpeg(file, d, nullptr, {.progress = &cancel}).cancelled());
    EXPECT_TRUE(d.null());
}

}  // namespace
}  // namespace orvel::test
