#pragma once
// The program's settings: 87 named 16-bit values and 11 named texts, read from "ORVEL.INI" at
// start-up and written back at exit.
//
// Each numeric setting has a fixed index (the order below, used by capture drivers), a key
// (the name in the file), a default and a valid range; each text setting an index, a key and
// a default, and holds at most kTextSettingChars bytes. Loading validates every value: a
// missing key, a value that is not a whole number, or one outside its range takes the
// default. Window-placement values are in MDI-area pixels, −32768 meaning "default placement";
// window states are 1 normal, 2 minimised, 3 maximised. Worksheet columns in these settings
// count from 1.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/base/msg.h"
#include "core/base/profile.h"
#include "core/base/sheet_size.h"
#include "core/base/status.h"

namespace orvel {

// X(key, default, min, max), in index order.
#define ORVEL_NUMERIC_SETTINGS(X)              \
    X(RestoreSession, 1, 0, 1)                 \
    X(DWCollectionDirection, 1, 0, 1)          \
    X(DWSigDigs, 9, 1, 17)                     \
    X(DWFracDigs, 2, 0, 17)                    \
    X(AnglesInDegrees, 1, 0, 1)                \
    X(XYContinuous, 0, 0, 1)                   \
    X(ImageTiling, 0, 0, 1)                    \
    X(NumberOfTiles, 0, 0, 32767)              \
    X(RetainCalibrations, 1, 0, 1)             \
    X(NoviceWarnings, 0, 0, 1)                 \
    X(TechSuppMode, 0, 0, 1)                   \
    X(WindowAutoTile, 0, 0, 1)                 \
    X(ImageGridSpacing, 0, 0, 32767)           \
    X(KeepDW, 0, 0, 1)                         \
    X(OpenMultipleImages, 0, 0, 1)             \
    X(CursorWindowShape, 1, 0, 1)              \
    X(ToolBoxPresent, 1, 0, 1)                 \
    X(ToolBarPresent, 1, 0, 1)                 \
    X(StatusBarPresent, 1, 0, 1)               \
    X(DataWorksheetPresent, 0, 0, 1)           \
    X(DataWorksheetX, 0, -32768, 32767)        \
    X(DataWorksheetY, 0, -32768, 32767)        \
    X(DataWorksheetWidth, 500, -32768, 32767)  \
    X(DataWorksheetHeight, 300, -32768, 32767) \
    X(DataWorksheetState, 1, 1, 3)             \
    X(StatsPresent, 0, 0, 1)                   \
    X(StatsX, -32768, -32768, 32767)           \
    X(StatsY, -32768, -32768, 32767)           \
    X(StatsWidth, -32768, -32768, 32767)       \
    X(StatsHeight, -32768, -32768, 32767)      \
    X(StatsState, 1, 1, 3)                     \
    X(PlotPresent, 0, 0, 1)                    \
    X(PlotX, -32768, -32768, 32767)            \
    X(PlotY, -32768, -32768, 32767)            \
    X(PlotWidth, -32768, -32768, 32767)        \
    X(PlotHeight, -32768, -32768, 32767)       \
    X(PlotState, 1, 1, 3)                      \
    X(PlotRegression, 0, 0, 1)                 \
    X(PlotGridLines, 1, 0, 1)                  \
    X(PlotYVsRow, 0, 0, 1)                     \
    X(PlotXColumn, 2, 1, kSheetColumns)        \
    X(Plot0YColumn, 3, 1, kSheetColumns)       \
    X(Plot1YColumn, 4, 1, kSheetColumns)       \
    X(Plot2YColumn, 5, 1, kSheetColumns)       \
    X(Plot0PlotUsed, 1, 0, 1)                  \
    X(Plot1PlotUsed, 0, 0, 1)                  \
    X(Plot2PlotUsed, 0, 0, 1)                  \
    X(PlotSymbols, 1, 0, 1)                    \
    X(PlotLines, 1, 0, 1)                      \
    X(PlotXLogarithmic, 0, 0, 1)               \
    X(PlotYLogarithmic, 0, 0, 1)               \
    X(DWFormat, 1, 0, 2)                       \
    X(DisplayUnCal, 0, 0, 1)                   \
    X(ZoomResize, 0, 0, 1)                     \
    X(DWFont, 0, 0, 2)                         \
    X(NumFGScreens, 1, 1, 2)                   \
    X(FGHRes, 0, -32768, 32767)                \
    X(ImageWindowBackground, 0, 0, 255)        \
    X(ClassTrainAStart, 1, 1, 32767)           \
    X(ClassTrainAEnd, 1, 1, 32767)             \
    X(ClassTrainBStart, 2, 1, 32767)           \
    X(ClassTrainBEnd, 2, 1, 32767)             \
    X(ClassTrainCStart, 3, 1, 32767)           \
    X(ClassTrainCEnd, 3, 1, 32767)             \
    X(ClassTrainDStart, 4, 1, 32767)           \
    X(ClassTrainDEnd, 4, 1, 32767)             \
    X(ClassTrainCUsed, 0, 0, 1)                \
    X(ClassTrainDUsed, 0, 0, 1)                \
    X(ClassFeature0, 3, 1, kSheetColumns)      \
    X(ClassFeature1, 4, 1, kSheetColumns)      \
    X(ClassFeature2, 5, 1, kSheetColumns)      \
    X(ClassFeat1Used, 0, 0, 1)                 \
    X(ClassFeat2Used, 0, 0, 1)                 \
    X(ClassDataStart, 1, 1, 32767)             \
    X(ClassDataEnd, 2, 1, 32767)               \
    X(ClassResultsCol, 26, 1, kSheetColumns)   \
    X(SourceOverlay, 0, 0, 3)                  \
    X(LabelingOverlay, 2, 0, 3)                \
    X(MajMinLabelOverlay, 3, 0, 3)             \
    X(DrawObjNumbers, 1, 0, 1)                 \
    X(DrawMajMinAxes, 0, 0, 1)                 \
    X(ConfirmModifications, 1, 0, 1)           \
    X(LineIntenWidth, 1, 1, 32767)             \
    X(AxisSampleFreq, 1, 1, 32767)             \
    X(Threads, 0, 0, 1024)                     \
    X(CountLimitOff, 0, 0, 1)                  \
    X(UndoMemoryMB, 1024, 1, 32767)

// X(key, default), in index order.
#define ORVEL_TEXT_SETTINGS(X)             \
    X(DataWorksheetFile, "")               \
    X(GraphLabel, "")                      \
    X(XAxisLabel, "X Axis")                \
    X(YAxisLabel, "Y Axis")                \
    X(FrameGrabber, "<None>")              \
    X(FrameGrabberBuffer, "0xA000")        \
    X(FrameGrabberPort, "300")             \
    X(FrameGrabberVideoStandard, "NTSC")   \
    X(FrameGrabberSignalQuality, "Camera") \
    X(FrameGrabberSignalType, "Composite") \
    X(MeasurementAssignments, "")

/// Numeric setting indexes.
enum class NumericSetting : int {
#define ORVEL_X(key, def, lo, hi) key,
    ORVEL_NUMERIC_SETTINGS(ORVEL_X)
#undef ORVEL_X
};
/// Text setting indexes.
enum class TextSetting : int {
#define ORVEL_X(key, def) key,
    ORVEL_TEXT_SETTINGS(ORVEL_X)
#undef ORVEL_X
};

inline constexpr int kNumericSettingCount = 87;
inline constexpr int kTextSettingCount = 11;
/// The most bytes a text setting holds (the capture drivers' buffers are this size).
inline constexpr size_t kTextSettingChars = 256;
/// The placement value meaning "let the window system place it".
inline constexpr int16_t kDefaultPlacement = -32768;

/// Sections of the settings file.
inline constexpr const char* kNumericSection = "Settings";
inline constexpr const char* kTextSection = "Strings";
/// The settings file's name.
inline constexpr const char* kSettingsFileName = "ORVEL.INI";

struct NumericSettingInfo {
    const char* key;
    int16_t defaultValue;
    int16_t min;
    int16_t max;
};
struct TextSettingInfo {
    const char* key;
    const char* defaultValue;
};

/// The table entry of numeric setting `index` (0 … 83), or nullptr.
const NumericSettingInfo* NumericSettingAt(int index);
/// The table entry of text setting `index` (0 … 10), or nullptr.
const TextSettingInfo* TextSettingAt(int index);
/// Index of the setting named `key` (any letter case), or -1.
int FindNumericSetting(std::string_view key);
int FindTextSetting(std::string_view key);
/// Whether `value` is acceptable for numeric setting `index`.
bool NumericSettingValid(int index, long value);

class Settings {
  public:
    /// Every setting at its default.
    Settings();

