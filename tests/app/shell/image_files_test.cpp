/*
 * Drives opening, saving, restoring and closing of images through the frame, then checks the
 * in-memory record, the files on disk and the questions that were asked. Replies are queued before
 * the command that needs them: file names in dialogs.saveNames, a dialogs.onDialog handler that
 * sets and ends an option dialog, and button answers through prompter.Push. The queues are
 * consumed in the order the questions come, and prompter.ids() keeps growing until Clear(). After
 * a close, processEvents() runs before the window list is checked, so that pending closing work is
 * done. Two plain tests cover the information text and generated names without a frame.
 */
#include <tiffio.h>

#include <QMdiArea>
#include <QRadioButton>
#include <filesystem>

#include "app/shell/image_file_dialogs.h"
#include "app/shell/image_files.h"
#include "core/base/file_util.h"
#include "core/base/msg.h"
#include "core/io/calibration_file.h"
#include "shell_fixture.h"

namespace orvel::test {
namespace {

using ImageFilesTest = ShellTest;
namespace fs = std::filesystem;

// Draws one pixel as a user edit would leave it: shown and modified. The plane is created as a
// 1-bit bitmap of the image's size on first use, so further calls add pixels to the same plane.
// Index counts from 0 while side files count from 1, so plane 0 is saved as .OV1 and plane 3 as
// .OV4.
void AddOverlay(ImageRecord& r, int index, int x, int y) {
    OverlayPlane& p = r.planes[static_cast<size_t>(index)];
    if (!p.created()) p.bitmap = DibCreate(r.width, r.height, 1);
    p.bitmap.setColor(1, ToRgb(p.rgbColor));
    MaskSetPixel(p.bitmap, x, y, 1);
    p.displayed = 1;
    p.modified = 1;
}

// Starts from the defaults so that fields not set here still hold defined values when two
// calibrations are compared.
Calibration SomeCalibration() {
    Calibration c = DefaultCalibration();
    c.spatialOn = 1;
    c.mode = kCalTwoPoints;
    c.a11 = 0.5;
    c.a22 = 0.5;
    c.lengthUnit = "um";
    c.areaUnit = "um^2";
    return c;
}

// An overlay loaded and left alone, whose side file cannot be written on Save As, is saved
// nowhere: it must count as modified so that closing asks.
TEST_F(ImageFilesTest, FailedSideFileWriteLeavesTheOverlayModified) {
    ImageWindow* w = OpenRamp("src.bmp", 40, 30);
    ASSERT_NE(w, nullptr);
    ImageRecord& r = w->record();
    AddOverlay(r, 0, 3, 4);
    // With the flag at 0 beforehand, the 1 expected at the end can only come from the save that
    // failed.
    r.planes[0].modified = 0;  // as if loaded from its side file
    r.modified = 0;
    // The entry inside keeps the directory from being removed as an empty one to make room for the
    // side file.
    fs::create_directories(dir.path / "blocked.OV1" / "inside");  // no file can take this name
    dialogs.saveNames.push_back(dir / "blocked.tif");
    dialogs.onDialog = [](QDialog&) { return int(QDialog::Accepted); };
    EXPECT_NE(frame->Command(cmd::SaveImageAs), 0);
    EXPECT_FALSE(prompter.ids().empty());
    EXPECT_EQ(r.planes[0].modified, 1);
    EXPECT_TRUE(w->HasChanges());
}

TEST_F(ImageFilesTest, SaveAsThenReopenGivesTheSameImageOverlaysAndCalibration) {
    ImageWindow* w = OpenRamp("src.bmp", 40, 30);
    ASSERT_NE(w, nullptr);
    ImageRecord& r = w->record();
    AddOverlay(r, 0, 3, 4);
    // The last column and row of the 40 x 30 image. Swapped coordinates would show up, since 39 is
    // no valid row. Plane 1 is skipped so that the file numbers are seen to follow the plane index
    // (.OV1, .OV3) and not a running count.
    AddOverlay(r, 2, 39, 29);
    r.calibration = SomeCalibration();
    r.palette[7] = Rgb{1, 2, 3};  // the LUT that is shown is written
    r.modified = 1;
    const std::string out = dir / "saved.tif";
    dialogs.saveNames.push_back(out);
    dialogs.onDialog = [](QDialog&) { return int(QDialog::Accepted); };  // separately, all kept

    EXPECT_EQ(frame->Command(cmd::SaveImageAs), 0);
    EXPECT_EQ(dialogs.dialogsRun, std::vector<std::string>{"SAVEOPTS"});
    EXPECT_EQ(r.fileName, out);
    EXPECT_EQ(r.modified, 0);
    EXPECT_EQ(r.planes[0].modified, 0);
    EXPECT_EQ(w->windowTitle(), "saved.tif (1x)");
    EXPECT_TRUE(fs::exists(dir / "saved.OV1"));
    EXPECT_FALSE(fs::exists(dir / "saved.OV2"));
    EXPECT_TRUE(fs::exists(dir / "saved.OV3"));
    EXPECT_TRUE(fs::exists(dir / "saved.CAL"));

    // The window must be gone before the path is opened again. A file that is still open would
    // bring up the already-open question and a copy with a generated name, and the checks below
    // are about what was read from disk.
    w->CloseWithoutAsking();
    QApplication::processEvents();
    ImageWindow* back = OpenPath(out);
    ASSERT_NE(back, nullptr);
    const ImageRecord& b = back->record();
    // The ramp is x + 3y, at most 39 + 87 = 126 at this size, so the mask never wraps and a
    // shifted row or column changes the values.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(DibGetPixel(b.image, x, y), (x + 3 * y) & 0xFF);
    EXPECT_EQ(b.palette[7], (Rgb{1, 2, 3}));
    EXPECT_EQ(MaskGetPixel(b.planes[0].bitmap, 3, 4), 1);
    EXPECT_EQ(MaskGetPixel(b.planes[2].bitmap, 39, 29), 1);
    EXPECT_FALSE(b.planes[1].created());
    EXPECT_EQ(b.planes[2].rgbColor, DefaultOverlayColor(2));
    // Comparing the encoded blocks covers whatever the encoding stores, without naming the fields
    // one by one.
    EXPECT_EQ(EncodeCalibrationBlock(b.calibration), EncodeCalibrationBlock(SomeCalibration()));
    EXPECT_EQ(b.hasFile, 1);
}

TEST_F(ImageFilesTest, SideFilesFoundInEitherCaseWrittenInUpperCase) {
    const std::string path = dir / "low.tif";
    WriteTestImage(path, GreyRamp(8, 8));
    // Written in lower case on purpose: the open must find it, and the save below must replace it
    // with the upper-case name.
    ASSERT_TRUE(WriteCalibrationFile(dir / "low.cal", SomeCalibration()).ok());
    ImageWindow* w = OpenPath(path);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->record().calibration.spatialOn, 1);
    EXPECT_EQ(w->record().calibration.lengthUnit, "um");
    AddOverlay(w->record(), 0, 1, 1);
    EXPECT_EQ(frame->Command(cmd::Save), 0);  // save under its name
    // This and the next check can hold together only on a file system that tells case apart;
    // elsewhere low.CAL and low.cal are one file.
    EXPECT_TRUE(fs::exists(dir / "low.CAL"));
    EXPECT_FALSE(fs::exists(dir / "low.cal"));
    EXPECT_TRUE(fs::exists(dir / "low.OV1"));
    EXPECT_EQ(w->record().fileName, path);  // the stored name keeps its case
}

TEST_F(ImageFilesTest, FormatFollowsTheExtension) {
    ImageWindow* w = OpenRamp("src.bmp", 8, 8);
    ASSERT_NE(w, nullptr);
    // The same window is saved again and again, and each success moves the record to the new name.
    // The last good name is therefore x.Bmp, which the rejected .gif must leave in place.
    for (const char* name : {"x.TIFF", "x.dib", "x.rle", "x.png", "x.Bmp"}) {
        dialogs.saveNames.push_back(dir / name);
        EXPECT_EQ(frame->Command(cmd::SaveImageAs), 0) << name;
        ImageFileRequest probe;
        probe.path = dir / name;
        ASSERT_TRUE(ImageFileOpen(probe).ok()) << name;
        const std::string n = name;
        // The search is case-sensitive and fitted to the names in the list: only x.TIFF contains
        // "TIF". A lower-case .tif added to the list would wrongly be expected to be BMP.
        const std::string want = n.find("TIF") != std::string::npos   ? "TIF"
                                 : n.find("png") != std::string::npos ? "PNG"
                                                                      : "BMP";
        EXPECT_EQ(probe.format, want) << name;
        // .rle is no format of its own: the file is a BMP whose pixels are run-length coded, so
        // only the compression tells it from the .dib and .bmp cases.
        if (std::string(name) == "x.rle") {
            EXPECT_EQ(probe.compression, "RLE8");
        }
    }
    dialogs.saveNames.push_back(dir / "x.gif");
    EXPECT_NE(frame->Command(cmd::SaveImageAs), 0);
    EXPECT_EQ(w->record().fileName, dir / "x.Bmp");
}

// Without overlays there is nothing to merge or keep apart, so Save As goes without the SAVEOPTS
// dialog.
TEST_F(ImageFilesTest, SaveOfAnImageWithoutOverlaysAsksNoOptions) {
    ASSERT_NE(OpenRamp("a.bmp"), nullptr);
    dialogs.saveNames.push_back(dir / "b.bmp");
    EXPECT_EQ(frame->Command(cmd::SaveImageAs), 0);
    EXPECT_TRUE(dialogs.dialogsRun.empty());
}

TEST_F(ImageFilesTest, CancelledOrFailedSavesLoseNothing) {
    ImageWindow* w = OpenRamp("a.bmp", 16, 16);
    ASSERT_NE(w, nullptr);
    ImageRecord& r = w->record();
    AddOverlay(r, 1, 5, 5);
    r.modified = 1;
    const std::string name = r.fileName;

    // Options dialog cancelled.
    dialogs.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    EXPECT_EQ(frame->Command(cmd::SaveImageAs), msg::OperationCanceled);
    // Name prompt cancelled.
    dialogs.onDialog = [](QDialog&) { return int(QDialog::Accepted); };
    // An empty name stands for a file dialog that was cancelled.
    dialogs.saveNames.push_back("");
    EXPECT_EQ(frame->Command(cmd::SaveImageAs), msg::OperationCanceled);
    // Merge chosen, but the write fails: overlays and pixels stay.
    dialogs.onDialog = [](QDialog& d) {
        d.findChild<QRadioButton*>("120")->setChecked(true);
        return int(QDialog::Accepted);
    };
    const Dib before = r.image;
    // The parent directory does not exist, so the write must fail. The overlay may be dropped and
    // the pixels replaced only once the merged file is written; otherwise the work would be lost
    // here.
    dialogs.saveNames.push_back(dir / "missing-dir/x.bmp");
    EXPECT_NE(frame->Command(cmd::SaveImageAs), 0);
    EXPECT_EQ(r.fileName, name);
    EXPECT_EQ(r.modified, 1);
    EXPECT_TRUE(r.planes[1].created());
    EXPECT_EQ(MaskGetPixel(r.planes[1].bitmap, 5, 5), 1);
    EXPECT_TRUE(r.image == before);
}

TEST_F(ImageFilesTest, CancelledMergeOrOpenChangesNothing) {
    ImageWindow* w = OpenRamp("a.bmp", 64, 64);
    ASSERT_NE(w, nullptr);
    ImageRecord& r = w->record();
    AddOverlay(r, 0, 5, 5);
    const Dib before = r.image;
    dialogs.onDialog = [](QDialog& d) {
        d.findChild<QRadioButton*>("120")->setChecked(true);
        return int(QDialog::Accepted);
    };
    // Both the options and the name are accepted; the cancel comes from the progress object while
    // the work runs. The record must stay as it was and no partial file may remain.
    dialogs.makeProgress = [] { return std::make_unique<CancelAfter>(1); };
    dialogs.saveNames.push_back(dir / "m.bmp");
    EXPECT_EQ(frame->Command(cmd::SaveImageAs), msg::OperationCanceled);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::OperationCanceled});
    EXPECT_TRUE(r.image == before);
    EXPECT_TRUE(r.planes[0].created());
    EXPECT_FALSE(fs::exists(dir / "m.bmp"));
}

