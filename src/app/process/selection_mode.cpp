/*
 * Turns left-button drags in an image window into one shared rectangle, outlines it, and lets the
 * crop and clipboard commands act on it. The mouse task writes the rectangle into a static object;
 * painting, the commands and the menu update read it back after asking whether it belongs to the
 * window at hand. Commands that change pixels work from a copy of the rectangle, then clear the
 * selection and refresh the window. Paste runs the other way, from the clipboard into a new image
 * window, with the worksheet as fallback. The registration at the end ties this to the frame and
 * needs the Cut action to sit in its menu already.
 */
#include "app/process/selection_mode.h"

#include <QApplication>
#include <QClipboard>
#include <QMdiArea>
#include <QMenu>
#include <QMimeData>
#include <QPen>
#include <cstring>
#include <memory>
#include <span>

#include "app/process/crop_dialog.h"
#include "app/process/process_support.h"
#include "app/shell/commands.h"
#include "app/shell/display_image.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "app/worksheet/worksheet_controller.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/io/bmp_codec.h"
#include "core/process/image_names.h"

namespace orvel {

namespace {

const char* const kBmpMime = "image/bmp";

EditOptions OptionsOf(FrameWindow& frame) {
    EditOptions o;
    o.confirmModifications = frame.settings().confirmModifications;
    // Without a worksheet controller `cutGrey` keeps the value EditOptions gives it.
    if (WorksheetController* c = frame.worksheetController)
        o.cutGrey = c->settings().ImageWindowBackground();
    return o;
}

int Report(FrameWindow& frame, int id) {
    return ReportOutcome(frame.prompter(), Status(id), nullptr);
}

// The bitmap the window shows: the display copy when there is one.
const Dib& Shown(const ImageRecord& r) {
    // The result refers into the record, so it must not be used after a call that replaces the
    // record's bitmaps; ClipboardCommand reads it only before ClearSelection.
    return r.display.null() ? r.image : r.display;
}

// Image rows run bottom-up, QImage scan lines top-down.
Dib DibFromPicture(const QImage& picture) {
    if (picture.isNull()) return {};
    // Decided by the colours, not the format: a 32-bit picture whose pixels are all grey still
    // becomes an 8-bit bitmap.
    const bool grey = picture.allGray();
    const QImage img =
        picture.convertToFormat(grey ? QImage::Format_Grayscale8 : QImage::Format_BGR888);
    Dib d = DibCreate(img.width(), img.height(), grey ? 8 : 24);
    if (d.null()) return d;
    const size_t bytes = static_cast<size_t>(img.width()) * (grey ? 1 : 3);
    for (int y = 0; y < img.height(); ++y)
        std::memcpy(d.row(img.height() - 1 - y), img.constScanLine(y), bytes);
    return d;
}

// Offers the same pixels twice: as encoded bytes, which PasteImage tries first, and as a picture
// for programs that do not read those bytes.
void PutOnClipboard(const Dib& pixels) {
    auto* mime = new QMimeData;
    const std::vector<uint8_t> bmp = EncodeBmp(pixels);
    mime->setData(kBmpMime, QByteArray(reinterpret_cast<const char*>(bmp.data()),
                                       static_cast<qsizetype>(bmp.size())));
    // Grey 8-bit pixels stay 8-bit in the picture too; a coloured palette or 24 bits goes out as
    // RGB32.
    mime->setImageData(ToDisplayImage(pixels, pixels.palette())
                           .convertToFormat(pixels.bitCount() == 8 && DibIsGray(pixels)
                                                ? QImage::Format_Grayscale8
                                                : QImage::Format_RGB32));
    // The clipboard takes ownership of `mime`, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(mime);
}

bool ActiveIs(FrameWindow& frame, const ImageWindow& w) {
    return frame.mdiArea()->currentSubWindow() == &w;
}

}  // namespace

// The flag drops before the repaint is asked for, and the window pointer is emptied only after it
// has served for that request. The corners in `sel` keep their old values, so they mean nothing
// until `selected` is true again.
void ImageSelection::Clear() {
    sel.selected = false;
    dragging = false;
    if (window) window->view()->viewport()->update();
    window = nullptr;
}

ImageSelection& CurrentSelection() {
    static ImageSelection selection;
    return selection;
}

void SelectionTask::OnMouse(ImageWindow& window, const MouseEventInfo& e) {
    ImageSelection& s = CurrentSelection();
    const ImageRecord& r = window.record();
    switch (e.kind) {
        case MouseEventKind::LeftDown:
            // The arrow shows while the corner is being dragged.
            window.view()->viewport()->setCursor(Qt::ArrowCursor);
            s.dragging = true;
            // Shift keeps the anchor: with corners (10, 10) and (50, 40), a Shift press at (60,
            // 20) leaves (10, 10) and (60, 20).
            if ((e.modifiers & Qt::ShiftModifier) && s.of(window)) {
                s.sel.MoveCorner(e.pixel.x, e.pixel.y);
            } else {
                // Clear also repaints the window that held the previous selection, which may be
                // another one, and it resets `dragging`; that is why the flag is set again right
                // after.
                s.Clear();
                s.dragging = true;
                s.sel.Start(e.pixel.x, e.pixel.y, r.width, r.height);
                s.window = &window;
            }
            break;
        case MouseEventKind::Move:
            if (!s.dragging) return;
            // If the window is destroyed during a drag, its QPointer turns null while `dragging`
            // stays true; the next move then starts a fresh selection in the window that reports
            // it.
            if (!s.sel.selected || !s.window) {
                s.sel.Start(e.pixel.x, e.pixel.y, r.width, r.height);
                s.window = &window;
            } else if (s.of(window)) {
                s.sel.MoveCorner(e.pixel.x, e.pixel.y);
            }
            break;
        case MouseEventKind::LeftUp:
            window.view()->viewport()->setCursor(cursor());
            // Reset whichever window reports the release, so later moves without the button change
            // nothing.
            s.dragging = false;
            // A click without a drag selects nothing.
            if (s.of(window) && s.sel.singlePixel()) s.Clear();
            break;
        default:
            return;
    }
    window.view()->viewport()->update();
}

QRect SelectionOutlineRect(ImageWindow& window, const EditSelection& sel) {
    if (!sel.selected || sel.singlePixel()) return {};
    const SelectionRect n = sel.normalized();
    // Rows count from the bottom, so the larger row number lies higher on the screen: for rows 10
    // to 30, row 30 is handed over as the top edge and row 10 as the bottom one.
    const IntRect c =
        ImageRectToClient(window.view()->zoomView(), ImageRect{n.x0, n.y1, n.x1, n.y0});
    return QRect(c.left, c.top, c.width(), c.height());
}

void SelectionTask::PaintOver(ImageWindow& window, QPainter& painter) {
    const ImageSelection& s = CurrentSelection();
    if (!s.of(window)) return;
    const QRect r = SelectionOutlineRect(window, s.sel);
    if (r.isEmpty()) return;
    // A dashed line over its own gaps stays visible on any image.
    const QRect edge = r.adjusted(0, 0, -1, -1);
    painter.save();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 1, Qt::SolidLine));
    // A 1-pixel pen paints one pixel more than the rectangle's width and height, hence the reduced
    // `edge`: a 20 by 10 outline is drawn from 19 by 9 and covers exactly 20 by 10.
    painter.drawRect(edge);
    painter.setPen(QPen(Qt::black, 1, Qt::DashLine));
    painter.drawRect(edge);
    painter.restore();
}

