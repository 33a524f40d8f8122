#include "core/io/image_file.h"

#include <gtest/gtest.h>

#include <cstring>

#include <filesystem>
#include <string>

#include <unistd.h>
#include "bmp_fixtures.h"
#include "core/base/bytes.h"
#include "core/base/file_util.h"
#include "core/base/msg.h"
#include "core/base/parallel.h"
#include "core/io/jpeg_codec.h"
#include "temp_dir.h"

namespace orvel::test {
namespace {

Dib Grey(int w, int h) {
    Dib d = DibCreate(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) DibSetPixel(d, x, y, static_cast<uint32_t>(x / 4 + y) & 255);
    return d;
}

std::vector<uint8_t> Bytes(const std::string& path) {
    std::vector<uint8_t> b;
    EXPECT_TRUE(ReadWholeFile(path, b).ok());
    return b;
}

size_t FilesIn(const std::filesystem::path& dir) {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir)) ++n;
    return n;
}

TEST(ImageFile, SaveChoosesTheFormatByExtensionAndOpenByContent) {
    TempDir dir;
    const Dib d = Grey(40, 6);
    struct Case {
        const char* name;
        const char* format;  // the request's format, for names without an image extension
        const char* magic;
        const char* compression;
    };
    const Case cases[] = {
        {"a.bmp", "", "BM", "none"}, {"b.DIB", "", "BM", "none"}, {"c.rle", "", "BM", "RLE8"},
        {"d.tif", "", "II", "LZW"},  {"e.TIFF", "", "II", "LZW"}, {"f.img", "BMP", "BM", "none"},
        {"g", "TIF", "II", "LZW"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageFileRequest save{.path = dir / c.name, .dib = d, .format = c.format};
        ASSERT_TRUE(ImageFileSave(save).ok());
        EXPECT_EQ(save.compression, c.compression);
        const auto bytes = Bytes(save.path);
        ASSERT_GE(bytes.size(), 2u);
        EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 2), c.magic);
        ImageFileRequest open{.path = save.path};
        ASSERT_TRUE(ImageFileOpen(open).ok());
        EXPECT_EQ(open.dib, d);
        EXPECT_EQ(open.compression, c.compression);
        EXPECT_EQ(open.windows, 1);
    }
    // The content decides, not the name: BMP bytes under a .tif name.
    std::filesystem::copy_file(dir / "a.bmp", dir / "really_bmp.tif");
    ImageFileRequest open{.path = dir / "really_bmp.tif"};
    ASSERT_TRUE(ImageFileOpen(open).ok());
    EXPECT_EQ(open.format, "BMP");
    // RLE is for 8 bits only: other depths are written uncompressed, and the note says so.
    ImageFileRequest rgb{.path = dir / "rgb.rle", .dib = DibCreate(3, 3, 24)};
    ASSERT_TRUE(ImageFileSave(rgb).ok());
    EXPECT_EQ(rgb.compression, "none");
    EXPECT_EQ(rgb.notes.size(), 1u);
}

TEST(ImageFile, FailuresNameTheFileAndLeaveNothingBehind) {
    TempDir dir;
    ImageFileRequest missing{.path = dir / "nothing.bmp"};
    Status s = ImageFileOpen(missing);
    EXPECT_EQ(s.id(), msg::ImageError);
    EXPECT_NE(s.arg().text().find("nothing.bmp"), std::string::npos);

    ASSERT_TRUE(
        WriteFileAtomic(dir / "junk.bmp", std::vector<uint8_t>{'h', 'e', 'l', 'l', 'o'}).ok());
    ImageFileRequest junk{.path = dir / "junk.bmp"};
    s = ImageFileOpen(junk);
    EXPECT_EQ(s.id(), msg::ImageError);
    EXPECT_EQ(s.arg().text(), "junk.bmp: the file is not a BMP, TIFF, PNG or JPEG image");
    EXPECT_TRUE(junk.dib.null());

    ImageFileRequest noFormat{.path = dir / "x.gif", .dib = Grey(2, 2), .format = ""};
    EXPECT_EQ(ImageFileSave(noFormat).id(), msg::ImageError);
    EXPECT_FALSE(FileExists(dir / "x.gif"));

    // A cancelled save keeps the old file as it was and leaves no temporary file.
    ImageFileRequest first{.path = dir / "keep.tif", .dib = Grey(8, 8)};
    ASSERT_TRUE(ImageFileSave(first).ok());
    const auto before = Bytes(first.path);
    const size_t files = FilesIn(dir.path);
    CancelAfter cancel(1);
    ImageFileRequest again{
        .path = first.path, .dib = Grey(2000, 1000), .limits = {.progress = &cancel}};
    EXPECT_TRUE(ImageFileSave(again).cancelled());
    EXPECT_EQ(Bytes(first.path), before);
    EXPECT_EQ(FilesIn(dir.path), files);
}

