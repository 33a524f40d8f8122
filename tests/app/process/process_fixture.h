#pragma once
// A frame with the process commands, and images made in memory rather than read from files.

#include <QComboBox>
#include <QLineEdit>
#include <memory>

#include "../shell/shell_fixture.h"
#include "core/image/image_record.h"
#include "core/process/gray_filters.h"

namespace orvel::test {

class ProcessTest : public ShellTest {
  protected:
    /// Opens a window for `dib` named `name`, as if it had been read from a file.
    ImageWindow* Show(Dib dib, const std::string& name = "a.bmp") {
        ImageRecord r = CreateImageRecord(dir / name);
        r.SetImage(std::move(dib));
        r.hasFile = 1;
        ImageWindow* w = frame->CreateImageWindow(std::make_unique<ImageDocument>(std::move(r)));
        QApplication::processEvents();
        return w;
    }
    /// Runs command `id`; `script` plays the part of the user in the modal dialog it opens.
    template <class D>
    int RunWith(int id, std::function<int(D&)> script) {
        dialogs.onDialog = [script](QDialog& d) {
            auto* dialog = qobject_cast<D*>(&d);
            EXPECT_NE(dialog, nullptr) << d.objectName().toStdString();
            return dialog ? script(*dialog) : int(QDialog::Rejected);
        };
        return frame->Command(id);
    }
};

/// An 8-bit image with a colour table that is not grey.
inline Dib ColourImage(int w, int h) {
    Dib d = GreyRamp(w, h);
    Palette p = d.palette();
    p[1] = Rgb{255, 0, 0};
    d.setPalette(p);
    return d;
}

}  // namespace orvel::test