TEST_F(ImageFilesTest, MergedSaveBurnsShownOverlaysIntoTheFile) {
    ImageWindow* w = OpenRamp("a.bmp", 16, 16);
    ASSERT_NE(w, nullptr);
    ImageRecord& r = w->record();
    AddOverlay(r, 0, 5, 5);
    dialogs.onDialog = [](QDialog& d) {
        d.findChild<QRadioButton*>("120")->setChecked(true);
        return int(QDialog::Accepted);
    };
    const std::string out = dir / "merged.bmp";
    dialogs.saveNames.push_back(out);
    EXPECT_EQ(frame->Command(cmd::SaveImageAs), 0);
    // Once burned in, the overlay is part of the image. The plane is removed and gets no side
    // file, or the same marks would exist twice.
    EXPECT_FALSE(r.planes[0].created());
    EXPECT_FALSE(fs::exists(dir / "merged.OV1"));
    ImageFileRequest probe;
    probe.path = out;
    ASSERT_TRUE(ImageFileOpen(probe).ok());
    Rgb c;
    // Compared by colour and not by index, because the palette entry that the merge picks for red
    // is not part of the rule.
    ASSERT_TRUE(DibColorOfIndex(probe.dib, DibGetPixel(probe.dib, 5, 5), &c));
    EXPECT_EQ(c, (Rgb{255, 0, 0}));
    // Image rows count from the bottom and window rows from the top: row 5 of 16 is drawn at 16 -
    // 1 - 5 = 10.
    EXPECT_EQ(Grab(w).pixel(5, 10), qRgb(255, 0, 0));
}