    int16_t get(NumericSetting s) const { return numeric_[static_cast<int>(s)]; }
    /// Stores `value` when it is valid for the setting; returns false (and keeps the old
    /// value) otherwise.
    bool set(NumericSetting s, long value) { return SetNumeric(static_cast<int>(s), value); }
    const std::string& get(TextSetting s) const { return text_[static_cast<int>(s)]; }
    /// Stores the text, cut to kTextSettingChars bytes (never inside a UTF-8 sequence).
    void set(TextSetting s, std::string_view value) { SetText(static_cast<int>(s), value); }

    /// By name: nullopt for an unknown key.
    std::optional<int16_t> numeric(std::string_view key) const;
    bool setNumeric(std::string_view key, long value);
    std::optional<std::string> text(std::string_view key) const;
    bool setText(std::string_view key, std::string_view value);

    /// By index, bounds-checked (the access capture drivers use): false for an index
    /// outside the table (and for an invalid value on writes), with nothing changed.
    bool GetNumeric(int index, int16_t* out) const;
    bool SetNumeric(int index, long value);
    /// Copies text setting `index` into `out` (at most `size` − 1 bytes and a terminating
    /// zero, `size` ≥ 1).
    bool GetText(int index, char* out, size_t size) const;
    /// Reads at most `size` bytes (and at most kTextSettingChars) from `in`, up to its first
    /// zero byte.
    bool SetText(int index, const char* in, size_t size);
    bool SetText(int index, std::string_view value);

