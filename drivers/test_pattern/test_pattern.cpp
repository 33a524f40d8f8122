// A frame-grabber driver without hardware: a moving grey or colour pattern. Its behaviour
// (capability, board name, the FGWinLive answer, failures) is chosen by options in the text
// setting FrameGrabberBuffer, read at FGInit, so that every branch of the host can be reached:
//
//   capability=N   what FGGet(4) reports (default 2)
//   name=TEXT      the board name (default "Test pattern"; '_' stands for a space)
//   winlive=N      what FGWinLive returns (default 25204: the host shows live video)
//   size=WxH       the frame size (default 320x240)
//   interval=US    microseconds between frames (default 40000)
//   init=N         what FGInit returns (default 0)
//   setup=N        what FGSetup returns (default 0)
//   grabfail=N     the first N grabs fail (-1: every grab fails)
//   failafter=N    every grab after the first N fails
//   badheader=1    frames declare more rows than they hold
//   hang=MS        each grab takes MS milliseconds
//   hangafter=N    only grabs after the first N take that long
//   getfail=1      FGGet fails
//
// Faults that the host meets before any setting can be read (a missing entry point, an old
// version) are separate builds of this file: FG_TEST_OLD_VERSION, FG_TEST_NO_FGGET.

#define FG_DRIVER_BUILD
#include "frame_grabber.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Options {
    int capability = 2;
    std::string name = "Test pattern";
    int winlive = FG_SHOW_LIVE_YOURSELF;
    int width = 320, height = 240;
    int interval = 40000;
    int init = 0;
    int setup = 0;
    int grabfail = 0;
    bool badheader = false;
    int failafter = -1;
    int hang = 0;
    int hangafter = 0;
    bool getfail = false;
};

struct State {
    std::mutex mutex;  // the log is read from the host's thread while grabs run on another
    Options options;
    bool colour = true;
    bool grabbed = false;
    unsigned frameNumber = 0;
    int grabs = 0;
    std::vector<uint8_t> frame;
    std::string log;
};

State& S() {
    static State s;
    return s;
}

void Log(const char* call) {
    std::lock_guard lock(S().mutex);
    if (!S().log.empty()) S().log += ' ';
    S().log += call;
}

int ToInt(const std::string& s, int fallback) {
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    return (end && *end == 0 && !s.empty()) ? static_cast<int>(v) : fallback;
}