TEST_F(ImageFilesTest, HiddenOverlayLeftOutOfAMergeStillCountsAsUnsaved) {
    ImageWindow* w = OpenRamp("a.bmp", 16, 16);
    ASSERT_NE(w, nullptr);
    ImageRecord& r = w->record();
    AddOverlay(r, 0, 5, 5);
    AddOverlay(r, 1, 6, 6);
    r.planes[1].displayed = 0;  // hidden: not merged
    dialogs.onDialog = [](QDialog& d) {
        d.findChild<QRadioButton*>("120")->setChecked(true);
        return int(QDialog::Accepted);
    };
    dialogs.saveNames.push_back(dir / "merged.bmp");
    EXPECT_EQ(frame->Command(cmd::SaveImageAs), 0);
    EXPECT_FALSE(r.planes[0].created());
    ASSERT_TRUE(r.planes[1].created());
    EXPECT_FALSE(fs::exists(dir / "merged.OV2"));
    // The save succeeded, yet plane 1 is neither in the merged picture nor in a side file, so
    // memory holds its only copy.
    EXPECT_TRUE(w->HasChanges());
    prompter.Push(kAnswerCancel);
    EXPECT_FALSE(frame->QueryCloseImage(*w, true));
    // The question is about the overlays and not the image, whose own pixels have just been saved.
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::SaveChangedOverlays});
}