void SelectionTask::Stopped() {
    CurrentSelection().Clear();
}

int CropFromSelection(FrameWindow& frame, ImageWindow& window) {
    ImageSelection& s = CurrentSelection();
    if (!s.of(window)) return CropImageCommand(frame, window);
    // A copy, so the rectangle handed to CropImage stays the same even if the shared selection
    // changes while a question is open.
    const EditSelection sel = s.sel;
    const Status st = CropImage(window.record(), sel, OptionsOf(frame), frame.prompter());
    // A failed or declined crop leaves the selection in place for another try.
    if (!st) return ReportOutcome(frame.prompter(), st, nullptr);
    // The corners are pixels of the image before the crop and would not fit the new one.
    s.Clear();
    RefreshImageWindow(window);
    window.OptimizeWindowSize();
    return 0;
}

int ClipboardCommand(FrameWindow& frame, ImageWindow& window, int command) {
    ImageSelection& s = CurrentSelection();
    ImageRecord& r = window.record();
    const Dib& shown = Shown(r);
    if (command == cmd::Copy && !s.of(window)) {
        // Without a selection Copy takes the whole image as it looks.
        if (shown.null()) return Report(frame, msg::GeneralError);
        Dib all = shown;
        // Only 8-bit pixels get their colours from a palette; 24-bit pixels already carry them.
        if (all.bitCount() == 8) DibUseRgbColors(all, r.palette);
        PutOnClipboard(all);
        return 0;
    }
    if (!s.of(window)) return Report(frame, msg::SelectAreaFirst);
    const EditSelection sel = s.sel;
    if (sel.singlePixel()) return Report(frame, msg::SelectionSinglePixel);
    // This limit concerns selected areas only: a 24-bit image can be copied whole by the branch
    // above, but not in part.
    if (shown.bitCount() != 8) return Report(frame, msg::CutCopyNeeds8Bit);
    const SelectionRect rect = sel.normalized();
    Dib pixels;
    // The pixels are taken out before ClearSelection overwrites them. Delete has no use for them
    // and so cannot fail here for lack of memory.
    if (command != cmd::Delete) {
        pixels = CropPixels(shown, rect);
        if (pixels.null()) return Report(frame, msg::InsufficientMemory);
        DibUseRgbColors(pixels, r.palette);
    }
    if (command == cmd::Copy) {
        // One pixel by one was refused above, so this asks about strips such as 1 by 40, and only
        // for Copy.
        if ((rect.width() == 1 || rect.height() == 1) &&
            MessageBoxById(frame.prompter(), msg::SelectionNarrow, kButtonsYesNo | kIconQuestion) !=
                kAnswerYes)
            return msg::OperationCanceled;
        PutOnClipboard(pixels);
        return 0;
    }
    // Cut and Delete ask their questions in the clear; the clipboard changes only once the
    // pixels are cleared.
    const Status st =
        ClearSelection(r, sel, command == cmd::Cut, OptionsOf(frame), frame.prompter());
    if (!st) return ReportOutcome(frame.prompter(), st, nullptr);
    if (command == cmd::Cut) PutOnClipboard(pixels);
    s.Clear();
    RefreshImageWindow(window);
    return 0;
}