// Files larger than the first read are read straight into the image; the checks must be the
// same as for small ones.
TEST(ImageFile, LargeFilesGetTheSameChecks) {
    TempDir dir;
    const Dib big = Grey(700, 200);  // 140 000 bytes of rows
    ImageFileRequest save{.path = dir / "big.bmp", .dib = big};
    ASSERT_TRUE(ImageFileSave(save).ok());
    const std::vector<uint8_t> good = Bytes(save.path);
    ImageFileRequest open{.path = save.path};
    ASSERT_TRUE(ImageFileOpen(open).ok());
    EXPECT_EQ(open.dib, big);

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* says;
    };
    std::vector<uint8_t> cut(good.begin(), good.end() - 100);
    std::vector<uint8_t> fewColours = good;
    PutLe32(fewColours.data() + 14 + 32, 100);  // 100 colours, but values reach 199
    std::vector<uint8_t> topDown = good;
    PutLe32(topDown.data() + 14 + 8, static_cast<uint32_t>(-200));
    const Case cases[] = {
        {"cut.bmp", cut, "truncated"},
        {"few.bmp", fewColours, "colour index"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(WriteFileAtomic(dir / c.name, c.bytes).ok());
        ImageFileRequest r{.path = dir / c.name};
        const Status s = ImageFileOpen(r);
        EXPECT_EQ(s.id(), msg::ImageError);
        EXPECT_NE(s.arg().text().find(c.says), std::string::npos) << s.arg().text();
        EXPECT_NE(s.arg().text().find(c.name), std::string::npos) << s.arg().text();
        EXPECT_TRUE(r.dib.null());
    }
    // A top-down file is read straight in too, row by row, and lands the same way up.
    ASSERT_TRUE(WriteFileAtomic(dir / "down.bmp", topDown).ok());
    ImageFileRequest down{.path = dir / "down.bmp"};
    ASSERT_TRUE(ImageFileOpen(down).ok());
    ASSERT_EQ(down.dib.height(), 200);
    for (int y = 0; y < 200; ++y)
        ASSERT_EQ(std::memcmp(down.dib.row(y), big.row(199 - y), big.stride()), 0) << y;
    Dib whole;
    ASSERT_TRUE(DecodeBmp(topDown, whole).ok());
    EXPECT_EQ(down.dib, whole);
}