TEST_F(ImageFilesTest, SecondCopyGetsAGeneratedNameAndTheRealSideFiles) {
    const std::string path = dir / "cells.bmp";
    WriteTestImage(path, GreyRamp(16, 16));
    Dib plane = DibCreate(16, 16, 1);
    plane.setColor(1, Rgb{0, 255, 0});
    MaskSetPixel(plane, 1, 1, 1);
    WriteTestImage(dir / "cells.ov2", plane);  // found in either case

    // Asks nothing: the list checked below holds only the question of the second open.
    ASSERT_NE(OpenPath(path), nullptr);
    prompter.Push(kAnswerNo);
    EXPECT_EQ(OpenPath(path), nullptr);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::ImageAlreadyOpen});
    ImageWindow* copy = OpenPath(path);  // Yes by default
    ASSERT_NE(copy, nullptr);
    // rfind with position 0 matches only at the start, so this is a prefix test.
    EXPECT_EQ(copy->record().fileName.rfind("Image", 0), 0u);
    // The copy was read from a file but does not own it, so it counts as never saved and a plain
    // save cannot overwrite the file of the first window.
    EXPECT_EQ(copy->record().hasFile, 0);
    // The side files are looked up by the path that was opened, as the generated name has none.
    EXPECT_EQ(MaskGetPixel(copy->record().planes[1].bitmap, 1, 1), 1);
    EXPECT_EQ(ImageInformationLines(copy->record())[0], "File: (Never Saved)");
    // Without novice warnings no question is asked.
    frame->settings().noviceWarnings = false;
    prompter.Clear();
    ASSERT_NE(OpenPath(path), nullptr);
    EXPECT_TRUE(prompter.ids().empty());
}

