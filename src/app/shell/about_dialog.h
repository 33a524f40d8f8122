#pragma once
// "About Orvel": version, free memory, the program directory and the libraries and worksheet
// filters listed in ORVEL.INI with their versions.

#include <QDialog>
#include <string>

class QPlainTextEdit;

namespace orvel {

/// The "Additional Information" text: the start-up directory, then each listed INI section
/// with one line per key: service, library name (".DLL" added when it has no "."), version
/// from the program's registry, "Library not found." or "Badly formed line.".
std::string AboutListing(const std::string& programDir, const std::string& iniPath);

class AboutDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int kHelpContext = 49153;
    explicit AboutDialog(QWidget* parent = nullptr);
    QString listing() const;

  private:
    QPlainTextEdit* list_;
};

}  // namespace orvel
