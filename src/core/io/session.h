#pragma once
// Sessions: the open image windows with their files, rectangles, zooms, scroll positions and
// states, kept in the [Session] section of "ORVEL.INI" (the last session) or of a session
// file the user chooses. A session file also holds the settings tables (and so the worksheet,
// statistics and plot placements, the worksheet file and the measurement assignments).
//
// Per image item the section holds ImageN.File, ImageN.Rect (left,top,right,bottom in
// MDI-area pixels), ImageN.Zoom (zoom × 64), ImageN.Scroll (x,y), ImageN.Style (window
// style bits, hexadecimal), ImageN.HasFile and ImageN.Open (the second open flag), N from 1
// to Images. Readers accept any path length and validate the rest: a bad number takes its
// default, an item without a file is dropped.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/base/msg.h"
#include "core/base/profile.h"
#include "core/base/prompter.h"
#include "core/base/settings.h"
#include "core/worksheet/worksheet_file.h"

namespace orvel {

inline constexpr const char* kSessionSection = "Session";
/// Extension of session files the user saves.
inline constexpr const char* kSessionExtension = "ses";
/// The most image items a session holds.
inline constexpr int kMaxSessionImages = 1000;

// Window-style bits kept from a stored style; everything else is dropped.
inline constexpr uint32_t kStyleMinimize = 0x20000000;
inline constexpr uint32_t kStyleMaximize = 0x01000000;

// Item statuses (the answers to a restore request).
inline constexpr int kItemDone = 0;
inline constexpr int kItemRecordInaccessible = 18;
inline constexpr int kItemOpenFailed = 19;
inline constexpr int kItemNotImage = 20;

struct SessionRect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int width() const { return right - left; }
    int height() const { return bottom - top; }
    bool operator==(const SessionRect&) const = default;
};

struct SessionImage {
    std::string file;
    SessionRect rect;      ///< used only when left and right differ
    unsigned zoom64 = 64;  ///< zoom × 64, cut to an integer
    int scrollX = 0, scrollY = 0;
    uint32_t style = 0;
    int secondOpen = 0;
    bool hasFile = true;
    bool operator==(const SessionImage&) const = default;
};

struct Session {
    std::vector<SessionImage> images;
    bool operator==(const Session&) const = default;
};

/// The zoom of a stored zoom × 64: the nearest of the zoom steps 1/16 … 16 (powers of two,
/// nearest on a logarithmic scale); 0 gives 1.
double SnapSessionZoom(unsigned zoom64);
/// Zoom × 64 as stored (cut to an integer, within 16 bits).
unsigned StoredZoom(double zoom);
/// Only the minimise and maximise bits of a stored style.
uint32_t SessionStyleBits(uint32_t style);
/// `r` moved (and, when larger, shrunk) so that it lies inside an area of the given size.
SessionRect ClampRectIntoArea(SessionRect r, int areaWidth, int areaHeight);

/// The placement of the worksheet, statistics or plot window from its settings: nullopt (the
/// default placement) when any value is −32768 or the width or height is below `minSize`;
/// otherwise the rectangle clamped into the area.
std::optional<SessionRect> StoredPlacement(int x, int y, int width, int height, int areaWidth,
                                           int areaHeight, int minSize = 200);

void WriteSession(const Session& session, Profile& profile);
Session ReadSession(const Profile& profile);

/// Writes a session file (settings and session) through a temporary file; a failure leaves
/// the old file intact and is msg::ImageError naming the file.
Status SaveSessionFile(const std::string& path, const Settings& settings, const Session& session);
/// Reads a session file: its settings over `settings` (keys it lacks keep their values) and
/// its session. A missing or unreadable file is msg::ImageError and changes nothing.
Status LoadSessionFile(const std::string& path, Settings& settings, Session& session);

/// True for the session-file extension in any letter case.
bool IsSessionFileName(const std::string& path);

/// The path of the last session request, for Save Session As: the first Save Session As of
/// a run asks for a name (an empty path), later ones reuse the last path.
class SessionPaths {
  public:
    std::string PathForSaveAs() const { return savedOnce_ ? last_ : std::string(); }
    /// After an Open Session or Save Session As on `path`.
    void Remember(const std::string& path, bool wasSave) {
        last_ = path;
        savedOnce_ = savedOnce_ || wasSave;
    }

  private:
    std::string last_;
    bool savedOnce_ = false;
};

/// The last session kept in the settings file (read by SettingsFile::Load).
Session LastSession(const SettingsFile& file);
/// The exit write: settings and the last session into "ORVEL.INI" in one atomic write; a
/// failure is reported by the caller (caption msg::SessionFailure "Session failure") and leaves the
/// old file intact.
Status SaveSettingsAndSession(SettingsFile& file, const Settings& settings, const Session& session);

/// Shows a failed settings or session write (the status of SaveSettingsAndSession or
/// SaveSessionFile) with the caption msg::SessionFailure "Session failure"; returns the status id.
int ReportSessionFailure(Prompter& prompter, const Status& status);

/// Start-up: reads the settings file into `settings` (defaults when it is missing); an
/// unreadable file is reported with ReportSessionFailure and the program goes on with the
/// defaults. Returns the last session kept in the file.
Session LoadSettingsAtStartup(SettingsFile& file, Settings& settings, Prompter& prompter);

/// The worksheet step of closing the program, after the settings and session were written:
/// asks to save a modified sheet (QuerySaveWorksheet). When that save gave the sheet a file
/// name other than `DataWorksheetFile` (the first save of a new sheet), the name is stored
/// in the settings and `rewriteSettings` writes the settings file again, so the next start
/// finds the sheet; a failure of that write is reported. Returns 0 (the close goes on),
/// msg::OperationCanceled, or the failed save's id (the close stops).
int QuerySaveWorksheetAtExit(WorksheetDocument& doc, Settings& settings, Prompter& prompter,
                             const AskFileName& ask,
                             const std::function<Status()>& rewriteSettings);

/// What the program does for a restore: the image-window side of a session.
class SessionHost {
  public:
    virtual ~SessionHost() = default;
    /// Opens an image window: `rect` when the item has one (already clamped), the snapped
    /// `zoom`, `style` holding only the minimise/maximise bits; then scrolls it to the stored
    /// positions. Returns kItemDone or kItemOpenFailed.
    virtual int RestoreImage(const SessionImage& item, double zoom,
                             const std::optional<SessionRect>& rect, uint32_t style) = 0;
    /// The open image windows, described for saving.
    virtual std::vector<SessionImage> DescribeImages() = 0;
};

struct RestoreResult {
    std::vector<int> statuses;  ///< one per item, in order
    int restored = 0;
    int maximise = -1;  ///< index of the item to maximise at the end, or -1
};

/// Restores every image item in order; an item that fails gets its status and the rest are
/// still restored.
RestoreResult RestoreSessionImages(const Session& session, SessionHost& host, int areaWidth,
                                   int areaHeight);

}  // namespace orvel