TEST_F(ImageFilesTest, ClosePromptsAndTheirAnswers) {
    ImageWindow* w = OpenRamp("a.bmp");
    ASSERT_NE(w, nullptr);
    w->record().planes[1].bitmap = DibCreate(64, 48, 1);
    w->record().planes[1].modified = 1;  // only the green overlay changed
    prompter.Push(kAnswerCancel);
    EXPECT_FALSE(frame->QueryCloseImage(*w, true));
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::SaveChangedOverlays});
    // The style also carries bits other than the buttons; the mask keeps the button set alone.
    EXPECT_EQ(prompter.log()[0].style & kButtonMask, kButtonsYesNoCancel);

    // Now both the image and an overlay are modified. One question covers the two: only
    // SaveChangedImage is asked, and Yes writes the side file a.OV2 as well.
    w->record().modified = 1;
    prompter.Clear();
    prompter.Push(kAnswerYes);  // save under its name: succeeds, then closes
    EXPECT_TRUE(frame->QueryCloseImage(*w, true));
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::SaveChangedImage});
    QApplication::processEvents();
    EXPECT_TRUE(frame->imageWindows().isEmpty());
    EXPECT_TRUE(fs::exists(dir / "a.OV2"));
}

TEST_F(ImageFilesTest, YesSavesTheWindowBeingClosedNotTheActiveOne) {
    ImageWindow* a = OpenRamp("a.bmp");
    ImageWindow* b = OpenRamp("b.bmp");
    ASSERT_TRUE(a && b);
    // The ramp starts at 0 here, so 250 in the file can only come from this edit.
    a->record().image.row(0)[0] = 250;
    a->record().modified = 1;
    // With b active, a save that went to the active window would write b.bmp and lose the change
    // to a.
    frame->mdiArea()->setActiveSubWindow(b);
    prompter.Push(kAnswerYes);
    a->close();
    QApplication::processEvents();
    EXPECT_EQ(frame->imageWindows(), QList<ImageWindow*>{b});
    ImageFileRequest probe;
    probe.path = dir / "a.bmp";
    ASSERT_TRUE(ImageFileOpen(probe).ok());
    EXPECT_EQ(DibGetPixel(probe.dib, 0, 0), 250);
}

TEST_F(ImageFilesTest, CloseStopsWhenTheSaveDoesNotHappen) {
    ImageWindow* w = OpenRamp("a.bmp");
    ASSERT_NE(w, nullptr);
    w->record().hasFile = 0;  // Yes asks for a name
    w->record().modified = 1;
    prompter.Push(kAnswerYes);
    // The cancelled name prompt means nothing was saved, so the close must stop although the
    // answer was Yes.
    dialogs.saveNames.push_back("");
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(frame->imageWindows().size(), 1);
}

TEST_F(ImageFilesTest, CloseAllAsksEachAndStopsAtCancel) {
    ImageWindow* a = OpenRamp("a.bmp");
    ImageWindow* b = OpenRamp("b.bmp");
    ImageWindow* c = OpenRamp("c.bmp");
    ASSERT_TRUE(a && b && c);
    a->record().modified = 1;
    b->record().modified = 1;
    // No for a, then Cancel for b; c is unmodified and is not asked about. All three windows
    // remain, a included, so the questions are settled before any window closes.
    prompter.Push(kAnswerNo);
    prompter.Push(kAnswerCancel);
    frame->Command(cmd::CloseAll);
    QApplication::processEvents();
    EXPECT_EQ(prompter.ids(), (std::vector<int>{msg::SaveChangedImage, msg::SaveChangedImage}));
    EXPECT_EQ(frame->imageWindows().size(), 3);
    // Yes with a save that does not happen stops Close All as well.
    prompter.Clear();
    // The answers go to the windows in the order they were opened, so Yes falls on b, which has no
    // file and needs a name.
    b->record().hasFile = 0;
    prompter.Push(kAnswerNo);
    prompter.Push(kAnswerYes);
    dialogs.saveNames.push_back("");
    frame->Command(cmd::CloseAll);
    QApplication::processEvents();
    EXPECT_EQ(frame->imageWindows().size(), 3);
    prompter.Clear();
    prompter.Push(kAnswerNo);
    prompter.Push(kAnswerNo);
    frame->Command(cmd::CloseAll);
    QApplication::processEvents();
    EXPECT_TRUE(frame->imageWindows().isEmpty());
}