    void ResetToDefaults();

    /// Reads both tables from `profile`, validating each value (see above). With
    /// `keepMissing` a missing or bad key keeps the current value instead of the default
    /// (for session files, which may hold only some keys).
    void ReadFrom(const Profile& profile, bool keepMissing = false);
    /// Writes both tables into `profile`, leaving its other sections and keys alone.
    void WriteTo(Profile& profile) const;

    bool operator==(const Settings&) const = default;

    // Typed accessors, one per setting: `NoviceWarnings()`, `SetNoviceWarnings(v)`,
    // `DataWorksheetFile()`, `SetDataWorksheetFile(t)` and so on.
#define ORVEL_X(key, def, lo, hi)           \
    int16_t key() const {                   \
        return get(NumericSetting::key);    \
    }                                       \
    bool Set##key(long v) {                 \
        return set(NumericSetting::key, v); \
    }
    ORVEL_NUMERIC_SETTINGS(ORVEL_X)
#undef ORVEL_X
#define ORVEL_X(key, def)               \
    const std::string& key() const {    \
        return get(TextSetting::key);   \
    }                                   \
    void Set##key(std::string_view v) { \
        set(TextSetting::key, v);       \
    }
    ORVEL_TEXT_SETTINGS(ORVEL_X)
#undef ORVEL_X

  private:
    std::array<int16_t, kNumericSettingCount> numeric_{};
    std::array<std::string, kTextSettingCount> text_;
};

/// Where "ORVEL.INI" lives: the folder named by ORVEL_CONFIG_DIR when set; else
/// `programDir` when an "ORVEL.INI" already stands there (a portable install); else
/// $XDG_CONFIG_HOME/orvel, or ~/.config/orvel without it. Returns the file's full path.
std::string SettingsFilePath(const std::string& programDir);

/// The settings file read at start-up, kept whole so that sections other parts of the program
/// own (the last session, "Development", "Libraries", …) survive the write at exit.
class SettingsFile {
  public:
    explicit SettingsFile(std::string path) : path_(std::move(path)) {}
    const std::string& path() const { return path_; }

    /// Reads the file into `settings`. A missing file leaves the defaults and succeeds; an
    /// unreadable one is reported (msg::ImageError) and leaves the defaults.
    Status Load(Settings& settings);
    /// Writes `settings` (and everything else the file held) through a temporary file; a
    /// failed write is reported and leaves the old file intact.
    Status Save(const Settings& settings);

    Profile& profile() { return profile_; }
    const Profile& profile() const { return profile_; }

  private:
    std::string path_;
    Profile profile_;
};

}  // namespace orvel
