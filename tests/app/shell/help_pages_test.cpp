// The help pages: every help context number the program can ask for has a page that says
// more than its title, every link and picture of a page resolves, and every measurement of
// the catalogue is defined.

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "app/measure/measure_setup_dialog.h"
#include "app/shell/commands.h"
#include "app/shell/help_window.h"
#include "app/shell/mouse_tasks.h"
#include "core/measure/measure_catalogue.h"

namespace orvel::test {
namespace {

/// Help contexts named in the program's sources: help-context constants, the dialogs that
/// carry their context, and literal numbers handed to ShowHelp or RunDialog.
std::set<int> ContextsInSources() {
    const QRegularExpression patterns[] = {
        QRegularExpression(R"([Hh]elp\w*Context\w*\s*=\s*(\d{4,5})\b)"),
        QRegularExpression(R"(HelpingDialog\((\d{4,5})\b)"),
        QRegularExpression(R"(ShowHelp\((\d{4,5})\))"),
        QRegularExpression(R"(RunDialog\([^,()]+,\s*(\d{4,5})\))"),
    };
    std::set<int> found;
    const std::filesystem::path app = std::filesystem::path(ORVEL_SOURCE_DIR) / "src" / "app";
    for (const auto& entry : std::filesystem::recursive_directory_iterator(app)) {
        const auto ext = entry.path().extension();
        if (ext != ".cpp" && ext != ".h") continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        const QString source = QString::fromStdString(text.str());
        for (const QRegularExpression& re : patterns)
            for (auto it = re.globalMatch(source); it.hasNext();)
                found.insert(it.next().captured(1).toInt());
    }
    return found;
}

std::set<int> AllContexts() {
    std::set<int> all = ContextsInSources();
    all.insert(kHelpIndexContext);
    for (int mode : {kFloodMode, kManualMode, kAnnotationMode, kSelectionMode, 0})
        all.insert(CurrentModeHelpContext(mode));
    for (int dialog : {kDlgManual, kDlgFlood, kDlgAuto})
        all.insert(MeasureSetupDialog::HelpContext(dialog));
    return all;
}

QString Resource(const QString& name) {
    QFile f(":/help/" + name);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll());
}

/// The words of a page beyond its title and heading.
int BodyWords(QString html) {
    html.remove(
        QRegularExpression("<title>.*</title>", QRegularExpression::DotMatchesEverythingOption));
    html.remove(QRegularExpression("<h[12]>.*?</h[12]>"));
    html.remove(QRegularExpression(">[^<]*Help index<"));
    html.replace(QRegularExpression("<[^>]*>"), " ");
    return html.split(QRegularExpression("\\s+"), Qt::SkipEmptyParts).size();
}

TEST(HelpPages, EveryContextTheProgramAsksForHasAPageWithContent) {
    const std::set<int> contexts = AllContexts();
    // The scan must see the dialogs' constants, or the check below would be empty.
    ASSERT_GE(contexts.size(), 25u);
    for (int context : contexts) {
        SCOPED_TRACE(context);
        ASSERT_TRUE(HelpWindow::HasPage(context));
        EXPECT_GE(BodyWords(Resource(QString("%1.html").arg(context))), 40);
    }
}

TEST(HelpPages, LinksAndPicturesResolve) {
    const QRegularExpression ref(R"re((?:href|src)="([^"#]+)")re");
    std::set<QString> pages = {"measurements.html"};
    for (int context : AllContexts()) pages.insert(QString("%1.html").arg(context));
    for (const QString& page : pages) {
        const QString html = Resource(page);
        ASSERT_FALSE(html.isEmpty()) << page.toStdString();
        for (auto it = ref.globalMatch(html); it.hasNext();) {
            const QString target = it.next().captured(1);
            EXPECT_TRUE(QFile::exists(":/help/" + target))
                << page.toStdString() << " → " << target.toStdString();
        }
    }
}

TEST(HelpPages, EveryMeasurementIsDefined) {
    const QString html = Resource("measurements.html");
    for (const MeasureInfo& m : MeasureCatalogue())
        EXPECT_TRUE(html.contains(QString::fromUtf8(m.caption))) << m.caption;
    // Each object measurement says how it is computed and in what unit.
    for (const char* words :
         {"diameter of the circle of equal area", "4π · Area / Perim²", "Perim² / Area",
          "N · e<sub>x</sub> · e<sub>y</sub>", "1-pixel border", "calibrated", "Undefined"})
        EXPECT_TRUE(html.contains(QString::fromUtf8(words)) ||
                    Resource("58373.html").contains(QString::fromUtf8(words)))
            << words;
}

}  // namespace
}  // namespace orvel::test