TEST_F(ImageFilesTest, ExitStopsOnCancel) {
    ImageWindow* w = OpenRamp("a.bmp");
    ASSERT_NE(w, nullptr);
    w->record().modified = 1;
    bool saved = false;
    // Replaces the hook that writes the settings, to show that it ran even though the exit was
    // then cancelled.
    frame->saveSettingsAndSession = [&] { saved = true; };
    prompter.Push(kAnswerCancel);
    frame->Command(cmd::Exit);
    QApplication::processEvents();
    EXPECT_TRUE(saved);  // settings are written before the questions
    EXPECT_TRUE(frame->isVisible());
    EXPECT_EQ(frame->imageWindows().size(), 1);
}

TEST_F(ImageFilesTest, RestoreMessagesAndReload) {
    Dib side = DibCreate(16, 16, 1);
    side.setColor(1, Rgb{255, 255, 0});
    MaskSetPixel(side, 2, 2, 1);
    // Must exist before the image is opened, as side files are read along with it. .OV4 becomes
    // plane 3.
    WriteTestImage(dir / "a.OV4", side);
    ImageWindow* w = OpenRamp("a.bmp", 16, 16);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(frame->Command(cmd::RestoreImage), msg::ImageNotModified);
    // A changed overlay is enough for a restore to be offered; the image's own modified flag stays
    // 0.
    w->record().planes[0].bitmap = DibCreate(16, 16, 1);
    w->record().planes[0].modified = 1;
    prompter.Push(kAnswerNo);
    EXPECT_EQ(frame->Command(cmd::RestoreImage), msg::OperationCanceled);
    EXPECT_EQ(prompter.ids(), (std::vector<int>{msg::ImageNotModified, msg::DiscardImageChanges}));
    w->record().zoom = 2;
    EXPECT_EQ(frame->Command(cmd::RestoreImage), 0);  // Yes: reloads the file and its side files
    QApplication::processEvents();
    ASSERT_EQ(frame->imageWindows().size(), 1);
    // The restore may put a new window in place of w, so the window is fetched again and w is not
    // used from here on.
    ImageWindow* fresh = frame->imageWindows()[0];
    // The plane made in memory had no side file, so nothing brings it back.
    EXPECT_FALSE(fresh->record().planes[0].created());
    EXPECT_EQ(MaskGetPixel(fresh->record().planes[3].bitmap, 2, 2), 1);  // side file reloaded
    EXPECT_EQ(fresh->record().zoom, 2);
    EXPECT_FALSE(fresh->HasChanges());
}

TEST_F(ImageFilesTest, RestoreWithoutAReadableFileKeepsTheWindow) {
    ImageWindow* w = OpenRamp("a.bmp", 16, 16);
    ASSERT_NE(w, nullptr);
    w->record().modified = 1;
    // With no file behind the image, the restore is refused before the disk matters.
    w->record().hasFile = 0;
    EXPECT_EQ(frame->Command(cmd::RestoreImage), msg::CantRestoreNeverSaved);
    w->record().hasFile = 1;
    const std::string path = w->record().fileName;
    {
        // The BMP signature with only 5 bytes in the file, less than the 14-byte file header: it
        // looks like a BMP but cannot be read.
        std::vector<uint8_t> junk = {'B', 'M', 1, 2, 3};
        ASSERT_TRUE(WriteFileAtomic(path, junk).ok());
    }
    prompter.Clear();
    EXPECT_EQ(frame->Command(cmd::RestoreImage), msg::GeneralError);
    // Only the last entry is checked, since the question about discarding changes may come before
    // the error.
    EXPECT_EQ(prompter.ids().back(), msg::GeneralError);
    EXPECT_EQ(frame->imageWindows().size(), 1);
    EXPECT_EQ(w->record().modified, 1);
    // A missing file has its own message, distinct from one that is there but unreadable.
    fs::remove(path);
    prompter.Clear();
    EXPECT_EQ(frame->Command(cmd::RestoreImage), msg::NoFileForImage);
}

