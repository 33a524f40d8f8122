#include "app/shell/image_files.h"

#include <new>

#include <QDialog>
#include <QFileInfo>
#include <cctype>
#include <cstdio>

#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_file_dialogs.h"
#include "app/shell/image_window.h"
#include "app/shell/undo_commands.h"
#include "app/shell/user_input.h"
#include "core/base/file_names.h"
#include "core/base/file_util.h"
#include "core/base/msg.h"
#include "core/base/string_table.h"
#include "core/io/calibration_file.h"
#include "core/io/image_file.h"
#include "core/io/overlay_files.h"
#include "core/overlay/overlay_merge.h"
#include "core/overlay/plane_operations.h"

namespace orvel {

namespace {

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool AnyOverlay(const ImageRecord& r) {
    return CountOverlays(r) > 0;
}

// The format a name asks for; overlay side files opened as images are bitmaps.
std::string SaveFormatFor(const std::string& path) {
    const std::string f = FormatForName(path);
    if (!f.empty()) return f;
    const std::string ext = Upper(FileExtension(path));
    if (ext.size() == 3 && ext.rfind("OV", 0) == 0 && ext[2] >= '1' && ext[2] <= '4') return "BMP";
    return {};
}

// The calibration side file is written as NAME.CAL whatever the case of the image's
// extension; an older side file in another case is removed first.
Status WriteCalibrationSide(const std::string& imagePath, const Calibration& cal) {
    DeleteCalibrationFile(imagePath);
    if (!cal.spatialOn && !cal.intensityOn) return {};
    return WriteCalibrationFile(ReplaceExtension(imagePath, "CAL"), cal);
}

}  // namespace

std::string CaseInsensitiveFilter(const std::string& patterns) {
    std::string out;
    size_t start = 0;
    while (start <= patterns.size()) {
        const size_t end = std::min(patterns.find(';', start), patterns.size());
        const std::string p = patterns.substr(start, end - start);
        if (!p.empty()) {
            if (!out.empty()) out += ' ';
            for (char c : p) {
                const auto u = static_cast<unsigned char>(c);
                if (std::isalpha(u)) {
                    out += '[';
                    out += static_cast<char>(std::toupper(u));
                    out += static_cast<char>(std::tolower(u));
                    out += ']';
                } else {
                    out += c;
                }
            }
        }
        start = end + 1;
    }
    return out;
}

namespace {

std::unique_ptr<ImageDocument> LoadImageDocumentOrThrow(FrameWindow& frame, const std::string& path,
                                                        const std::string& sideFilePath,
                                                        std::vector<std::string>* notesOut) {
    Dib dib;
    std::vector<std::string> notes;
    {
        UserInputLock lock;
        WaitCursor wait;
        ImageFileRequest request;
        request.path = path;
        const auto progress = frame.dialogs().MakeProgress("Opening " + FileNamePart(path));
        request.limits.progress = progress.get();
        if (Status s = ImageFileOpen(request); !s) {
            ReportStatus(frame.prompter(), s);
            return nullptr;
        }
        dib = std::move(request.dib);
        notes = std::move(request.notes);
    }
    if (!DibGetInfo(dib, nullptr)) {
        MessageBoxById(frame.prompter(), msg::ImageError, kButtonOk | kIconError,
                       "DIB has been corrupted");
        return nullptr;
    }
    // What the reader changed (16 bits scaled to 8, the first of several pages) is told, as
    // the batch tool tells it, once the progress box is gone.
    if (!notes.empty()) {
        std::string text = FileNamePart(path) + ":";
        for (const std::string& n : notes) text += "\n" + n;
        MessageBoxById(frame.prompter(), msg::Note, kButtonOk | kIconInformation, text);
    }
    if (notesOut) *notesOut = notes;
    auto doc = std::make_unique<ImageDocument>(CreateImageRecord(path, 1.0));
    ImageRecord& r = doc->record();
    r.SetImage(std::move(dib));
    if (Status s = LoadOverlayFiles(r, sideFilePath); !s) ReportStatus(frame.prompter(), s);
    if (Status s = LoadCalibrationFile(sideFilePath, &r.calibration); !s)
        ReportStatus(frame.prompter(), s);
    r.hasFile = 1;
    r.modified = 0;
    return doc;
}

// Running out of memory for one image must not end the program and lose every other one: it
// is reported like any failed open, and what was allocated goes with the unwinding.
int ReportNoMemory(FrameWindow& frame) {
    return ReportStatus(frame.prompter(), Status(msg::InsufficientMemory));
}

}  // namespace

std::unique_ptr<ImageDocument> LoadImageDocument(FrameWindow& frame, const std::string& path,
                                                 const std::string& sideFilePath,
                                                 std::vector<std::string>* notesOut) {
    try {
        return LoadImageDocumentOrThrow(frame, path, sideFilePath, notesOut);
    } catch (const std::bad_alloc&) {
        ReportNoMemory(frame);
        return nullptr;
    }
}

ImageWindow* OpenImageFile(FrameWindow& frame, const OpenImageRequest& request) {
    std::string path = request.fileName;
    if (request.ask || path.empty()) {
        UserInputLock lock;
        path = frame.dialogs().ChooseOpenImage(kOpenImageFilters);
    }
    if (path.empty()) return nullptr;
    // Absolute, so that a later change of directory does not lose the file; the name keeps
    // its case.
    path = QFileInfo(QString::fromStdString(path)).absoluteFilePath().toStdString();

    bool secondCopy = false;
    for (ImageWindow* w : frame.imageWindows())
        if (w->record().hasFile && w->record().fileName == path) secondCopy = true;
    if (secondCopy && frame.settings().noviceWarnings &&
        MessageBoxById(frame.prompter(), msg::ImageAlreadyOpen, kButtonsYesNo | kIconQuestion,
                       FileNamePart(path)) != kAnswerYes)
        return nullptr;

    // A second copy still takes its side files from the real file.
    std::vector<std::string> notes;
    auto doc = LoadImageDocument(frame, path, path, &notes);
    if (!doc) return nullptr;
    if (secondCopy) {
        doc->record().fileName = MakeImageName();
        doc->record().hasFile = 0;
    }
    doc->record().zoom = request.zoom;
    ImageWindow* w = nullptr;
    try {
        w = frame.CreateImageWindow(std::move(doc), request.rect);
    } catch (const std::bad_alloc&) {
        ReportNoMemory(frame);
        return nullptr;
    }
    // The file holds what the image no longer does (16 bits, further pages): saving over it
    // must ask first.
    if (w && !secondCopy) w->overwriteLoss = notes;
    return w;
}

int SaveImage(FrameWindow& frame, ImageWindow& window, bool ask) {
    ImageRecord& r = window.record();
    ask = ask || !r.hasFile;

    SaveOptions opts;
    for (size_t i = 0; i < 4; ++i) opts.keep[i] = r.planes[i].created();
    if (ask && AnyOverlay(r)) {
        const bool canMerge = r.display.bitCount() == 8;
        if (r.image.bitCount() != 8 && frame.settings().noviceWarnings)
            MessageBoxById(frame.prompter(), msg::OverlaysNotCombined,
                           kButtonOk | kIconInformation);
        SaveOptionsDialog dlg(r, canMerge, frame.lastChoices().saveOverlaysSeparately, &frame);
        if (frame.RunDialog(dlg, SaveOptionsDialog::kHelpContext) != QDialog::Accepted)
            return msg::OperationCanceled;
        opts = dlg.options();
        r.saveLut = opts.saveLut ? 1 : 0;
    }

    if (!ask && !window.overwriteLoss.empty()) {
        std::string what;
        for (const std::string& n : window.overwriteLoss) what += "\n" + n;
        const int answer = MessageBoxById(frame.prompter(), msg::SavingOverWouldLose,
                                          kButtonsYesNoCancel | kIconWarning,
                                          FileNamePart(r.fileName) + ":" + what);
        if (answer == kAnswerCancel) return msg::OperationCanceled;
        ask = answer == kAnswerYes;  // Yes, the default, saves under another name
    }
    std::string name = r.fileName;
    if (ask) {
        UserInputLock lock;
        name = frame.dialogs().ChooseSaveImage(r.hasFile ? r.fileName : std::string());
        if (name.empty()) return msg::OperationCanceled;
    }
    const std::string format = SaveFormatFor(name);
    if (format.empty()) {
        return ReportStatus(
            frame.prompter(),
            Status(msg::ImageError, FileNamePart(name) + ": the extension names no image format "
                                                         "(TIF, BMP, DIB or RLE)"));
    }

    // The file receives the image with the LUT that is shown; overlays chosen to be merged go
    // into this copy only, so a failure below leaves the window as it was.
    std::unique_ptr<ImageRecord> merged;
    if (!opts.separately) {
        merged = std::make_unique<ImageRecord>(r);
        const auto progress = frame.dialogs().MakeProgress("Merging overlays");
        if (Status s = MergeOverlaysIntoImage(*merged, *progress); !s)
            return ReportStatus(frame.prompter(), s);
    }
    const ImageRecord& source = merged ? *merged : r;
    ImageFileRequest request;
    request.path = name;
    request.format = format;
    request.dib = source.image;
    if (request.dib.bitCount() <= 8) DibUseRgbColors(request.dib, source.palette);
    const auto progress = frame.dialogs().MakeProgress("Saving " + FileNamePart(name));
    request.limits.progress = progress.get();
    {
        UserInputLock lock;
        WaitCursor wait;
        if (Status s = ImageFileSave(request); !s) return ReportStatus(frame.prompter(), s);
    }

    r.fileName = name;
    r.hasFile = 1;
    window.overwriteLoss.clear();  // the window's file is now one the image fills
    window.SetImageWindowTitle();
    DeleteOverlayFiles(name);
    int result = 0;
    if (opts.separately) {
        if (Status s = SaveOverlayFiles(r, name, opts.keep); !s) {
            // The old side files are gone and the new ones are not all there: every overlay
            // is saved nowhere now, so closing must ask about it.
            for (auto& p : r.planes)
                if (p.created()) p.modified = 1;
            result = ReportStatus(frame.prompter(), s);
        }
    } else {
        // The write succeeded: now the window takes the merged image and loses the overlays
        // that went into it.
        r.image = merged->image;
        r.display = merged->display;
        r.palette = merged->palette;
        ClearMergedOverlays(r);
        window.view()->RebuildDisplay();
    }
    if (Status s = WriteCalibrationSide(name, r.calibration); !s && result == 0)
        result = ReportStatus(frame.prompter(), s);
    if (result == 0) {
        r.modified = 0;
        for (auto& p : r.planes) p.modified = 0;
        // A hidden overlay stays out of a merge, and its side file is gone: it is saved
        // nowhere now, so closing must still ask about it.
        if (!opts.separately)
            for (int i = 0; i < kUserOverlayCount; ++i)
                if (r.planes[static_cast<size_t>(i)].created())
                    r.planes[static_cast<size_t>(i)].modified = 1;
    }
    frame.UpdateImageCommands();
    return result;
}

int RestoreImage(FrameWindow& frame, ImageWindow& window) {
    ImageRecord& r = window.record();
    if (!window.HasChanges()) {
        MessageBoxById(frame.prompter(), msg::ImageNotModified, kButtonOk | kIconInformation);
        return msg::ImageNotModified;
    }
    if (!r.hasFile) {
        MessageBoxById(frame.prompter(), msg::CantRestoreNeverSaved, kButtonOk | kIconInformation);
        return msg::CantRestoreNeverSaved;
    }
    if (!FileExists(r.fileName)) {
        MessageBoxById(frame.prompter(), msg::NoFileForImage, kButtonOk | kIconInformation);
        return msg::NoFileForImage;
    }
    if (frame.settings().confirmModifications &&
        MessageBoxById(frame.prompter(), msg::DiscardImageChanges, kButtonsYesNo | kIconQuestion) !=
            kAnswerYes)
        return msg::OperationCanceled;
    // The file is read before anything is given up: a failed read keeps the changed image.
    auto doc = LoadImageDocument(frame, r.fileName, r.fileName);
    if (!doc) {
        MessageBoxById(frame.prompter(), msg::GeneralError, kButtonOk | kIconWarning);
        return msg::GeneralError;
    }
    const double zoom = r.zoom;
    doc->record().zoom = zoom;
    const QRect rect = window.geometry();
    ImageWindow* fresh = nullptr;
    try {
        fresh = frame.CreateImageWindow(std::move(doc), &rect);
    } catch (const std::bad_alloc&) {
        return ReportNoMemory(frame);
    }
    if (!fresh) return msg::GeneralError;
    MoveUndoHistory(window, *fresh);  // a restore is undone like any other change
    window.CloseWithoutAsking();
    fresh->OptimizeWindowSize();
    return 0;
}

std::vector<std::string> ImageInformationLines(const ImageRecord& r) {
    std::vector<std::string> lines;
    char buf[512];
    lines.push_back(r.hasFile ? "File: " + r.fileName : std::string("File: (Never Saved)"));
    std::snprintf(buf, sizeof buf, "%u x %u pixels,", static_cast<unsigned>(r.image.width()),
                  static_cast<unsigned>(r.image.height()));
    lines.push_back(buf);
    std::snprintf(buf, sizeof buf, "%d %s bits per pixel.", r.image.bitCount(),
                  DibIsGray(r.image) ? "Monochrome" : "Color");
    lines.push_back(buf);
    std::snprintf(buf, sizeof buf, "Magnification (Zoom): %-6.3f", r.zoom);
    lines.push_back(buf);
    std::snprintf(buf, sizeof buf, "Image size: %lu Kilobytes",
                  static_cast<unsigned long>(r.image.header().biSizeImage / 1024 + 1));
    lines.push_back(buf);
    lines.push_back(r.modified ? "Image Modified" : "Image Unmodified");
    lines.push_back("Overlays   \tRed  \tGreen  \tBlue  \tYellow");
    auto mark = [&](auto pred) {
        char c[4];
        for (size_t i = 0; i < 4; ++i) c[i] = pred(r.planes[i]) ? 'x' : ' ';
        return std::array<char, 4>{c[0], c[1], c[2], c[3]};
    };
    const char* heads[] = {"Created    ", "Displayed  ", "Modified   "};
    const std::array<std::array<char, 4>, 3> rows = {mark(PlaneCreated), mark(PlaneDisplayed),
                                                     mark(PlaneModified)};
    for (size_t k = 0; k < 3; ++k) {
        std::snprintf(buf, sizeof buf, "%s\t%c  \t%c  \t%c  \t%c", heads[k], rows[k][0], rows[k][1],
                      rows[k][2], rows[k][3]);
        lines.push_back(buf);
    }
    return lines;
}

int ShowImageInformation(FrameWindow& frame) {
    ImageWindow* w = frame.currentImageWindow();
    if (!w) {
        MessageBoxById(frame.prompter(), msg::OperationRequiresImage, kButtonOk | kIconInformation);
        return msg::OperationRequiresImage;
    }
    if (!DibGetInfo(w->record().image, nullptr)) return msg::OperationRequiresImage;
    ImageInfoDialog dlg(ImageInformationLines(w->record()), &frame);
    frame.RunDialog(dlg, ImageInfoDialog::kHelpContext);
    return 0;
}

}  // namespace orvel
