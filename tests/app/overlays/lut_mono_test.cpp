// LUT Setup and Color to Mono through their menu commands.

#include <QLineEdit>

#include "../shell/shell_fixture.h"
#include "app/overlays/lut_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/qt_progress.h"
#include "core/base/messages.h"
#include "core/base/msg.h"
#include "core/overlay/lut.h"
#include "core/worksheet/worksheet.h"

namespace orvel::test {
namespace {

// Fixture for both commands. A script stored by Script() plays the user while the dialog is open,
// and the tests watch the record from inside it: the dialog changes record().palette as a preview,
// and a successful OK also changes the image's own table.
class LutMonoTest : public ShellTest {
  protected:
    void SetUp() override { ShellTest::SetUp(); }
    void Script(std::function<int(LutDialog&)> f) {
        // f is copied into the callback, but what f itself captures by reference must live until
        // the command has run. A dialog of another type fails the test and is rejected instead of
        // being passed on.
        dialogs.onDialog = [f](QDialog& d) {
            auto* t = dynamic_cast<LutDialog*>(&d);
            EXPECT_NE(t, nullptr);
            return t ? f(*t) : int(QDialog::Rejected);
        };
    }
    // A refused OK would leave the real dialog open; here it ends as Rejected, so the command sees
    // a cancel.
    static int Ok(LutDialog& d) {
        return d.TryOk() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    }
    // Entry i becomes 255 - i, a table that differs from the standard one, so a restored palette
    // can be told from a previewed one.
    static Palette Inverted() {
        Palette p;
        for (int i = 0; i < 256; ++i) p[i] = {uint8_t(255 - i), uint8_t(255 - i), uint8_t(255 - i)};
        return p;
    }
    ImageWindow* OpenDib(Dib dib, bool modified = false) {
        auto doc = std::make_unique<ImageDocument>(CreateImageRecord("c"));
        doc->record().SetImage(std::move(dib));
        doc->record().modified = modified;
        return frame->CreateImageWindow(std::move(doc));
    }
};

TEST_F(LutMonoTest, OpeningPreviewsTheRememberedTableAndCancelRestoresTheWindowsOwn) {
    ImageWindow* w = OpenRamp("l.bmp");
    // A reference to the live record, so the script sees the preview change while the dialog is
    // still open.
    ImageRecord& r = w->record();
    r.palette = Inverted();
    Script([&](LutDialog& d) {
        EXPECT_EQ(r.palette, StandardMonoLut());  // previewed at opening
        d.Type(154, "3");                         // typing chooses the monochrome rectangle
        EXPECT_EQ(d.settings().kind, LutKind::MonoRectangle);
        EXPECT_EQ(r.palette, MonoRectangleLut(3));
        EXPECT_EQ(r.palette[41], (Rgb{0, 0, 0}));
        // Frequency 3 puts the first step from black to white between entries 41 and 42, close to
        // 256 / 6 = 42.67.
        EXPECT_EQ(r.palette[42], (Rgb{255, 255, 255}));
        d.ChooseSpiralColour(SpiralAround::Green);
        EXPECT_EQ(r.palette, SpiralLut(1, SpiralAround::Green));
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(frame->Command(cmd::SetLuts), 0);
    EXPECT_EQ(r.palette, Inverted());
    EXPECT_EQ(r.modified, 0);
    EXPECT_EQ(frame->lastChoices().lut.kind, LutKind::StandardMono);  // only OK remembers
}

TEST_F(LutMonoTest, OkMakesTheTableTheImageAndIsRemembered) {
    ImageWindow* w = OpenRamp("l.bmp");
    ImageRecord& r = w->record();
    Script([&](LutDialog& d) {
        d.Type(157, "16");
        return Ok(d);
    });
    frame->Command(cmd::SetLuts);
    EXPECT_TRUE(prompter.ids().empty());  // saved image: no question
    EXPECT_EQ(r.modified, 1);
    // The image's own colour table, not just the palette the window displays through, which the
    // preview had already changed.
    EXPECT_EQ(r.image.palette(), PseudoSawtoothLut(16));
    EXPECT_EQ(frame->lastChoices().lut.kind, LutKind::PseudoSawtooth);
    // The next opening previews it.
    Script([&](LutDialog& d) {
        EXPECT_EQ(d.edit(157)->text(), "16");
        EXPECT_EQ(r.palette, PseudoSawtoothLut(16));
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::SetLuts);
}

TEST_F(LutMonoTest, OkChecksTheFieldsAndAsksBeforeChangingAnUnsavedImage) {
    ImageWindow* w = OpenRamp("l.bmp");
    ImageRecord& r = w->record();
    const Dib image = r.image;
    r.modified = 1;
    struct Case {
        int edit;
        const char* text;
        int id;
    } const cases[] = {{154, "0", msg::InvalidFrequency},
                       {157, "1000000", msg::InvalidFrequency},
                       {151, "-2", msg::InvalidSpiralTurns},
                       {215, "1", msg::InvalidLutColumn}};  // no worksheet here: no column is valid
    Script([&](LutDialog& d) {
        // Typing into a field also chooses its kind of table, so a case needs no other step before
        // OK. The messages are cleared in each round to show that exactly one comes.
        for (const Case& c : cases) {
            prompter.Clear();
            d.Type(c.edit, c.text);
            EXPECT_FALSE(d.TryOk()) << c.text;
            EXPECT_EQ(prompter.ids(), std::vector<int>{c.id}) << c.text;
        }
        d.Type(156, "4");
        prompter.Clear();
        prompter.Push(kAnswerNo);
        EXPECT_FALSE(d.TryOk());  // No to msg::IrreversibleUnsavedColor: the dialog stays
        EXPECT_EQ(prompter.ids(), std::vector<int>{msg::IrreversibleUnsavedColor});
        return int(QDialog::Rejected);
    });
    frame->Command(cmd::SetLuts);
    EXPECT_EQ(r.image, image);
}

TEST_F(LutMonoTest, WorksheetColumnsPreviewAsBytesAndABadRowIsNamedAtOk) {
    ImageWindow* w = OpenRamp("l.bmp");
    Worksheet sheet;
    for (int i = 0; i < 256; ++i) ASSERT_TRUE(sheet.PutWorksheetValue(i, 1, 255 - i).ok());
    ASSERT_TRUE(sheet.PutWorksheetValue(4, 1, 300).ok());  // row 5 as the user counts
    // Built directly instead of through the command, so that the test can hand it a worksheet of
    // its own.
    LutDialog d(*frame, *w, &sheet);
    // The dialog counts columns from 1, so "2" is the column filled above with index 1.
    d.Type(215, "2");
    // 300 - 256 = 44. The preview takes such a value without complaint, and the range check comes
    // at OK.
    EXPECT_EQ(w->record().palette[4], (Rgb{44, 44, 44}));  // previewed as its low byte
    EXPECT_EQ(w->record().palette[10], (Rgb{245, 245, 245}));
    EXPECT_FALSE(d.TryOk());
    ASSERT_EQ(prompter.ids(), std::vector<int>{msg::InvalidLutValue});
    EXPECT_EQ(prompter.log().front().text,
              "The LUT value in row 5, column 2 of the data worksheet is invalid.");
    d.Restore();
    EXPECT_EQ(w->record().palette, Palette::Gray());
}

TEST_F(LutMonoTest, ColourToMonoReplacesTheWindowKeepingTheCalibration) {
    Dib dib = DibCreate(4, 1, 8);
    Palette p = Palette::Gray();
    p[0] = {255, 0, 0};
    p[1] = {0, 255, 0};
    p[2] = {0, 0, 255};
    p[3] = {255, 255, 255};
    dib.setPalette(p);
    for (int x = 0; x < 4; ++x) dib.row(0)[x] = uint8_t(x);
    ImageWindow* w = OpenDib(dib);
    // A value the pixels do not determine, to show that the new window takes over the calibration.
    w->record().calibration.lengthUnit = "um";
    EXPECT_EQ(frame->Command(cmd::ColorToMono), 0);
    QApplication::processEvents();
    const auto windows = frame->imageWindows();
    ASSERT_EQ(windows.size(), 1);
    // Read from the frame's list, because the command has replaced the window that w points to.
    const ImageRecord& r = windows.front()->record();
    EXPECT_TRUE(DibIsGray8(r.image));
    // Red, green, blue and white. The first three add up to 67 + 88 + 99 = 254 while white gives
    // 255, so white is not the sum of the three separately rounded values.
    const uint8_t expected[] = {67, 88, 99, 255};
    for (int x = 0; x < 4; ++x) EXPECT_EQ(r.image.row(0)[x], expected[x]) << x;
    EXPECT_EQ(r.calibration.lengthUnit, "um");
    EXPECT_EQ(r.modified, 1);
    EXPECT_TRUE(prompter.ids().empty());

    // Already grey: refused.
    EXPECT_EQ(frame->Command(cmd::ColorToMono), msg::Requires8Or24Bit);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::Requires8Or24Bit});
}

// The real box, as it was titled when the work ended: it names the command, as every other
// progress box does.
TEST_F(LutMonoTest, ColourToMonoProgressBoxCarriesTheCommandsTitle) {
    // The title is read in the destructor because it may change while the work runs. The base part
    // still exists at that point, so box() can be asked; seen must outlive the progress object.
    struct TitleSeen : QtProgress {
        std::string* seen;
        explicit TitleSeen(std::string* s) : QtProgress("unset"), seen(s) {}
        ~TitleSeen() override { *seen = box() ? box()->windowTitle().toStdString() : "no box"; }
    };
    std::string title;
    dialogs.makeProgress = [&] { return std::make_unique<TitleSeen>(&title); };
    Dib dib = DibCreate(64, 48, 8);
    Palette p = Palette::Gray();
    // One coloured entry is enough; with a purely grey table the command would refuse the image.
    p[0] = {255, 0, 0};
    dib.setPalette(p);
    OpenDib(dib);
    ASSERT_EQ(frame->Command(cmd::ColorToMono), 0);
    EXPECT_EQ(title, "Color to Mono Image");
}

TEST_F(LutMonoTest, ColourToMonoOfAnUnsavedImageAsksAndNoChangesNothing) {
    Dib dib = DibCreate(2, 2, 8);
    Palette p = Palette::Gray();
    p[0] = {255, 0, 0};
    dib.setPalette(p);
    ImageWindow* w = OpenDib(dib, true);
    prompter.Push(kAnswerNo);
    EXPECT_EQ(frame->Command(cmd::ColorToMono), msg::OperationCanceled);
    EXPECT_EQ(prompter.ids(), std::vector<int>{msg::IrreversibleUnsaved});
    ASSERT_EQ(frame->imageWindows().size(), 1);
    // The same window object: answering No must not replace it.
    EXPECT_EQ(frame->imageWindows().front(), w);

    // A 24-bit image has no table to set.
    prompter.Clear();
    OpenDib(DibCreate(2, 2, 24));
    EXPECT_EQ(frame->Command(cmd::SetLuts), msg::Requires8BitTypo);
    // The order counts: first that the command does not suit a colour image, then what it
    // requires.
    EXPECT_EQ(prompter.ids(),
              (std::vector<int>{msg::InappropriateForColor, msg::Requires8BitTypo}));
}

}  // namespace
}  // namespace orvel::test
