/*
 * Builds the About box and the text report it shows. AboutListing() makes the report from the
 * settings file and the library registry without touching a widget, so it can be called without a
 * dialog; the constructor puts its result in a read-only text field, and listing() reads it back
 * from there.
 */
#include "app/shell/about_dialog.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>
#include <algorithm>

#include "app/shell/library_check.h"
#include "app/shell/system_info.h"
#include "core/base/messages.h"
#include "core/base/profile.h"
#include "core/base/settings.h"

namespace orvel {

namespace {

// Turns " \tabc \r" into "abc" and a blank string into an empty one. The early return matters:
// past it a non-blank character exists, so find_last_not_of() cannot fail.
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

constexpr const char* kListedSections[] = {"Libraries", "Tarvik DW Import Filters",
                                           "Tarvik DW Export Filters"};

}  // namespace

// One line results per key. A key "&Scan" with the value "scan , 2" gives the service "Scan" and
// the library "scan.DLL".
std::string AboutListing(const std::string& programDir, const std::string& iniPath) {
    std::string text = FormatMessage("Startup Directory: %s", programDir);
    Profile ini;
    ini.Load(iniPath);  // a missing or unreadable file lists empty sections
    for (const char* section : kListedSections) {
        text += FormatMessage("\n%s:\nService\tLibrary\tVersion\n", section);
        for (const std::string& key : ini.Keys(section)) {
            const std::string value = ini.Get(section, key).value_or("");
            std::string service = key;
            service.erase(std::remove(service.begin(), service.end(), '&'), service.end());
            text += service + ":\t";
            // Without a comma, find() returns npos and the whole value is taken as the library
            // name. A value that is empty, blank or starts with a comma leaves no name and is
            // listed as badly formed.
            std::string library = Trim(value.substr(0, value.find(',')));
            if (library.empty()) {
                text += "Badly formed line.\n";
                continue;
            }
            if (library.find('.') == std::string::npos) library += ".DLL";
            // Only the program's own registry is consulted; nothing named here is loaded.
            const auto lib = FindLibrary(library);
            text += library + "\t" + (lib ? lib->text : std::string("Library not found.")) + "\n";
        }
    }
    return text;
}

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
    setObjectName("ABOUTBOX");
    setWindowTitle("About Orvel");
    auto* layout = new QVBoxLayout(this);
    auto* title = new QLabel("<b>Orvel</b><br>Image Analysis", this);
    auto* version = new QLabel(QString("Version %1").arg(ORVEL_VERSION), this);
    version->setObjectName("202");
    // A negative result is shown as 0 KB; otherwise the bytes are divided by 1024 and rounded
    // down, so 2047 bytes read as 1 KB.
    const int64_t free = AvailableMemoryBytes();
    auto* memory = new QLabel(
        QString::fromStdString(FormatMessage("Memory: %ld KB Free", free >= 0 ? free / 1024 : 0)),
        this);
    memory->setObjectName("100");
    QString libs;
    for (const auto& lib : LinkedLibraries()) libs += QString::fromStdString(lib.text) + "\n";
    auto* built = new QLabel(libs.trimmed(), this);
    list_ = new QPlainTextEdit(this);
    list_->setObjectName("205");
    list_->setReadOnly(true);
    // The listing separates its columns with tabs; stops 14 spaces wide line up service, library
    // and version for names shorter than that.
    list_->setTabStopDistance(fontMetrics().horizontalAdvance(' ') * 14);
    list_->setPlainText(QString::fromStdString(
        AboutListing(ProgramDirectory(), SettingsFilePath(ProgramDirectory()))));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(title);
    layout->addWidget(version);
    layout->addWidget(memory);
    layout->addWidget(built);
    layout->addWidget(new QLabel("Additional Information:", this));
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(460, 380);
}

QString AboutDialog::listing() const {
    return list_->toPlainText();
}

}  // namespace orvel