// Large files of the depths that are converted (and top-down ones) are read from the file row
// by row: the image, the notes and the reports are the whole-file decoder's.
TEST(ImageFile, LargeFilesOfEveryDepthReadStraightAsTheDecoderReadsThem) {
    TempDir dir;
    auto noise = [](size_t n) {
        std::vector<uint8_t> v(n);
        uint32_t x = 7;
        for (uint8_t& b : v) b = static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 23);
        return v;
    };
    struct Case {
        const char* name;
        BmpFields fields;
    };
    const Case cases[] = {
        {"4-bit", {.width = 501, .height = 300, .bits = 4, .table = GreyTable(16)}},
        {"4-bit, 9 colours for 16 values",
         {.width = 501, .height = 300, .bits = 4, .clrUsed = 9, .table = GreyTable(9)}},
        {"16-bit", {.width = 301, .height = 200, .bits = 16}},
        {"16-bit 5-6-5",
         {.width = 300,
          .height = 200,
          .bits = 16,
          .compression = 3,
          .masks = {0xF800, 0x07E0, 0x001F}}},
        {"32-bit top-down", {.width = 200, .height = -100, .bits = 32}},
        {"24-bit top-down", {.width = 201, .height = -120, .bits = 24}},
    };
    for (Case c : cases) {
        SCOPED_TRACE(c.name);
        const int h = c.fields.height < 0 ? -c.fields.height : c.fields.height;
        c.fields.pixels = noise(DibStride(c.fields.width, c.fields.bits) * static_cast<size_t>(h));
        const std::vector<uint8_t> bytes = BuildBmp(c.fields);
        ASSERT_GT(bytes.size(), size_t{64} << 10);  // large enough for the direct read
        const std::string path = dir / "f.bmp";
        ASSERT_TRUE(WriteFileAtomic(path, bytes).ok());
        ImageFileRequest direct{.path = path};
        const Status fromFile = ImageFileOpen(direct);
        ImageFileRequest whole{.path = path};
        const Status fromMemory = DecodeImageFile(bytes, whole);
        ASSERT_EQ(fromFile.id(), fromMemory.id()) << fromFile.arg().text();
        EXPECT_EQ(fromFile.arg().text(), fromMemory.arg().text());
        EXPECT_EQ(direct.dib, whole.dib);
        EXPECT_EQ(direct.notes, whole.notes);
        EXPECT_EQ(direct.fileBits, whole.fileBits);
    }
}

// Large RLE files are decoded from the file a window of codes at a time: whole or cut off
// anywhere (inside a literal, at a window's edge), the image and the report are the
// whole-file decoder's.
TEST(ImageFile, LargeRleFilesReadInWindowsAsTheDecoderReadsThem) {
    TempDir dir;
    Dib d = DibCreate(2000, 1500, 8);
    uint32_t x = 11;
    for (int y = 0; y < d.height(); ++y)
        for (int i = 0; i < d.width(); ++i)  // runs and literals
            d.row(y)[i] = (i / 9 + y) % 3 == 0
                              ? 7
                              : static_cast<uint8_t>((x = x * 1103515245u + 12345u) >> 23);
    const std::vector<uint8_t> file = EncodeBmp(d, true);
    ASSERT_GT(file.size(), size_t{2} << 20);  // several windows
    for (const size_t keep :
         {file.size(), file.size() * 3 / 5, (size_t{1} << 20) + 1, (size_t{1} << 20) + 1078 + 3}) {
        SCOPED_TRACE(keep);
        const std::vector<uint8_t> bytes(file.begin(), file.begin() + static_cast<ptrdiff_t>(keep));
        const std::string path = dir / "f.rle";
        ASSERT_TRUE(WriteFileAtomic(path, bytes).ok());
        ImageFileRequest direct{.path = path};
        const Status fromFile = ImageFileOpen(direct);
        ImageFileRequest whole{.path = path};
        const Status fromMemory = DecodeImageFile(bytes, whole);
        ASSERT_EQ(fromFile.id(), fromMemory.id()) << fromFile.arg().text();
        EXPECT_EQ(fromFile.arg().text(), fromMemory.arg().text());
        EXPECT_EQ(direct.dib, whole.dib);
        EXPECT_EQ(direct.compression, whole.compression);
        if (keep == file.size()) {
            EXPECT_TRUE(fromFile.ok());
            EXPECT_EQ(direct.dib, d);
        } else {
            EXPECT_FALSE(fromFile.ok());
        }
    }
}

// An RLE8 file is encoded a chunk of rows at a time on every thread and written as it goes:
// the same bytes as the encoder in memory, whatever the number of threads.
TEST(ImageFile, RleFilesAreWrittenAChunkAtATimeAsTheEncoderGivesThem) {
    TempDir dir;
    Dib d = DibCreate(3001, 3100, 8);  // more than one chunk of rows
    for (int y = 0; y < d.height(); ++y)
        for (int x = 0; x < d.width(); ++x)
            d.row(y)[x] = static_cast<uint8_t>((x / 5 + y) % 4 == 0 ? 9 : (x * 7 + y * 13) % 251);
    const std::vector<uint8_t> expected = EncodeBmp(d, true);
    const uint32_t offBits = GetLe32(expected.data() + 10);
    EXPECT_EQ(GetLe32(expected.data() + 2), expected.size());  // the sizes the headers give
    EXPECT_EQ(GetLe32(expected.data() + 14 + 20), expected.size() - offBits);
    for (const int threads : {1, 8}) {
        SCOPED_TRACE(threads);
        SetThreadCount(threads);
        ImageFileRequest save{.path = dir / "f.rle"};
        ASSERT_TRUE(ImageFileSave(save, d).ok());
        EXPECT_EQ(save.compression, "RLE8");
        EXPECT_TRUE(Bytes(save.path) == expected);
        ImageFileRequest open{.path = save.path};
        ASSERT_TRUE(ImageFileOpen(open).ok());
        EXPECT_EQ(open.dib, d);
    }
    SetThreadCount(0);
    EXPECT_EQ(FilesIn(dir.path), 1u);  // no temporary left
}

