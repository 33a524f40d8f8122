/*
 * Checks the rules between the capture host and its frame grabber drivers. Board names are looked
 * up in a fixed table, which drives both the selection logic and the reset of a stored name that
 * matches no entry. Frames from a driver are copied into a Dib only if header and byte count
 * agree. Drivers reach the settings through a C function table that refuses bad indexes, pointers
 * and lengths, and a driver library is loaded only by bare name from a named folder.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/base/bytes.h"
#include "core/base/msg.h"
#include "core/base/prompter.h"
#include "core/base/settings.h"
#include "core/capture/board_table.h"
#include "core/capture/capture_driver.h"
#include "core/capture/capture_session.h"

namespace orvel {
namespace {

// The order of the table is part of the contract, because the selection works with plain indexes:
// 0 means no board, and the two .so drivers sit at 4 and 5. Inserting an entry shifts the numbers
// used here and in the selection cases.
TEST(BoardTable, ListsTheBoardsThenOurDrivers) {
    ASSERT_EQ(BoardTable().size(), 6u);
    EXPECT_EQ(BoardText(0), "No frame grabber installed");
    EXPECT_EQ(BoardLibrary(0), "<None>");
    EXPECT_EQ(BoardText(3), "Data Translation DT-2855");
    EXPECT_EQ(BoardLibrary(1), "VIDCAPA.DLL");
    EXPECT_EQ(BoardText(4), "Test pattern");
    EXPECT_EQ(BoardLibrary(4), "libfg_testpattern.so");
    EXPECT_EQ(BoardLibrary(5), "libfg_v4l2.so");
    EXPECT_EQ(BoardIndexOfLibrary("libfg_v4l2.so"), 5);
    // Stored names are compared exactly: a path or another case is not a board.
    EXPECT_EQ(BoardIndexOfLibrary("/tmp/libfg_v4l2.so"), -1);
    EXPECT_EQ(BoardIndexOfLibrary("vidcapa.dll"), -1);
    // One past the last entry gives an empty text instead of reading outside the table.
    EXPECT_EQ(BoardText(6), "");
}

// Setup is enabled for any selection but entry 0. OK runs it first only when the selection also
// differs from the starting index and no setup was accepted: starting at 4 and choosing 5 needs
// one, staying at 4 does not.
TEST(BoardSelection, StartingIndexSetupEnablingAndOkRunningSetup) {
    struct Case {
        const char* setting;
        int select;          // −1: keep the starting selection
        bool setupAccepted;  // a setup of the selection was accepted before OK
        int start, selected;
        bool setupEnabled, okRunsSetup;
        const char* stored;
    };
    const Case cases[] = {
        {"<None>", -1, false, 0, 0, false, false, "<None>"},
        {"libfg_testpattern.so", -1, false, 4, 4, true, false, "libfg_testpattern.so"},
        // Another board chosen without Setup: OK sets it up first.
        {"libfg_testpattern.so", 5, false, 4, 5, true, true, "libfg_v4l2.so"},
        {"libfg_testpattern.so", 5, true, 4, 5, true, false, "libfg_v4l2.so"},
        // Going back to "none" never needs a setup.
        {"libfg_testpattern.so", 0, false, 4, 0, false, false, "<None>"},
        // No name matches: the first entry, and no starting index.
        {"SOMETHING.DLL", -1, false, -1, 0, false, false, "<None>"},
        {"SOMETHING.DLL", 4, false, -1, 4, true, true, "libfg_testpattern.so"},
    };
    for (const auto& c : cases) {
        BoardSelection s(c.setting);
        // -2 stands for no setup yet, which keeps it apart from -1, the starting index of a name
        // that matched nothing.
        EXPECT_EQ(s.setupIndex(), -2);
        EXPECT_TRUE(s.cancelEnabled());
        if (c.select >= 0) s.Select(c.select);
        if (c.setupAccepted) s.SetupAccepted();
        EXPECT_EQ(s.startIndex(), c.start) << c.setting << " " << c.select;
        EXPECT_EQ(s.selected(), c.selected) << c.setting << " " << c.select;
        EXPECT_EQ(s.setupEnabled(), c.setupEnabled) << c.setting << " " << c.select;
        EXPECT_EQ(s.okRunsSetupFirst(), c.okRunsSetup) << c.setting << " " << c.select;
        // An accepted setup cannot be taken back, so Cancel is disabled from then on.
        EXPECT_EQ(s.cancelEnabled(), !c.setupAccepted);
        EXPECT_EQ(s.storedValue(), c.stored);
    }
}

TEST(ResetUnknownFrameGrabber, ResetsOnlyNamesOutsideTheTable) {
    ScriptedPrompter prompter;
    Settings settings;
    settings.SetFrameGrabber("../../tmp/evil.so");
    EXPECT_TRUE(ResetUnknownFrameGrabber(settings, prompter));
    EXPECT_EQ(settings.FrameGrabber(), "<None>");
    // ASSERT rather than EXPECT, because the next line reads log()[0] and needs the entry to
    // exist.
    ASSERT_EQ(prompter.ids(), std::vector<int>{msg::DriverNotKnown});
    EXPECT_NE(prompter.log()[0].text.find("../../tmp/evil.so"), std::string::npos);
    for (const char* kept : {"<None>", "VIDCAPB.DLL", "libfg_testpattern.so"}) {
        settings.SetFrameGrabber(kept);
        EXPECT_FALSE(ResetUnknownFrameGrabber(settings, prompter));
        EXPECT_EQ(settings.FrameGrabber(), kept);
    }
    // Still the single prompt from the unknown name: the three kept names were accepted silently.
    EXPECT_EQ(prompter.ids().size(), 1u);
}

// A packed 8- or 24-bit frame of w × h as a driver would hand it over.
std::vector<uint8_t> Frame(int w, int h, int bits) {
    // An 8-bit frame carries a full table of 256 four-byte entries, a 24-bit frame none. Frame(5,
    // 3, 8) is therefore 40 + 1024 + 3 * 8 = 1088 bytes, and Frame(5, 3, 24) is 40 + 3 * 16 = 88.
    const size_t colors = bits == 8 ? 256 : 0;
    std::vector<uint8_t> f(40 + 4 * colors + DibStride(w, bits) * static_cast<size_t>(h), 0);
    PutLe32(f.data(), 40);
    PutLe32(f.data() + 4, static_cast<uint32_t>(w));
    PutLe32(f.data() + 8, static_cast<uint32_t>(h));
    PutLe16(f.data() + 12, 1);
    PutLe16(f.data() + 14, static_cast<uint16_t>(bits));
    for (size_t i = 0; i < colors; ++i) f[40 + 4 * i] = f[41 + 4 * i] = f[42 + 4 * i] = uint8_t(i);
    // The marker sits in the very last byte, which is row padding at width 5. Finding it in the
    // copy proves that whole rows arrive, up to the end of the stride.
    f.back() = 0x5A;
    return f;
}

TEST(CopyDriverFrame, TakesOnlyFramesWhoseHeaderMatchesTheBytes) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    };
    // Takes the frame by value, so patching one header field leaves no trace in the other cases.
    // Any width but 4 writes 16 bits, as the bit count at offset 14 needs.
    auto with = [](std::vector<uint8_t> f, size_t at, uint32_t v, int width = 4) {
        if (width == 4)
            PutLe32(f.data() + at, v);
        else
            PutLe16(f.data() + at, static_cast<uint16_t>(v));
        return f;
    };
    auto cut = [](std::vector<uint8_t> f, size_t n) {
        f.resize(f.size() - n);
        return f;
    };
    auto grown = [](std::vector<uint8_t> f) {
        f.push_back(0);
        return f;
    };
    // The offsets are those of a BITMAPINFOHEADER: 4 width, 8 height, 14 bit count, 16
    // compression, 32 colours used. Declaring 16 colours makes the expected size 40 + 64 + 24 =
    // 128 bytes against the 1088 given, so the pixels would be read from the wrong place.
    const Case cases[] = {
        {"grey", Frame(5, 3, 8), true},
        {"colour", Frame(5, 3, 24), true},
        {"more rows declared than given", with(Frame(5, 3, 8), 8, 6), false},
        {"wider than given", with(Frame(5, 3, 24), 4, 9), false},
        {"one byte short", cut(Frame(5, 3, 8), 1), false},
        {"trailing bytes", grown(Frame(5, 3, 8)), false},
        {"header too short", cut(Frame(5, 3, 8), Frame(5, 3, 8).size() - 20), false},
        {"header size not 40", with(Frame(5, 3, 8), 0, 12), false},
        {"one bit", with(Frame(5, 3, 8), 14, 1, 2), false},
        {"compressed", with(Frame(5, 3, 8), 16, 1), false},
        {"zero width", with(Frame(5, 3, 8), 4, 0), false},
        {"table larger than 256", with(Frame(5, 3, 8), 32, 300), false},
        {"short table declared, bytes of a full one", with(Frame(5, 3, 8), 32, 16), false},
    };
    for (const auto& c : cases) {
        Dib dib;
        const Status st = CopyDriverFrame(c.bytes.data(), c.bytes.size(), &dib);
        EXPECT_EQ(st.ok(), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(dib.width(), 5) << c.name;
            EXPECT_EQ(dib.height(), 3) << c.name;
            // The copy is the host's own: changing the driver's bytes leaves it alone.
            EXPECT_EQ(dib.row(2)[DibStride(5, dib.bitCount()) - 1], 0x5A) << c.name;
        } else {
            // A refused frame must also leave the output Dib null, so a caller cannot pick up a
            // half-filled image.
            EXPECT_EQ(st.id(), msg::FrameHeaderMismatch) << c.name;
            EXPECT_TRUE(dib.null()) << c.name;
        }
    }
    Dib dib;
    EXPECT_FALSE(CopyDriverFrame(nullptr, 100, &dib).ok());
}

// Calls go through the table with its context pointer, as a driver makes them. Zero means success,
// and a refused call must leave the setting as it was.
TEST(DriverHost, ChecksEveryIndexAndLength) {
    Settings settings;
    DriverHost host(settings);
    const FGHost* t = host.table();
    EXPECT_EQ(t->size, sizeof(FGHost));
    int16_t v = 0;
    EXPECT_EQ(t->getNumeric(t->context, 55, &v), 0);
    EXPECT_EQ(v, 1);
    EXPECT_EQ(t->setNumeric(t->context, 55, 2), 0);
    EXPECT_EQ(settings.NumFGScreens(), 2);
    EXPECT_NE(t->setNumeric(t->context, 55, 7), 0);  // outside its range
    EXPECT_EQ(settings.NumFGScreens(), 2);
    EXPECT_NE(t->getNumeric(t->context, kNumericSettingCount, &v), 0);
    EXPECT_NE(t->getNumeric(t->context, -1, &v), 0);
    EXPECT_NE(t->getNumeric(t->context, 0, nullptr), 0);

    // Eight bytes hold seven characters and the terminator, so the long signal type below comes
    // back as "a long " with its trailing space.
    char buffer[8];
    EXPECT_EQ(t->getText(t->context, 7, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "NTSC");
    settings.SetFrameGrabberSignalType("a long signal type");
    EXPECT_EQ(t->getText(t->context, 9, buffer, sizeof buffer), 0);
    EXPECT_STREQ(buffer, "a long ");  // cut to the buffer, always terminated
    EXPECT_NE(t->getText(t->context, 11, buffer, sizeof buffer), 0);
    EXPECT_NE(t->getText(t->context, 5, buffer, 0), 0);

    // Text that is too long is cut to 256 characters and still reported as success, unlike a bad
    // index or a null pointer.
    std::string big(400, 'x');
    EXPECT_EQ(t->setText(t->context, 6, big.c_str()), 0);
    EXPECT_EQ(settings.FrameGrabberPort().size(), 256u);
    EXPECT_NE(t->setText(t->context, 11, "x"), 0);
    EXPECT_NE(t->setText(t->context, 6, nullptr), 0);
}

TEST(CaptureDriver, LoadsOnlyBareNamesFromTheDriverFolder) {
    CaptureDriver d;
    for (const char* name :
         {"", "/usr/lib/x86_64-linux-gnu/libc.so.6", "../libc.so.6", "..", "libfg_none_such.so"}) {
        const Status st = d.Load("/usr/lib/x86_64-linux-gnu", name);
        EXPECT_EQ(st.id(), msg::CantLoadDriver) << name;
        EXPECT_FALSE(d.loaded()) << name;
    }
    // Without a folder there is no path to build, and the dynamic loader would search for a bare
    // libc.so.6 by itself, so an empty folder has to be refused.
    EXPECT_EQ(d.Load("", "libc.so.6").id(), msg::CantLoadDriver);
}

}  // namespace
}  // namespace orvel
