#pragma once
// The command ids of the menu bar, accelerators and tool panes, where each is handled, and
// the menu bar's layout.

#include <span>
#include <vector>

namespace orvel {

/// Where a command goes: the frame handles it itself, or it is passed to the active MDI child
/// (an image window, or the worksheet which turns Cut, Copy and Delete into its own).
enum class CommandTarget { Frame, ActiveChild, WindowList };

CommandTarget TargetOf(int id);

/// Items greyed while no image window exists (`UpdateImageCommands`).
std::span<const int> ImageDependentCommands();
/// Items greyed while no data worksheet window exists (`UpdateDataCommands`).
std::span<const int> DataDependentCommands();

/// First id of the window list in the Window menu.
inline constexpr int kFirstWindowListId = 501;
inline constexpr int kLastWindowListId = 999;

namespace cmd {
enum : int {
    Save = 1003,
    SaveImageAs = 1004,
    Print = 1006,
    Exit = 1007,
    PrefMeasurements = 1014,
    PrefDataWorksheet = 1015,
    PrefSystem = 1016,
    OpenSession = 1019,
    SaveSessionAs = 1020,
    StatusBar = 1022,
    ToolBar = 1023,
    FrameGrabberSetup = 1024,
    OpenImage = 1025,
    OpenDataWorksheet = 1026,
    Cut = 2002,
    Copy = 2003,
    Paste = 2004,
    Delete = 2005,
    CropImage = 2007,
    SelectionMode = 2008,
    RestoreImage = 2011,
    DuplicateImage = 2012,
    InsertToggle = 2020,
    CaptureControl = 3002,
    Clearfield = 3004,
    SetLuts = 3005,
    ZoomIn = 3006,
    ZoomOut = 3007,
    ImageInformation = 3008,
    ImageMath = 3011,
    ImageSplice = 3012,
    ColorToMono = 3014,
    Threshold = 6013,
    SpatialCalibration = 6020,
    IntensityCalibration = 6021,
    ManualMode = 6025,
    FloodMode = 6026,
    AutoMeasure = 6027,
    ManualSetup = 6028,
    FloodSetup = 6029,
    CursorSize1 = 6500,
    CursorSize3 = 6501,
    CursorSize5 = 6502,
    CursorSize7 = 6503,
    CursorSize9 = 6504,
    CursorSize11 = 6505,
    CursorSize13 = 6506,
    CursorSize15 = 6507,
    CursorSize17 = 6508,
    CursorSize19 = 6509,
    SquareCursor = 6600,
    RoundCursor = 6601,
    DisplayWorksheet = 7000,
    DisplayStatistics = 7001,
    Transforms = 7002,
    ObjectClassify = 7005,
    DisplayPlot = 7006,
    PlotSetup = 7007,
    SaveDataAs = 7008,
    AnnotationMode = 9009,
    GrayFilters = 10000,
    HistogramStretch = 10004,
    Histogram = 10005,
    Toolbox = 10010,
    Tile = 11000,
    Cascade = 11002,
    ArrangeIcons = 11003,
    CloseAll = 11004,
    HelpIndex = 12301,
    CurrentModeHelp = 12303,
    About = 12304,
    OverlayMath = 15003,
    BinaryFilters = 15004,
    OverlayControl = 15005,
    ClearOverlay1 = 15007,
    ClearOverlay2 = 15008,
    ClearOverlay3 = 15009,
    ClearOverlay4 = 15010,
    ClearAllOverlays = 15011,
    OptimizeWindowSize = 20000,
    RecordSteps = 40710,
    SaveStepsAs = 40711,
    RunSteps = 40712,
    Undo = 41100,
    Redo = 41101,
    HistoryFirst = 41110,  ///< History › the most recent step
    HistoryLast = 41129,
};
}

/// One entry of a popup: a command, a separator, or the start or end of a submenu.
struct MenuItem {
    enum Kind { Command, Separator, SubmenuBegin, SubmenuEnd };
    Kind kind = Command;
    int id = 0;
    const char* text = "";  ///< with "&" mnemonics and "\t" before the key text
    const char* keys = "";  ///< accelerators, ";"-separated, in QKeySequence form
    bool checkable = false;
    int flags = 0;  ///< routing and greying (the table in commands.cpp)
};

struct MenuPopup {
    const char* title;
    std::vector<MenuItem> items;
};

/// The menu bar, left to right. The second-to-last popup is "&Window" and gets the window
/// list; the last is "&Help".
const std::vector<MenuPopup>& MainMenu();

/// Accelerators without a menu item of their own (the Insert key's worksheet toggle).
struct Accelerator {
    int id;
    const char* keys;
};
std::span<const Accelerator> ExtraAccelerators();

/// Help contexts of the frame.
inline constexpr int kHelpIndexContext = 49153;
/// The help context of "Current Mode" for mode `mode` (1 flood, 2 manual, 4 annotation,
/// 5 selection).
int CurrentModeHelpContext(int mode);

}  // namespace orvel