TEST(ImageFile, BundledSamplesOpen) {
    struct Case {
        const char* name;
        int width, height, bits;
        bool grey;
    };
    const Case cases[] = {{"cells", 512, 512, 8, true},
                          {"palette", 256, 256, 8, false},
                          {"colour", 256, 256, 24, false}};
    for (const Case& c : cases) {
        Dib twins[2];
        int i = 0;
        for (const char* ext : {".bmp", ".tif"}) {
            SCOPED_TRACE(std::string(c.name) + ext);
            ImageFileRequest r{.path = std::string(ORVEL_SOURCE_DIR) + "/samples/" + c.name + ext};
            ASSERT_TRUE(ImageFileOpen(r).ok());
            EXPECT_EQ(r.dib.width(), c.width);
            EXPECT_EQ(r.dib.height(), c.height);
            EXPECT_EQ(r.dib.bitCount(), c.bits);
            EXPECT_EQ(DibIsGray(r.dib), c.grey);
            twins[i++] = r.dib;
        }
        EXPECT_EQ(twins[0], twins[1]) << c.name << ": the BMP and TIFF samples differ";
    }
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

// PNG and JPEG go through the same open and save as the program's own formats: chosen by
// content on reading and by extension on writing.
TEST(ImageFile, PngAndJpegByContentAndExtension) {
    TempDir dir;
    const Dib d = Grey(30, 7);
    ImageFileRequest save{.path = dir / "a.PNG", .dib = d};
    ASSERT_TRUE(ImageFileSave(save).ok());
    // The content decides, not the name.
    std::filesystem::rename(dir / "a.PNG", dir / "a.tif");
    ImageFileRequest open{.path = dir / "a.tif"};
    ASSERT_TRUE(ImageFileOpen(open).ok());
    EXPECT_EQ(open.format, "PNG");
    EXPECT_EQ(open.fileBits, 8);
    EXPECT_TRUE(open.dib == d);

    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(d, jpeg).ok());
    ASSERT_TRUE(WriteFileAtomic(dir / "b.jpg", jpeg).ok());
    ImageFileRequest photo{.path = dir / "b.jpg"};
    ASSERT_TRUE(ImageFileOpen(photo).ok());
    EXPECT_EQ(photo.format, "JPG");
    EXPECT_EQ(photo.dib.width(), 30);

    // Saving as JPEG would change the values measured on; it is refused and writes nothing.
    ImageFileRequest lossy{.path = dir / "c.jpeg", .dib = d};
    const Status s = ImageFileSave(lossy);
    EXPECT_EQ(s.id(), msg::ImageError);
    EXPECT_NE(s.arg().text().find("c.jpeg"), std::string::npos);
    EXPECT_FALSE(FileExists(dir / "c.jpeg"));

    // A damaged PNG is reported with the file's name.
    auto cut = Bytes(dir / "a.tif");
    cut.resize(cut.size() / 2);
    ASSERT_TRUE(WriteFileAtomic(dir / "cut.png", cut).ok());
    ImageFileRequest damaged{.path = dir / "cut.png"};
    const Status bad = ImageFileOpen(damaged);
    EXPECT_EQ(bad.id(), msg::ImageError);
    EXPECT_EQ(bad.arg().text().rfind("cut.png: ", 0), 0u) << bad.arg().text();
    EXPECT_TRUE(damaged.dib.null());
}

}  // namespace
}  // namespace orvel::test