int PasteImage(FrameWindow& frame) {
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    Dib dib;
    if (mime && mime->hasFormat(kBmpMime)) {
        const QByteArray data = mime->data(kBmpMime);
        Dib decoded;
        // The span points into `data`, which therefore has to live until decoding is done.
        const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(data.constData()),
                                             static_cast<size_t>(data.size()));
        // A bitmap of another depth, say 4 bits, is dropped here, and the picture form gets its
        // turn.
        if (DecodeBmp(bytes, decoded).ok() && (decoded.bitCount() == 8 || decoded.bitCount() == 24))
            dib = std::move(decoded);
    }
    if (dib.null() && mime && mime->hasImage())
        dib = DibFromPicture(qvariant_cast<QImage>(mime->imageData()));
    if (dib.null()) {
        // Not a picture: text the worksheet can take goes there.
        WorksheetController* sheet = frame.worksheetController;
        if (sheet && sheet->CanPaste()) return sheet->Paste();
        return Report(frame, msg::ClipboardFormatUnusable);
    }
    ImageRecord record = CreateImageRecord(MakeImageName());
    record.SetImage(std::move(dib));
    record.hasFile = 0;
    record.modified = 1;
    if (!frame.CreateImageWindow(std::make_unique<ImageDocument>(std::move(record))))
        return Report(frame, msg::GeneralError);
    return 0;
}