Options ParseOptions(const std::string& text) {
    Options o;
    std::string spaced = text;
    for (char& c : spaced)
        if (c == ';' || c == ',') c = ' ';
    std::istringstream in(spaced);
    std::string token;
    while (in >> token) {
        const size_t eq = token.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = token.substr(0, eq), value = token.substr(eq + 1);
        if (key == "capability")
            o.capability = ToInt(value, o.capability);
        else if (key == "name") {
            o.name = value;
            for (char& c : o.name)
                if (c == '_') c = ' ';
        } else if (key == "winlive")
            o.winlive = ToInt(value, o.winlive);
        else if (key == "size") {
            int w = 0, h = 0;
            if (std::sscanf(value.c_str(), "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 4096 &&
                h <= 4096) {
                o.width = w;
                o.height = h;
            }
        } else if (key == "interval")
            o.interval = ToInt(value, o.interval);
        else if (key == "init")
            o.init = ToInt(value, o.init);
        else if (key == "setup")
            o.setup = ToInt(value, o.setup);
        else if (key == "grabfail")
            o.grabfail = ToInt(value, o.grabfail);
        else if (key == "badheader")
            o.badheader = ToInt(value, 0) != 0;
        else if (key == "failafter")
            o.failafter = ToInt(value, o.failafter);
        else if (key == "hang")
            o.hang = ToInt(value, o.hang);
        else if (key == "hangafter")
            o.hangafter = ToInt(value, o.hangafter);
        else if (key == "getfail")
            o.getfail = ToInt(value, 0) != 0;
    }
    return o;
}

void Put32(uint8_t* p, uint32_t v) {
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(uint8_t* p, uint16_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Diagonal grey bands drifting right, with a bright square bouncing across; in colour the
// bands are tinted by column thirds so a colour frame is never grey.
void MakeFrame(State& s) {
    const int w = s.options.width, h = s.options.height;
    const int bits = s.colour ? 24 : 8;
    const size_t stride = ((static_cast<size_t>(w) * bits + 31) / 32) * 4;
    const size_t colors = bits == 8 ? 256 : 0;
    const size_t offset = 40 + 4 * colors;
    s.frame.assign(offset + stride * static_cast<size_t>(h), 0);
    uint8_t* p = s.frame.data();
    Put32(p, 40);
    Put32(p + 4, static_cast<uint32_t>(w));
    Put32(p + 8, static_cast<uint32_t>(s.options.badheader ? h * 2 : h));
    Put16(p + 12, 1);
    Put16(p + 14, static_cast<uint16_t>(bits));
    Put32(p + 20, static_cast<uint32_t>(stride * static_cast<size_t>(h)));
    for (size_t i = 0; i < colors; ++i) {
        uint8_t* e = p + 40 + 4 * i;
        e[0] = e[1] = e[2] = static_cast<uint8_t>(i);
    }
    const unsigned t = s.frameNumber;
    const int side = std::max(8, std::min(w, h) / 5);
    const int span = std::max(1, w - side);
    const int pos = static_cast<int>((t * 4) % static_cast<unsigned>(2 * span));
    const int sx = pos < span ? pos : 2 * span - pos;
    const int sy = (h - side) / 2;
    for (int y = 0; y < h; ++y) {
        uint8_t* row = p + offset + stride * static_cast<size_t>(y);
        for (int x = 0; x < w; ++x) {
            uint8_t v = static_cast<uint8_t>((x + y + static_cast<int>(t * 3)) * 2);
            if (x >= sx && x < sx + side && y >= sy && y < sy + side) v = 255;
            if (bits == 8) {
                row[x] = v;
            } else {
                const int third = x * 3 / w;
                row[3 * x + 0] = third == 2 ? v : static_cast<uint8_t>(v / 2);  // B
                row[3 * x + 1] = third == 1 ? v : static_cast<uint8_t>(v / 2);  // G
                row[3 * x + 2] = third == 0 ? v : static_cast<uint8_t>(v / 2);  // R
            }
        }
    }
}

}  // namespace

extern "C" {

FG_EXPORT uint32_t IdentifyDLLVersion(char* text, int, int) {
#ifdef FG_TEST_OLD_VERSION
    const uint32_t major = 0, minor = 1;
#else
    const uint32_t major = 0, minor = 2;
#endif
    if (text) std::snprintf(text, 256, "Orvel test-pattern driver %u.%u", major, minor);
    return (major << 16) | minor;
}

FG_EXPORT int FGInit(int, const FGHost* host) {
    // Each session's log starts here, so a test sees only the calls of its own session.
    {
        std::lock_guard lock(S().mutex);
        S().log.clear();
    }
    Log("FGInit");
    State& s = S();
    char buffer[FG_TEXT_SETTING_CHARS + 1] = "";
    if (host && host->getText)
        host->getText(host->context, FG_SETTING_BUFFER, buffer, sizeof buffer);
    s.options = ParseOptions(buffer);
    s.colour = true;
    s.grabbed = false;
    s.grabs = 0;
    s.frameNumber = 0;
    return s.options.init;
}

FG_EXPORT int FGShutDown(int, int) {
    Log("FGShutDown");
    S().frame.clear();
    S().frame.shrink_to_fit();
    return 0;
}

FG_EXPORT int FGGetBoardName(char* name) {
    Log("FGGetBoardName");
    if (!name) return 1;
    std::snprintf(name, FG_BOARD_NAME_CHARS, "%s", S().options.name.c_str());
    return 0;
}

FG_EXPORT int FGColorMode(int, int) {
    Log("FGColorMode");
    if (S().options.capability == 0) return 1;
    S().colour = true;
    return 0;
}

FG_EXPORT int FGMonoMode(int, int) {
    Log("FGMonoMode");
    if (S().options.capability == 1) return 1;
    S().colour = false;
    return 0;
}

FG_EXPORT int FGGrabFrame(int, int) {
    Log("FGGrabFrame");
    State& s = S();
    ++s.grabs;
    if (s.options.hang > 0 && s.grabs > s.options.hangafter)
        std::this_thread::sleep_for(std::chrono::milliseconds(s.options.hang));
    if (s.options.grabfail < 0 || s.grabs <= s.options.grabfail ||
        (s.options.failafter >= 0 && s.grabs > s.options.failafter)) {
        s.grabbed = false;
        return 1;
    }
    ++s.frameNumber;
    MakeFrame(s);
    s.grabbed = true;
    return 0;
}

FG_EXPORT int FGFrameToDib(FGFrame* frame) {
    Log("FGFrameToDib");
    if (!frame || !S().grabbed) return 1;
    frame->data = S().frame.data();
    frame->size = S().frame.size();
    return 0;
}

FG_EXPORT int FGLive(int, int) {
    Log("FGLive");
    return 0;
}

FG_EXPORT int FGWinLive(int, uintptr_t) {
    Log("FGWinLive");
    return S().options.winlive;
}

FG_EXPORT int FGPut(int, int32_t) {
    Log("FGPut");
    return 1;
}

#ifndef FG_TEST_NO_FGGET
FG_EXPORT int FGGet(int item, int32_t* value) {
    Log("FGGet");
    const Options& o = S().options;
    if (!value || o.getfail) return 1;
    if (item == FG_ITEM_CAPABILITY) {
        *value = o.capability;
        return 0;
    }
    if (item == FG_ITEM_FRAME_INTERVAL) {
        *value = o.interval;
        return 0;
    }
    return 1;
}
#endif

// Setup has nothing to ask; it marks the port setting so that a host can see that setup ran
// and could write through its table.
FG_EXPORT int FGSetup(int, const FGHost* host) {
    Log("FGSetup");
    char buffer[FG_TEXT_SETTING_CHARS + 1] = "";
    if (host && host->getText)
        host->getText(host->context, FG_SETTING_BUFFER, buffer, sizeof buffer);
    const Options o = ParseOptions(buffer);
    if (o.setup == 0 && host && host->setText)
        host->setText(host->context, FG_SETTING_PORT, "pattern");
    return o.setup;
}

// Not part of the contract: the calls made so far, for tests to check their order.
FG_EXPORT const char* FGTestPatternLog(void) {
    static std::string copy;
    std::lock_guard lock(S().mutex);
    copy = S().log;
    return copy.c_str();
}

FG_EXPORT void FGTestPatternClearLog(void) {
    std::lock_guard lock(S().mutex);
    S().log.clear();
}

}  // extern "C"
