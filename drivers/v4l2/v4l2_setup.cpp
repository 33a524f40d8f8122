/*
 * Shows a modal Qt dialog for choosing the camera device and frame size. RunSetupDialog fills the
 * device list from ListDevices, and FillSizes queries the selected device for its name and sizes,
 * at the start and again whenever the device text changes. The caller's choice is written only
 * after the dialog is accepted with a /dev path, so until then it also serves as the size to
 * preselect.
 */
#include "v4l2_setup.h"

#include <algorithm>

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>

#include "v4l2_camera.h"

namespace orvel::v4l2 {

namespace {

void FillSizes(QComboBox* sizes, const std::string& device, std::pair<int, int> current,
               QLabel* card) {
    sizes->clear();
    std::string name;
    auto list = FrameSizes(device, &name);
    card->setText(name.empty() ? QStringLiteral("(no camera answers)")
                               : QString::fromStdString(name));
    // The current size stays selectable even if the device does not list it or cannot be opened,
    // so the box is never empty.
    if (std::find(list.begin(), list.end(), current) == list.end()) list.push_back(current);
    for (const auto& [w, h] : list) {
        sizes->addItem(QStringLiteral("%1 x %2").arg(w).arg(h), QSize(w, h));
        if (std::pair(w, h) == current) sizes->setCurrentIndex(sizes->count() - 1);
    }
}

}  // namespace

// parent must be null or a pointer that was converted to void* from QWidget*, since the cast back
// cannot adjust it.
bool RunSetupDialog(void* parent, SetupChoice& choice) {
    QDialog dialog(static_cast<QWidget*>(parent));
    dialog.setObjectName("V4L2_SETUP");
    dialog.setWindowTitle("Video4Linux Camera");
    auto* devices = new QComboBox(&dialog);
    devices->setObjectName("device");
    devices->setEditable(true);
    for (const std::string& d : ListDevices()) devices->addItem(QString::fromStdString(d));
    // A configured device that is unplugged is not in the list; adding it keeps the setting
    // visible.
    if (devices->findText(QString::fromStdString(choice.device)) < 0)
        devices->addItem(QString::fromStdString(choice.device));
    devices->setCurrentText(QString::fromStdString(choice.device));
    auto* card = new QLabel(&dialog);
    auto* sizes = new QComboBox(&dialog);
    sizes->setObjectName("size");
    FillSizes(sizes, choice.device, choice.size, card);
    // Connected after the first fill, so setting the initial text does not query the device twice.
    // Typing runs this for each edit, and a partial path just shows that no camera answers.
    // Capturing by reference works because exec returns before these locals end.
    QObject::connect(devices, &QComboBox::currentTextChanged, &dialog, [&](const QString& t) {
        FillSizes(sizes, t.toStdString(), choice.size, card);
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow("&Device:", devices);
    form->addRow("Camera:", card);
    form->addRow("Frame &size:", sizes);
    form->addRow(buttons);
    if (dialog.exec() != QDialog::Accepted) return false;
    const std::string device = devices->currentText().trimmed().toStdString();
    // DeviceFromSetting would read any other text back as /dev/video0, so it counts as no choice
    // and leaves the caller's values alone.
    if (device.rfind("/dev/", 0) != 0) return false;
    choice.device = device;
    const QSize s = sizes->currentData().toSize();
    // With no entry selected the data converts to an invalid QSize, and the earlier size is kept.
    if (s.isValid()) choice.size = {s.width(), s.height()};
    return true;
}

}  // namespace orvel::v4l2
