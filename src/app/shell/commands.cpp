/*
 * Holds the menu bar as one constant table and answers questions about commands from it. Each
 * entry carries flags for who handles the command and what it needs to be enabled; CommandsWhere()
 * filters the table by those flags, and TargetOf() and the two lists of dependent commands are
 * built on it. Each filtered list is made on first use and kept, so routing and greying follow
 * from the table and need no second list of ids. Accelerators that have no menu item sit in a
 * small pair of arrays that the same filter reads.
 */
#include "app/shell/commands.h"

#include <algorithm>

namespace orvel {

namespace {

// How a command is routed and when it is greyed: the one table that decides both is the menu
// below (with the accelerators that have no item of their own).
enum Flags : int {
    // This is zero, so it cannot be tested with "&": a command belongs to the child when kFrame is
    // absent. Writing it in the menu only makes the routing readable, as kChild | kNeedsImage
    // equals kNeedsImage.
    kChild = 0,       ///< handled by the active MDI child
    kFrame = 1,       ///< handled by the frame itself
    kNeedsImage = 2,  ///< greyed while no image window exists
    kNeedsData = 4,   ///< greyed while no data worksheet exists
    // Copied by C() into MenuItem::checkable; it plays no part in routing or greying.
    kCheckable = 8,
};

using K = MenuItem::Kind;
// The flags are kept whole for CommandsWhere(), and the check mark is derived from them: kChild |
// kNeedsImage | kCheckable is 0 + 2 + 8 = 10, so the item is checkable. The key text shown in the
// menu is part of "text", while "keys" holds the real accelerators; the two are written separately
// and must be kept in step by hand.
MenuItem C(int id, int flags, const char* text, const char* keys = "") {
    return {K::Command, id, text, keys, (flags & kCheckable) != 0, flags};
}
// The remaining fields take their defaults, so id and flags are 0 and only the kind tells this
// entry from a command.
MenuItem Sep() {
    return {K::Separator};
}
// Popups are flat lists: the entries after this one belong to the submenu until the matching
// End(), so the two must be added or removed as a pair.
MenuItem Sub(const char* text) {
    return {K::SubmenuBegin, 0, text};
}
MenuItem End() {
    return {K::SubmenuEnd};
}

// An entry here is routed like a menu command but appears in no popup.
constexpr Accelerator kExtra[] = {{cmd::InsertToggle, "Ins"}};
// Parallel to kExtra: entry i holds the flags of accelerator i. CommandsWhere() indexes both
// arrays by the size of kExtra, so a new accelerator needs its flags added here too, or the loop
// reads past the end.
constexpr int kExtraFlags[] = {kFrame};

// Collects the ids whose flags satisfy "pick", first in menu order and then from the extra
// accelerators. The kind is tested first because separators and submenu marks also have flags of 0
// and would otherwise add ids of 0 for a pick that accepts it.
template <typename Pick>
std::vector<int> CommandsWhere(Pick pick) {
    std::vector<int> ids;
    for (const MenuPopup& popup : MainMenu())
        for (const MenuItem& item : popup.items)
            if (item.kind == K::Command && pick(item.flags)) ids.push_back(item.id);
    for (size_t i = 0; i < std::size(kExtra); ++i)
        if (pick(kExtraFlags[i])) ids.push_back(kExtra[i].id);
    return ids;
}

}  // namespace

// Checks the window-list range first, with both ends included, so 501 and 999 are WindowList.
// Anything that is neither there nor marked kFrame goes to the active child, even an id the table
// does not know: cmd::Save (1003) has no menu item and yields ActiveChild, while InsertToggle is
// found through kExtra and yields Frame.
CommandTarget TargetOf(int id) {
    if (id >= kFirstWindowListId && id <= kLastWindowListId) return CommandTarget::WindowList;
    // Built on the first call that gets past the range test and then reused. That is enough
    // because the table never changes at run time.
    static const std::vector<int> frame = CommandsWhere([](int f) { return (f & kFrame) != 0; });
    return std::find(frame.begin(), frame.end(), id) != frame.end() ? CommandTarget::Frame
                                                                    : CommandTarget::ActiveChild;
}

// The span points into a static vector, so callers may keep it for as long as the program runs.
// Routing and greying are independent: CropImage is in this list and is still handled by the
// frame.
std::span<const int> ImageDependentCommands() {
    static const std::vector<int> ids = CommandsWhere([](int f) { return (f & kNeedsImage) != 0; });
    return ids;
}
// Works like the image list with the other flag. Paste, with kFrame | kNeedsData = 1 + 4 = 5, is
// in this list and in the frame's list as well, whereas Cut, Copy and Delete are here but go to
// the child.
std::span<const int> DataDependentCommands() {
    static const std::vector<int> ids = CommandsWhere([](int f) { return (f & kNeedsData) != 0; });
    return ids;
}
// Hands out ids and keys only; the matching flags stay in this file and show up through TargetOf()
// and the two lists above.
std::span<const Accelerator> ExtraAccelerators() {
    return kExtra;
}

// A mode without a case of its own, such as 0 or 3, gets the default context.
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

// The table is built once, on the first call, and the returned reference stays valid until the
// program ends. CommandsWhere() calls this function, so the initializer must not use TargetOf() or
// the dependent lists: that would enter the same static initialization again. The order of the
// popups matters, since Window is expected second to last and Help last.
const std::vector<MenuPopup>& MainMenu() {
    // To move a command between frame and child, or to change when it is greyed, edit its flags
    // here and nothing else. The 20 History entries have empty texts and consecutive ids, from
    // HistoryFirst + 0 = 41110 to HistoryFirst + 19 = 41129, which is HistoryLast; change the
    // entries and that constant together. Some items have more accelerators than their text shows:
    // Exit displays Alt+F4 but also answers to Ctrl+E. SquareCursor and RoundCursor lack
    // kNeedsImage, so they are not in the image list although the size entries beside them are.
    static const std::vector<MenuPopup> menu = {
        {"&File",
         {C(cmd::OpenImage, kFrame, "&Open Image...\tCtrl+O", "Ctrl+O"),
          C(cmd::OpenSession, kFrame, "Open &Session..."),
          C(cmd::OpenDataWorksheet, kFrame, "Open &Data Worksheet..."),
          Sep(),
          C(cmd::SaveImageAs, kChild | kNeedsImage, "Save Image &As...\tCtrl+I", "Ctrl+I"),
          C(cmd::SaveDataAs, kFrame, "Sa&ve Data As...\tCtrl+D", "Ctrl+D"),
          C(cmd::SaveSessionAs, kFrame, "Save Session As...\tCtrl+S", "Ctrl+S"),
          Sep(),
          C(cmd::Print, kFrame, "&Print...\tCtrl+P", "Ctrl+P"),
          Sep(),
          Sub("P&references"),
          C(cmd::PrefMeasurements, kFrame, "&Measurements..."),
          C(cmd::PrefSystem, kFrame, "&System..."),
          C(cmd::PrefDataWorksheet, kFrame, "&Data Worksheet...\tCtrl+F", "Ctrl+F"),
          Sep(),
          C(cmd::ToolBar, kFrame | kCheckable, "&Tool Bar"),
          C(cmd::Toolbox, kFrame | kCheckable, "T&oolbox\tCtrl+U", "Ctrl+U"),
          C(cmd::StatusBar, kFrame | kCheckable, "Status &Bar"),
          End(),
          C(cmd::FrameGrabberSetup, kFrame, "&Frame Grabber Setup..."),
          Sep(),
          C(cmd::Exit, kFrame, "E&xit\tAlt+F4", "Ctrl+E;Alt+F4")}},
        {"&Edit",
         {C(cmd::Undo, kChild, "&Undo\tAlt+Backspace", "Alt+Backspace"),
          C(cmd::Redo, kChild, "R&edo\tAlt+Shift+Backspace", "Alt+Shift+Backspace"),
          Sub("&History"),
          C(cmd::HistoryFirst + 0, kChild, ""),
          C(cmd::HistoryFirst + 1, kChild, ""),
          C(cmd::HistoryFirst + 2, kChild, ""),
          C(cmd::HistoryFirst + 3, kChild, ""),
          C(cmd::HistoryFirst + 4, kChild, ""),
          C(cmd::HistoryFirst + 5, kChild, ""),
          C(cmd::HistoryFirst + 6, kChild, ""),
          C(cmd::HistoryFirst + 7, kChild, ""),
          C(cmd::HistoryFirst + 8, kChild, ""),
          C(cmd::HistoryFirst + 9, kChild, ""),
          C(cmd::HistoryFirst + 10, kChild, ""),
          C(cmd::HistoryFirst + 11, kChild, ""),
          C(cmd::HistoryFirst + 12, kChild, ""),
          C(cmd::HistoryFirst + 13, kChild, ""),
          C(cmd::HistoryFirst + 14, kChild, ""),
          C(cmd::HistoryFirst + 15, kChild, ""),
          C(cmd::HistoryFirst + 16, kChild, ""),
          C(cmd::HistoryFirst + 17, kChild, ""),
          C(cmd::HistoryFirst + 18, kChild, ""),
          C(cmd::HistoryFirst + 19, kChild, ""),
          End(),
          Sep(),
          C(cmd::Cut, kChild | kNeedsData, "Cu&t\tCtrl+X", "Ctrl+X;Shift+Del"),
          C(cmd::Copy, kChild | kNeedsData, "&Copy\tCtrl+C", "Ctrl+C;Ctrl+Ins"),
          C(cmd::Paste, kFrame | kNeedsData, "&Paste\tCtrl+V", "Ctrl+V;Shift+Ins"),
          C(cmd::Delete, kChild | kNeedsData, "&Delete\tDel", "Del"),
          Sep(),
          C(cmd::SelectionMode, kChild | kNeedsImage | kCheckable, "&Selection Mode"),
          C(cmd::CropImage, kFrame | kNeedsImage, "Crop &Image\tCtrl+K", "Ctrl+K"),
          C(cmd::DuplicateImage, kFrame | kNeedsImage, "Dup&licate Image"),
          C(cmd::RestoreImage, kFrame | kNeedsImage, "&Restore Image\tCtrl+R", "Ctrl+R"),
          Sep(),
          C(cmd::RecordSteps, kChild | kNeedsImage | kCheckable, "Rec&ord Steps..."),
          C(cmd::SaveStepsAs, kFrame, "Save Steps &As..."),
          C(cmd::RunSteps, kChild | kNeedsImage, "Ru&n Steps...")}},
        {"&Image",
         {C(cmd::ImageInformation, kFrame | kNeedsImage, "Image I&nformation...\tCtrl+N", "Ctrl+N"),
          C(cmd::ZoomIn, kChild | kNeedsImage, "Zoom &In\tCtrl+Z", "Ctrl+Z"),
          C(cmd::ZoomOut, kChild | kNeedsImage, "Zoom &Out\tCtrl+Shift+Z", "Ctrl+Shift+Z"),
          Sep(),
          C(cmd::SetLuts, kChild | kNeedsImage, "&Set LUTs...\tCtrl+L", "Ctrl+L"),
          C(cmd::ColorToMono, kChild | kNeedsImage, "Color to &Mono Image\tCtrl+M", "Ctrl+M"),
          C(cmd::ImageMath, kChild | kNeedsImage, "Image M&ath...\tCtrl+Shift+M", "Ctrl+Shift+M"),
          C(cmd::ImageSplice, kChild | kNeedsImage, "Image S&plice...\tCtrl+Shift+S",
            "Ctrl+Shift+S"),
          Sep(),
          C(cmd::CaptureControl, kFrame, "&Capture Control..."),
          Sep(),
          Sub("Cursor &Window Size"),
          C(cmd::CursorSize1, kChild | kNeedsImage | kCheckable, "&1 x 1\tCtrl+1", "Ctrl+1"),
          C(cmd::CursorSize3, kChild | kNeedsImage | kCheckable, "&3 x 3\tCtrl+2", "Ctrl+2"),
          C(cmd::CursorSize5, kChild | kNeedsImage | kCheckable, "&5 x 5\tCtrl+3", "Ctrl+3"),
          C(cmd::CursorSize7, kChild | kNeedsImage | kCheckable, "&7 x 7\tCtrl+4", "Ctrl+4"),
          C(cmd::CursorSize9, kChild | kNeedsImage | kCheckable, "&9 x 9\tCtrl+5", "Ctrl+5"),
          C(cmd::CursorSize11, kChild | kNeedsImage | kCheckable, "11 x 11\tCtrl+6", "Ctrl+6"),
          C(cmd::CursorSize13, kChild | kNeedsImage | kCheckable, "13 x 13\tCtrl+7", "Ctrl+7"),
          C(cmd::CursorSize15, kChild | kNeedsImage | kCheckable, "15 x 15\tCtrl+8", "Ctrl+8"),
          C(cmd::CursorSize17, kChild | kNeedsImage | kCheckable, "17 x 17\tCtrl+9", "Ctrl+9"),
          C(cmd::CursorSize19, kChild | kNeedsImage | kCheckable, "19 x 19\tCtrl+0", "Ctrl+0"),
          Sep(),
          C(cmd::SquareCursor, kChild | kCheckable, "S&quare Cursor"),
          C(cmd::RoundCursor, kChild | kCheckable, "&Round Cursor"),
          End()}},
        {"I&P",
         {C(cmd::GrayFilters, kChild | kNeedsImage, "&Gray Filters...\tCtrl+G", "Ctrl+G"),
          C(cmd::Histogram, kChild | kNeedsImage, "&Histogram..."),
          C(cmd::HistogramStretch, kChild | kNeedsImage, "Histogram &Stretch...\tCtrl+H", "Ctrl+H"),
          C(cmd::Clearfield, kChild | kNeedsImage, "&Clearfield Equalization...\tCtrl+Q",
            "Ctrl+Q")}},
        {"&Overlays",
         {C(cmd::Threshold, kChild | kNeedsImage, "&Threshold...\tF7", "F7"),
          C(cmd::OverlayControl, kChild | kNeedsImage, "Overlay &Control..."),
          C(cmd::OverlayMath, kChild | kNeedsImage, "&Overlay Math..."),
          C(cmd::BinaryFilters, kChild | kNeedsImage, "&Binary Filters...\tCtrl+B", "Ctrl+B"),
          C(cmd::AnnotationMode, kChild | kNeedsImage | kCheckable, "&Annotation Mode\tF6", "F6"),
          Sep(), Sub("C&lear"), C(cmd::ClearOverlay1, kChild | kNeedsImage, "Overlay &1 (Red)"),
          C(cmd::ClearOverlay2, kChild | kNeedsImage, "Overlay &2 (Green)"),
          C(cmd::ClearOverlay3, kChild | kNeedsImage, "Overlay &3 (Blue)"),
          C(cmd::ClearOverlay4, kChild | kNeedsImage, "Overlay &4 (Yellow)"), Sep(),
          C(cmd::ClearAllOverlays, kChild | kNeedsImage, "&All Overlays"), End()}},
        {"&Measure",
         {C(cmd::ManualMode, kChild | kNeedsImage | kCheckable, "Ma&nual Measurement Mode\tF4",
            "F4"),
          C(cmd::FloodMode, kChild | kNeedsImage | kCheckable, "F&lood Object Measurement Mode\tF5",
            "F5"),
          C(cmd::AutoMeasure, kChild | kNeedsImage, "&Automatic Measurement\tF3", "F3"), Sep(),
          C(cmd::ManualSetup, kChild | kNeedsImage, "&Manual Measurement Setup...\tF8", "F8"),
          C(cmd::FloodSetup, kChild | kNeedsImage, "&Flood Object Measurement Setup...\tF9", "F9"),
          Sep(), C(cmd::SpatialCalibration, kChild | kNeedsImage, "&Spatial Calibration..."),
          C(cmd::IntensityCalibration, kChild | kNeedsImage, "&Intensitometric Calibration...")}},
        {"&Data",
         {C(cmd::DisplayWorksheet, kFrame | kCheckable, "Display Data &Worksheet\tF11", "F11"),
          C(cmd::DisplayStatistics, kFrame | kNeedsData | kCheckable, "Display &Statistics\tF12",
            "F12"),
          C(cmd::DisplayPlot, kFrame | kNeedsData | kCheckable, "Display &Plot"),
          C(cmd::PlotSetup, kFrame | kNeedsData, "Plot Set&up...\tF10", "F10"), Sep(),
          C(cmd::Transforms, kFrame | kNeedsData, "&Transforms...\tCtrl+T", "Ctrl+T"),
          C(cmd::ObjectClassify, kFrame | kNeedsData, "&Object Classify...\tCtrl+Shift+O",
            "Ctrl+Shift+O")}},
        {"&Window",
         {C(cmd::Tile, kFrame, "&Tile\tShift+F4", "Shift+F4"),
          C(cmd::Cascade, kFrame, "&Cascade\tShift+F5", "Shift+F5"),
          C(cmd::ArrangeIcons, kFrame, "Arrange &Icons"), C(cmd::CloseAll, kFrame, "Close &All"),
          Sep(), C(cmd::OptimizeWindowSize, kChild | kNeedsImage, "&Optimize Window Size")}},
        {"&Help",
         {C(cmd::HelpIndex, kFrame, "&Help Index"),
          C(cmd::CurrentModeHelp, kFrame, "Current &Mode\tF1", "F1"),
          C(cmd::About, kFrame, "&About Orvel...\tF2", "F2")}},
    };
    // Returned by const reference, so callers share this one table and cannot alter it; checked or
    // greyed state has to be kept elsewhere.
    return menu;
}

}  // namespace orvel
