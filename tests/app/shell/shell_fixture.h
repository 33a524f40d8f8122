#pragma once
// A frame with a scripted prompter and scripted file choosers and dialog runner, so no test
// ever waits on a modal dialog.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include <cstdlib>
#include <filesystem>
#include "app/shell/commands.h"
#include "app/shell/frame_window.h"
#include "app/shell/image_canvas.h"
#include "app/shell/image_window.h"
#include "core/image/dib.h"
#include "core/io/image_file.h"
#include "temp_dir.h"

namespace orvel::test {

class ScriptedDialogs : public ShellDialogs {
  public:
    std::deque<std::string> openNames;    ///< answers of the open dialog ("" = cancel)
    std::deque<std::string> saveNames;    ///< answers of the save dialog ("" = cancel)
    std::vector<std::string> dialogsRun;  ///< object names of the modal dialogs run
    std::vector<int> helpContexts;
    /// What a modal dialog does; accepts as it is by default.
    std::function<int(QDialog&)> onDialog = [](QDialog&) { return int(QDialog::Accepted); };
    std::string lastFilter;
    /// The progress of long operations; never cancels unless a test says otherwise.
    std::function<std::unique_ptr<Progress>()> makeProgress = [] {
        return std::make_unique<NullProgress>();
    };

    std::string ChooseOpenImage(const std::string& filter) override {
        lastFilter = filter;
        return Pop(openNames);
    }
    std::string ChooseSaveImage(const std::string&) override { return Pop(saveNames); }
    std::deque<std::string> sessionNames;  ///< answers of the session dialogs ("" = cancel)
    std::string ChooseSessionFile(bool, const std::string&) override { return Pop(sessionNames); }
    std::deque<std::string> pipelineNames;  ///< answers of the pipeline file dialogs ("" = cancel)
    std::string ChoosePipelineFile(bool, const std::string&) override { return Pop(pipelineNames); }
    int RunDialog(QDialog& dialog, int helpContext) override {
        dialogsRun.push_back(dialog.objectName().toStdString());
        helpContexts.push_back(helpContext);
        return onDialog(dialog);
    }
    std::unique_ptr<Progress> MakeProgress(const std::string&) override { return makeProgress(); }

  private:
    static std::string Pop(std::deque<std::string>& q) {
        if (q.empty()) return {};
        std::string s = q.front();
        q.pop_front();
        return s;
    }
};

/// An 8-bit grey image whose pixel (x, y) is (x + 3·y) mod 256.
inline Dib GreyRamp(int w, int h) {
    Dib d = DibCreate(w, h, 8);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) d.row(y)[x] = static_cast<uint8_t>((x + 3 * y) & 0xFF);
    return d;
}

/// Writes `dib` as the extension says, and as a BMP for any other name (side files).
inline void WriteTestImage(const std::string& path, const Dib& dib) {
    ImageFileRequest r;
    r.path = path;
    r.dib = dib;
    ASSERT_TRUE(ImageFileSave(r).ok()) << path;
}

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        settings.noviceWarnings = true;
        settings.confirmModifications = true;
        frame = std::make_unique<FrameWindow>(prompter, dialogs, settings);
        frame->resize(1000, 800);
        frame->show();
    }
    /// On a real display the window manager maps and activates the frame some time after
    /// show(); events that arrived meanwhile would land in the middle of a test. Waited for
    /// on the first open, so fixtures can finish connecting the frame before events run.
    void SettleFrame() {
        if (settled_ || QGuiApplication::platformName() == "offscreen") return;
        settled_ = true;
        EXPECT_TRUE(QTest::qWaitForWindowActive(frame.get()));
    }
    void TearDown() override {
        for (ImageWindow* w : frame->imageWindows()) w->CloseWithoutAsking();
        frame.reset();
    }

    /// Writes a ramp image to `name` in the temp dir and opens it through File Open.
    ImageWindow* OpenRamp(const std::string& name, int w = 64, int h = 48) {
        const std::string path = dir / name;
        WriteTestImage(path, GreyRamp(w, h));
        return OpenPath(path);
    }
    ImageWindow* OpenPath(const std::string& path) {
        SettleFrame();
        const auto before = frame->imageWindows().size();
        dialogs.openNames.push_back(path);
        frame->Command(cmd::OpenImage);
        QApplication::processEvents();
        const auto list = frame->imageWindows();
        return list.size() > before ? list.last() : nullptr;
    }
    QImage Grab(ImageWindow* w) {
        QApplication::processEvents();
        return w->view()->viewport()->grab().toImage();
    }

    TempDir dir;
    ScriptedPrompter prompter;
    ScriptedDialogs dialogs;
    ShellSettings settings;
    std::unique_ptr<FrameWindow> frame;
    bool settled_ = false;
};

}  // namespace orvel::test
