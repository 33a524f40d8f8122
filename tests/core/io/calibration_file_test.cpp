/*
 * Pins down the calibration side file: the byte layout of its block, an exact round trip, the
 * handling of damaged data, and how saving and loading derive the side file from the image path.
 * Sample supplies one calibration with recognisable values in its fields, and the tests compare
 * against a fresh copy of it. Decoding a bad block leaves the target alone, while loading a bad
 * file resets it to the defaults.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include <unistd.h>
#include "core/base/bytes.h"
#include "core/base/file_util.h"
#include "core/base/msg.h"
#include "core/io/calibration_file.h"
#include "temp_dir.h"

namespace orvel::test {
namespace {

// The points are set before SolveThreePoint because the transform is computed from them. Point 1
// of column 2 lies at pixel x = 100, so 50 units there give a scale of 0.5. The negative pixel
// coordinate checks that signs survive.
Calibration Sample() {
    Calibration c = DefaultCalibration();
    c.calibrated[1][2] = {50, 0};
    c.calibrated[2][2] = {50, 25};
    c.pixel[0][0] = {-7, 12};
    c.calibrated[0][1] = {1.5, -2.5};
    SolveThreePoint(c);
    c.mode = kCalThreePoints;
    c.lengthUnit = "mm";
    c.areaUnit = "sq mm";
    c.intensityOn = 1;
    for (int g = 0; g < 256; ++g) c.intensity[g] = g * 0.01;
    c.intensityUnit = "OD";
    return c;
}

TEST(CalibrationFile, FieldsLieAtTheirOffsets) {
    const Calibration c = Sample();
    const std::vector<uint8_t> b = EncodeCalibrationBlock(c);
    // The fields are packed without alignment gaps: six doubles from 39, nine pixel points of 4
    // bytes from 87, nine calibrated points of 16 from 123, three doubles from 267, two 40-byte
    // unit texts from 291, the intensity switch at 371, 256 doubles from 373 and a last text of 40
    // bytes from 2421, which ends at 2461.
    ASSERT_EQ(b.size(), 2461u);
    EXPECT_EQ(std::memcmp(b.data(), "Orvel Calibration Data\n", 24), 0);  // with its NUL
    EXPECT_EQ(GetLe16(&b[35]), 1);
    EXPECT_EQ(GetLe16(&b[37]), 162);
    EXPECT_EQ(GetLeDouble(&b[39]), c.a11);
    EXPECT_EQ(GetLeDouble(&b[39 + 32]), c.a22);
    EXPECT_EQ(GetLeS16(&b[87]), -7);                              // point 0, column 0, x
    EXPECT_EQ(GetLeS16(&b[87 + 2]), 12);                          // and y
    EXPECT_EQ(GetLeS16(&b[87 + 12 * 1 + 4 * 2]), 100);            // point 1, column 2, x
    EXPECT_EQ(GetLeDouble(&b[123 + 16 * 1]), 1.5);                // point 0, column 1, X
    EXPECT_EQ(GetLeDouble(&b[123 + 48 * 2 + 16 * 2 + 8]), 25.0);  // point 2, column 2, Y
    EXPECT_EQ(GetLeDouble(&b[267]), 0.0);
    EXPECT_DOUBLE_EQ(GetLeDouble(&b[275]), 2.0);  // ex / ey = 0.5 / 0.25
    EXPECT_EQ(GetLeDouble(&b[283]), 1.0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[291])), "mm");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[331])), "sq mm");
    EXPECT_EQ(GetLe16(&b[371]), 1);
    EXPECT_DOUBLE_EQ(GetLeDouble(&b[373 + 8 * 255]), 2.55);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&b[2421])), "OD");
}

TEST(CalibrationFile, RoundTripIsByteIdentical) {
    TempDir dir;
    const std::string path = dir / "cells.cal";
    ASSERT_TRUE(WriteCalibrationFile(path, Sample()).ok());
    std::vector<uint8_t> first;
    ASSERT_TRUE(ReadWholeFile(path, first).ok());
    Calibration back;
    ASSERT_TRUE(ReadCalibrationFile(path, &back).ok());
    EXPECT_EQ(back, Sample());
    ASSERT_TRUE(WriteCalibrationFile(dir / "again.cal", back).ok());
    std::vector<uint8_t> second;
    ASSERT_TRUE(ReadWholeFile(dir / "again.cal", second).ok());
    EXPECT_EQ(first, second);
}

TEST(CalibrationFile, DamagedBlocksGiveDefaults) {
    const std::vector<uint8_t> good = EncodeCalibrationBlock(Sample());
    struct Case {
        const char* name;
        size_t size;
        // Also selects the kind of damage: for 291 and 39 a whole field is overwritten and value
        // is not used.
        size_t offset;  // byte to change, or npos
        int value;
        int id;
    };
    const size_t none = static_cast<size_t>(-1);
    const Case cases[] = {
        {"truncated", 2000, none, 0, msg::CalibrationFileBadVersion},
        {"foreign header", 2461, 0, 'X', msg::CalibrationFileInvalid},
        {"length unit without NUL", 2461, 291, 0, msg::CalibrationFileInvalid},
        {"singular transform while on", 2461, 39, 0, msg::CalibrationFileInvalid},
        {"one byte too long", 2462, none, 0, msg::CalibrationFileBadVersion},
        {"spatial mode 9999", 2461, 37, 9999, msg::CalibrationFileInvalid},
        {"spatial mode 158", 2461, 37, 158, msg::CalibrationFileInvalid},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> b(good);
        // Cuts the block short or appends zero bytes; a wrong length is reported as a bad version,
        // before any content matters.
        b.resize(c.size, 0);
        if (c.offset == 37)
            PutLe16(&b[37], static_cast<uint16_t>(c.value));
        else if (c.offset == 291)
            std::memset(&b[291], 'a', 40);
        else if (c.offset == 39)
            for (int i = 0; i < 48; ++i) b[39 + i] = 0;
        else if (c.offset != none)
            b[c.offset] = static_cast<uint8_t>(c.value);
        Calibration out = Sample();
        EXPECT_EQ(DecodeCalibrationBlock(b, &out).id(), c.id) << c.name;
        EXPECT_EQ(out, Sample()) << c.name;  // untouched by a failed decode

        TempDir dir;
        const std::string path = dir / "bad.CAL";
        ASSERT_TRUE(WriteFileAtomic(path, b).ok());
        Calibration loaded = Sample();
        // Loading takes the image path and swaps the extension for an upper-case .CAL, which is
        // why the file above has that name.
        EXPECT_EQ(LoadCalibrationFile(dir / "bad.tif", &loaded).id(), c.id) << c.name;
        EXPECT_EQ(loaded, DefaultCalibration()) << c.name;
    }
}

TEST(CalibrationFile, SaveWritesOrDeletesTheSideFile) {
    TempDir dir;
    const std::string image = dir / "CELLS.TIF";
    ASSERT_TRUE(SaveCalibrationFile(image, Sample()).ok());
    EXPECT_TRUE(FileExists(dir / "CELLS.CAL"));
    Calibration loaded;
    ASSERT_TRUE(LoadCalibrationFile(image, &loaded).ok());
    EXPECT_EQ(loaded, Sample());
    // The default calibration carries nothing worth storing, so saving it removes the file written
    // before.
    ASSERT_TRUE(SaveCalibrationFile(image, DefaultCalibration()).ok());
    EXPECT_FALSE(FileExists(dir / "CELLS.CAL"));
    // A missing side file is no error and leaves the calibration as it was.
    Calibration kept = Sample();
    EXPECT_TRUE(LoadCalibrationFile(image, &kept).ok());
    EXPECT_EQ(kept, Sample());
}

}  // namespace
}  // namespace orvel::test
