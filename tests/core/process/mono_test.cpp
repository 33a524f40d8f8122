/*
 * Checks the grey conversion from a single colour upwards: the weighting of one Rgb, the byte
 * lookup through a 256-entry table, then whole bitmaps of 8 and 24 bits. The bitmap tests expect
 * the same levels 67, 88 and 99 that the first test fixes, so a change of the weights has to be
 * made in both places. The last test requires that a refused, declined or cancelled conversion
 * leaves the output bitmap null.
 */
#include "core/process/mono.h"

#include <gtest/gtest.h>

#include <vector>
#include "core/base/msg.h"

namespace orvel {
namespace {

TEST(MonoLevel, WeightsMeetTheWorkedExamples) {
    struct Case {
        Rgb c;
        int level;
    };
    const Case cases[] = {{{255, 255, 255}, 255}, {{0, 0, 0}, 0},    {{255, 0, 0}, 67},
                          {{0, 255, 0}, 88},      {{0, 0, 255}, 99}, {{128, 128, 128}, 128}};
    // The pure channels give 67 + 88 + 99 = 254 but white must give 255, so the weighted terms
    // have to be summed before the result becomes a whole number.
    for (const Case& c : cases) EXPECT_EQ(MonoLevel(c.c), c.level);
    // Every grey stays itself (single-precision weights would lose one on some levels).
    for (int k = 0; k < 256; ++k) {
        const auto b = static_cast<uint8_t>(k);
        EXPECT_EQ(MonoLevel({b, b, b}), k);
    }
}

TEST(MapBytesThroughTable, EveryLengthAndValue) {
    std::array<uint8_t, 256> t;
    // 37 is odd, so the table holds each byte value exactly once and a lookup at a wrong index
    // cannot match by chance.
    for (int i = 0; i < 256; ++i)
        t[static_cast<size_t>(i)] = static_cast<uint8_t>((i * 37 + 11) & 255);
    std::vector<uint8_t> s(300);
    for (size_t i = 0; i < s.size(); ++i) s[i] = static_cast<uint8_t>(i * 7 + (i >> 3));
    for (int n : {0, 1, 31, 32, 33, 63, 64, 65, 130, 300}) {
        // The 0xAA filling reveals a write at or beyond n.
        std::vector<uint8_t> d(300, 0xAA);
        MapBytesThroughTable(s.data(), d.data(), n, t);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(d[static_cast<size_t>(i)], t[s[static_cast<size_t>(i)]]) << n;
        for (size_t i = static_cast<size_t>(n); i < d.size(); ++i) ASSERT_EQ(d[i], 0xAA) << n;
    }
}

TEST(ConvertToMono, Colour8MapsThroughItsTable) {
    Dib d = DibCreate(3, 2, 8);
    Palette p = Palette::Gray();
    p[1] = {255, 0, 0};
    p[2] = {0, 0, 255};
    d.setPalette(p);
    d.view8().at(0, 0) = 1;
    d.view8().at(1, 0) = 2;
    d.view8().at(2, 1) = 200;
    Dib out;
    NullProgress np;
    ASSERT_TRUE(ConvertToMono(d, out, np).ok());
    EXPECT_TRUE(DibIsGray8(out));
    EXPECT_EQ(DibGetPixel(out, 0, 0), 67);
    EXPECT_EQ(DibGetPixel(out, 1, 0), 99);
    EXPECT_EQ(DibGetPixel(out, 2, 1), 200);
    EXPECT_EQ(DibGetPixel(out, 0, 1), 0);
}

TEST(ConvertToMono, TwentyFourBitConvertsEachPixel) {
    Dib d = DibCreate(2, 1, 24);
    d.view24().at(0, 0) = {255, 0, 0};  // B G R: blue
    d.view24().at(1, 0) = {0, 255, 0};  // green
    Dib out;
    NullProgress np;
    ASSERT_TRUE(ConvertToMono(d, out, np).ok());
    EXPECT_EQ(DibGetPixel(out, 0, 0), 99);
    EXPECT_EQ(DibGetPixel(out, 1, 0), 88);
}

TEST(ConvertToMono, RefusalsQuestionAndCancel) {
    NullProgress np;
    Dib out;
    EXPECT_EQ(ConvertToMono(DibCreate(2, 2, 8), out, np).id(),
              msg::Requires8Or24Bit);  // already grey
    EXPECT_EQ(ConvertToMono(DibCreate(2, 2, 1), out, np).id(), msg::Requires8Or24Bit);
    EXPECT_TRUE(out.null());

    ImageRecord r = CreateImageRecord("c");
    r.SetImage(DibCreate(4, 4, 24));
    r.modified = 1;
    ScriptedPrompter no({kAnswerNo});
    EXPECT_TRUE(ConvertToMono(r, {}, no, np, out).cancelled());
    EXPECT_EQ(no.ids(), std::vector<int>{msg::IrreversibleUnsaved});
    EXPECT_TRUE(out.null());
    ScriptedPrompter quiet;
    // r.modified is still 1 here, so it is the option that suppresses the question.
    EXPECT_TRUE(ConvertToMono(r, {.confirmModifications = false}, quiet, np, out).ok());
    EXPECT_TRUE(quiet.ids().empty());
    EXPECT_FALSE(out.null());

    Dib kept;
    CancelAfter cancel(1);
    EXPECT_TRUE(ConvertToMono(r.image, kept, cancel).cancelled());
    EXPECT_TRUE(kept.null());
}

}  // namespace
}  // namespace orvel
