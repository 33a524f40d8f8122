#include "app/shell/commands.h"

#include <algorithm>
#include <array>
#include "core/base/msg.h"

namespace orvel {

namespace {

using K = MenuItem::Kind;
MenuItem C(int id, const char* text, const char* keys = "", bool checkable = false) {
    return {K::Command, id, text, keys, checkable};
}
MenuItem Sep() {
    return {K::Separator};
}
MenuItem Sub(const char* text) {
    return {K::SubmenuBegin, 0, text};
}
MenuItem End() {
    return {K::SubmenuEnd};
}

constexpr int kFrameCommands[] = {
    1006,
    1007,
    1014,
    1015,
    1016,
    1019,
    1020,
    1022,
    1023,
    1024,
    1025,
    1026,
    2004,
    2007,
    2011,
    2012,
    2020,
    3002,
    3008,
    7000,
    7001,
    7002,
    7005,
    7006,
    7007,
    7008,
    10010,
    11000,
    11002,
    11003,
    11004,
    12301,
    12303,
    12304,
    msg::HelpSaveSteps,  // Save Steps As
};

const std::vector<int>& ImageList() {
    static const std::vector<int> ids = [] {
        std::vector<int> v = {1004,  2011, 2012,  2007, 3005, 3014, 3011,  3012,  3008,  10005,
                              10004, 3004, 10000, 3006, 3007, 6013, 15005, 15003, 15004, 9009,
                              6028,  6029, 6027,  6020, 6021, 6025, 6026,  2008,  20000};
        for (int id = 15007; id <= 15011; ++id) v.push_back(id);
        for (int id = 6500; id <= 6509; ++id) v.push_back(id);
        v.push_back(msg::HelpRecordSteps);  // Record Steps
        v.push_back(msg::HelpRunSteps);     // Run Steps
        return v;
    }();
    return ids;
}

constexpr int kDataList[] = {7005, 7001, 7002, 7006, 7007, 2002, 2003, 2004, 2005};

constexpr Accelerator kExtra[] = {{2020, "Ins"}};

}  // namespace

CommandTarget TargetOf(int id) {
    if (id >= kFirstWindowListId && id <= kLastWindowListId) return CommandTarget::WindowList;
    if (std::find(std::begin(kFrameCommands), std::end(kFrameCommands), id) !=
        std::end(kFrameCommands))
        return CommandTarget::Frame;
    return CommandTarget::ActiveChild;
}

std::span<const int> ImageDependentCommands() {
    return ImageList();
}
std::span<const int> DataDependentCommands() {
    return kDataList;
}
std::span<const Accelerator> ExtraAccelerators() {
    return kExtra;
}

int CurrentModeHelpContext(int mode) {
    switch (mode) {
        case 1:
            return 58372;
        case 2:
            return 58371;
        case 4:
            return 57350;
        case 5:
            return 54279;
        default:
            return 3;
    }
}

const std::vector<MenuPopup>& MainMenu() {
    static const std::vector<MenuPopup> menu = {
        {"&File",
         {C(1025, "&Open Image...\tCtrl+O", "Ctrl+O"),
          C(1019, "Open &Session..."),
          C(1026, "Open &Data Worksheet..."),
          Sep(),
          C(1004, "Save Image &As...\tCtrl+I", "Ctrl+I"),
          C(7008, "Sa&ve Data As...\tCtrl+D", "Ctrl+D"),
          C(1020, "Save Session As...\tCtrl+S", "Ctrl+S"),
          Sep(),
          C(1006, "&Print...\tCtrl+P", "Ctrl+P"),
          Sep(),
          Sub("P&references"),
          C(1014, "&Measurements..."),
          C(1016, "&System..."),
          C(1015, "&Data Worksheet...\tCtrl+F", "Ctrl+F"),
          Sep(),
          C(1023, "&Tool Bar", "", true),
          C(10010, "T&oolbox\tCtrl+U", "Ctrl+U", true),
          C(1022, "Status &Bar", "", true),
          End(),
          C(1024, "&Frame Grabber Setup..."),
          Sep(),
          C(1007, "E&xit\tAlt+F4", "Ctrl+E;Alt+F4")}},
        {"&Edit",
         {C(msg::UndoLastChangeActive, "&Undo\tAlt+Backspace", "Alt+Backspace"),
          C(msg::RedoChangeUndoneLast, "&Redo\tAlt+Shift+Backspace", "Alt+Shift+Backspace"),
          Sub("&History"),
          C(41110, ""),
          C(41111, ""),
          C(41112, ""),
          C(41113, ""),
          C(41114, ""),
          C(41115, ""),
          C(41116, ""),
          C(41117, ""),
          C(41118, ""),
          C(41119, ""),
          C(41120, ""),
          C(41121, ""),
          C(41122, ""),
          C(41123, ""),
          C(41124, ""),
          C(41125, ""),
          C(41126, ""),
          C(41127, ""),
          C(41128, ""),
          C(41129, ""),
          End(),
          Sep(),
          C(2002, "Cu&t\tCtrl+X", "Ctrl+X;Shift+Del"),
          C(2003, "&Copy\tCtrl+C", "Ctrl+C;Ctrl+Ins"),
          C(2004, "&Paste\tCtrl+V", "Ctrl+V;Shift+Ins"),
          C(2005, "&Delete\tDel", "Del"),
          Sep(),
          C(2008, "&Selection Mode", "", true),
          C(2007, "Crop &Image\tCtrl+K", "Ctrl+K"),
          C(2012, "D&uplicate Image"),
          C(2011, "&Restore Image\tCtrl+R", "Ctrl+R"),
          Sep(),
          C(msg::HelpRecordSteps, "Rec&ord Steps...", "", true),
          C(msg::HelpSaveSteps, "Save Steps &As..."),
          C(msg::HelpRunSteps, "Ru&n Steps...")}},
        {"&Image",
         {C(3008, "Image I&nformation...\tCtrl+N", "Ctrl+N"),
          C(3006, "Zoom &In\tCtrl+Z", "Ctrl+Z"),
          C(3007, "Zoom &Out\tCtrl+Shift+Z", "Ctrl+Shift+Z"),
          Sep(),
          C(3005, "&Set LUTs...\tCtrl+L", "Ctrl+L"),
          C(3014, "Color to &Mono Image\tCtrl+M", "Ctrl+M"),
          C(3011, "Image M&ath...\tCtrl+Shift+M", "Ctrl+Shift+M"),
          C(3012, "Image S&plice...\tCtrl+Shift+S", "Ctrl+Shift+S"),
          Sep(),
          C(3002, "&Capture Control..."),
          Sep(),
          Sub("Cursor &Window Size"),
          C(6500, "&1 x 1\tCtrl+1", "Ctrl+1", true),
          C(6501, "&3 x 3\tCtrl+2", "Ctrl+2", true),
          C(6502, "&5 x 5\tCtrl+3", "Ctrl+3", true),
          C(6503, "&7 x 7\tCtrl+4", "Ctrl+4", true),
          C(6504, "&9 x 9\tCtrl+5", "Ctrl+5", true),
          C(6505, "11 x 11\tCtrl+6", "Ctrl+6", true),
          C(6506, "13 x 13\tCtrl+7", "Ctrl+7", true),
          C(6507, "15 x 15\tCtrl+8", "Ctrl+8", true),
          C(6508, "17 x 17\tCtrl+9", "Ctrl+9", true),
          C(6509, "19 x 19\tCtrl+0", "Ctrl+0", true),
          Sep(),
          C(6600, "S&quare Cursor", "", true),
          C(6601, "&Round Cursor", "", true),
          End()}},
        {"I&P",
         {C(10000, "&Gray Filters...\tCtrl+G", "Ctrl+G"), C(10005, "&Histogram..."),
          C(10004, "Histogram &Stretch...\tCtrl+H", "Ctrl+H"),
          C(3004, "&Clearfield Equalization...\tCtrl+Q", "Ctrl+Q")}},
        {"&Overlays",
         {C(6013, "&Threshold...\tF7", "F7"), C(15005, "Overlay &Control..."),
          C(15003, "&Overlay Math..."), C(15004, "&Binary Filters...\tCtrl+B", "Ctrl+B"),
          C(9009, "&Annotation Mode\tF6", "F6", true), Sep(), Sub("C&lear"),
          C(15007, "Overlay &1 (Red)"), C(15008, "Overlay &2 (Green)"),
          C(15009, "Overlay &3 (Blue)"), C(15010, "Overlay &4 (Yellow)"), Sep(),
          C(15011, "&All Overlays"), End()}},
        {"&Measure",
         {C(6025, "Ma&nual Measurement Mode\tF4", "F4", true),
          C(6026, "F&lood Object Measurement Mode\tF5", "F5", true),
          C(6027, "&Automatic Measurement\tF3", "F3"), Sep(),
          C(6028, "&Manual Measurement Setup...\tF8", "F8"),
          C(6029, "&Flood Object Measurement Setup...\tF9", "F9"), Sep(),
          C(6020, "&Spatial Calibration..."), C(6021, "&Intensitometric Calibration...")}},
        {"&Data",
         {C(7000, "Display Data &Worksheet\tF11", "F11", true),
          C(7001, "Display &Statistics\tF12", "F12", true), C(7006, "Display &Plot", "", true),
          C(7007, "Plot Set&up...\tF10", "F10"), Sep(), C(7002, "&Transforms...\tCtrl+T", "Ctrl+T"),
          C(7005, "&Object Classify...\tCtrl+Shift+O", "Ctrl+Shift+O")}},
        {"&Window",
         {C(11000, "&Tile\tShift+F4", "Shift+F4"), C(11002, "&Cascade\tShift+F5", "Shift+F5"),
          C(11003, "Arrange &Icons"), C(11004, "Close &All"), Sep(),
          C(20000, "&Optimize Window Size")}},
        {"&Help",
         {C(12301, "&Help Index"), C(12303, "Current &Mode\tF1", "F1"),
          C(12304, "&About Orvel...\tF2", "F2")}},
    };
    return menu;
}

}  // namespace orvel