TEST(ImageInformation, Lines) {
    ImageRecord r = CreateImageRecord("/data/CELLS.TIF", 0.5);
    // 1000 x 1000 pixels of 8 bits are 1,000,000 bytes. The 977 expected below shows that a
    // Kilobyte is counted as 1024 bytes.
    r.SetImage(DibCreate(1000, 1000, 8));
    r.hasFile = 1;
    r.planes[1].bitmap = DibCreate(1000, 1000, 1);
    r.planes[1].displayed = 1;
    // Created and modified but not displayed, so each row of the table is seen to read its own
    // flag. The image still reports Unmodified, because the overlay flags are listed apart from
    // its own.
    r.planes[3].bitmap = DibCreate(1000, 1000, 1);
    r.planes[3].modified = 1;
    const std::vector<std::string> want = {
        "File: /data/CELLS.TIF",
        "1000 x 1000 pixels,",
        "8 Monochrome bits per pixel.",
        "Magnification (Zoom): 0.500 ",
        "Image size: 977 Kilobytes",
        "Image Unmodified",
        "Overlays   \tRed  \tGreen  \tBlue  \tYellow",
        "Created    \t   \tx  \t   \tx",
        "Displayed  \t   \tx  \t   \t ",
        "Modified   \t   \t   \t   \tx",
    };
    EXPECT_EQ(ImageInformationLines(r), want);
}

TEST(ImageNames, Count) {
    // Declarators are evaluated from left to right, so a is drawn before b. Only the step between
    // them is checked, because other tests in the same process may already have used up numbers.
    const std::string a = MakeImageName(), b = MakeImageName();
    EXPECT_EQ(a.rfind("Image", 0), 0u);
    // Skips the five letters of "Image" to reach the number.
    EXPECT_EQ(std::stoi(b.substr(5)), std::stoi(a.substr(5)) + 1);
}

}  // namespace
}  // namespace orvel::test

namespace orvel::test {
namespace {

// What the reader changed is told on open: a 16-bit TIFF is scaled to 8 bits; and saving
// over such a file asks first.
TEST_F(ImageFilesTest, A16BitTiffSaysItWasScaledAndIsNeverOverwrittenSilently) {
    const std::string path = dir / "deep.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    ASSERT_NE(tif, nullptr);
    // TIFFSetField takes variable arguments and cannot convert them, so the type must fit the tag:
    // 32-bit unsigned for width and length, while the 16-bit tags below arrive as int.
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 4u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 2u);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    for (uint32_t row = 0; row < 2; ++row) {
        // One row of 4 samples, matching the width set above. The cast is needed because row is 32
        // bits wide and a braced initialiser does not allow narrowing.
        uint16_t line[4] = {1000, 1200, 1500, static_cast<uint16_t>(1700 + row)};
        ASSERT_EQ(TIFFWriteScanline(tif, line, row, 0), 1);
    }
    // Closing writes the directory that makes the file readable, so it must come before OpenPath.
    TIFFClose(tif);
    ImageWindow* w = OpenPath(path);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(prompter.ids(), std::vector<int>{msg::Note});
    EXPECT_NE(prompter.log().back().text.find("16"), std::string::npos)
        << prompter.log().back().text;

    // Saving over it would make it 8-bit: it asks first, Cancel and a cancelled Save As (Yes)
    // leave the file alone, No overwrites it, and then nothing is left to ask about.
    auto fileBits = [&] {
        // Reads the tag with libtiff itself, as the program's reader scales to 8 bits and would
        // hide the file's real depth. A file that cannot be opened gives 0, which fails either
        // comparison.
        TIFF* t = TIFFOpen(path.c_str(), "r");
        uint16_t bits = 0;
        if (t) TIFFGetField(t, TIFFTAG_BITSPERSAMPLE, &bits);
        if (t) TIFFClose(t);
        return int(bits);
    };
    w->record().modified = 1;
    prompter.Clear();
    prompter.Push(kAnswerCancel);
    EXPECT_EQ(frame->Command(cmd::Save), msg::OperationCanceled);
    // No name is queued, which here counts as a cancelled prompt.
    prompter.Push(kAnswerYes);  // Save As, whose name prompt is cancelled
    EXPECT_EQ(frame->Command(cmd::Save), msg::OperationCanceled);
    EXPECT_EQ(prompter.ids(),
              (std::vector<int>{msg::SavingOverWouldLose, msg::SavingOverWouldLose}));
    EXPECT_EQ(fileBits(), 16);
    prompter.Clear();
    prompter.Push(kAnswerNo);
    EXPECT_EQ(frame->Command(cmd::Save), 0);
    EXPECT_EQ(fileBits(), 8);
    // Marks the image changed again, so the silence below comes from the file now being 8-bit and
    // not from having nothing to save.
    w->record().modified = 1;
    prompter.Clear();
    EXPECT_EQ(frame->Command(cmd::Save), 0);
    EXPECT_TRUE(prompter.ids().empty());
}

}  // namespace
}  // namespace orvel::test