void UpdateEditMenu(FrameWindow& frame) {
    QMdiSubWindow* active = frame.mdiArea()->currentSubWindow();
    // The test for null matters: with no active child and no worksheet window, two null pointers
    // would compare equal and the items would read as data commands.
    const bool data = active && active == frame.worksheetWindow();
    const int texts[4][3] = {{cmd::Cut, msg::CutDataItem, msg::CutImageItem},
                             {cmd::Copy, msg::CopyDataItem, msg::CopyImageItem},
                             {cmd::Paste, msg::PasteDataItem, msg::PasteImageItem},
                             {cmd::Delete, msg::DeleteDataItem, msg::DeleteImageItem}};
    for (const auto& t : texts)
        if (QAction* a = frame.action(t[0]))
            a->setText(QString::fromStdString(MessageText(data ? t[1] : t[2])));
    // Only Paste gets its state here; Cut, Copy and Delete keep the enabled states they had.
    if (data) {
        if (QAction* a = frame.action(cmd::Paste))
            a->setEnabled(frame.worksheetController && frame.worksheetController->CanPaste());
        return;
    }
    // Null when no child is active or the active one is of another kind; Cut, Copy and Delete are
    // then disabled.
    auto* image = qobject_cast<ImageWindow*>(active);
    const bool selected = image && CurrentSelection().of(*image);
    const QMimeData* mime = QGuiApplication::clipboard()->mimeData();
    const bool picture = mime && (mime->hasFormat(kBmpMime) || mime->hasImage());
    const std::pair<int, bool> states[] = {{cmd::Cut, selected},
                                           {cmd::Copy, image != nullptr},
                                           {cmd::Delete, selected},
                                           {cmd::Paste, picture}};
    for (auto [id, on] : states)
        if (QAction* a = frame.action(id)) a->setEnabled(on);
}

void RegisterSelectionCommands(FrameWindow& frame) {
    // The lambdas below keep this pointer, so the frame must outlive the menus and commands that
    // hold them.
    FrameWindow* f = &frame;
    if (QAction* cut = frame.action(cmd::Cut)) {
        // The menu is found through the Cut action; a toolbar holding the same action fails the
        // cast and is skipped.
        for (QObject* o : cut->associatedObjects()) {
            auto* menu = qobject_cast<QMenu*>(o);
            if (!menu) continue;
            QObject::connect(menu, &QMenu::aboutToShow, menu, [f] { UpdateEditMenu(*f); });
            QObject::connect(menu, &QMenu::aboutToHide, menu, [f] {
                f->UpdateImageCommands();
                f->UpdateDataCommands();
            });
        }
    }
    frame.RegisterModeTask(kSelectionMode, [] { return std::make_shared<SelectionTask>(); });
    // The selection belongs to one window: activating another one ends it.
    if (QMdiArea* mdi = frame.mdiArea()) {
        QObject::connect(mdi, &QMdiArea::subWindowActivated, mdi, [](QMdiSubWindow* w) {
            ImageSelection& s = CurrentSelection();
            // Qt reports null when no child is active, for instance when the application loses the
            // focus; the selection survives that, and the return to its own window.
            if (w && s.window && w != s.window) s.Clear();
        });
    }
    frame.RegisterFrameCommand(cmd::CropImage, [f] {
        ImageWindow* w = f->currentImageWindow();
        return w ? CropFromSelection(*f, *w) : 0;
    });
    // The worksheet takes Cut, Copy and Delete while it is active; another child that is not
    // an image window leaves the image alone.
    for (int id : {int(cmd::Cut), int(cmd::Copy), int(cmd::Delete)}) {
        frame.RegisterImageCommand(id, [f, id](ImageWindow& w, bool) {
            return ActiveIs(*f, w) ? ClipboardCommand(*f, w, id) : 0;
        });
    }
    // A frame command rather than an image command, since pasting needs no open image window.
    frame.RegisterFrameCommand(cmd::Paste, [f] { return PasteImage(*f); });
}

}  // namespace orvel
