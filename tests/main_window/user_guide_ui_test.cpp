/*
 * Checks where the user guide is looked for and how it is shown. The parameterised half builds
 * small folder trees in a temporary folder and compares the path findUserGuide returns. The other
 * half triggers the form's menu action and reads the guide window that comes up. There the form's
 * URL opener is replaced by a lambda before the action is triggered, so a click on the outside
 * button reports to the test and starts no real viewer.
 */
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>

#include <vector>

#include "form_fixture.h"
#include "main_window/guide_window.h"
#include "main_window/user_guide.h"

namespace karvell::test {
namespace {

struct GuideRow {
    const char* name;
    std::vector<const char*> files;  // made under the folder that holds bin/
    const char* found;               // relative to that folder; empty: none
};

class FindUserGuideTest : public ::testing::TestWithParam<GuideRow> {};

// The files of a row all hold the same single '#', so only their paths tell them apart.
TEST_P(FindUserGuideTest, PrefersTheInstalledHtml) {
    const GuideRow& row = GetParam();
    TempDir prefix;
    std::filesystem::create_directories(prefix / "bin");
    for (const char* file : row.files) {
        std::filesystem::create_directories((prefix / file).parent_path());
        writeBytes(prefix / file, {'#'});
    }
    const QString root = QString::fromStdString(prefix.path().string());
    const QString found = findUserGuide(root + "/bin", root + "/repo/docs/guide.md");
    // The installed copies lie in share/, beside the bin/ folder that is passed in. The comparison
    // is on text: with root /tmp/t the first row wants exactly
    // /tmp/t/share/doc/karvell/guide.html, and an answer still holding "bin/.." would fail.
    EXPECT_EQ(found, *row.found ? root + "/" + row.found : QString());
}

// The rows drop one candidate after another, which fixes the order: installed HTML, installed
// Markdown, repository copy. In the folder row, creating the parent of x turns guide.html itself
// into a folder, and with no other candidate present the answer must be empty.
INSTANTIATE_TEST_SUITE_P(
    Rows, FindUserGuideTest,
    ::testing::Values(
        GuideRow{"Everything",
                 {"share/doc/karvell/guide.html", "share/doc/karvell/guide.md", "repo/docs/guide.md"},
                 "share/doc/karvell/guide.html"},
        GuideRow{"InstalledMarkdown", {"share/doc/karvell/guide.md", "repo/docs/guide.md"},
                 "share/doc/karvell/guide.md"},
        GuideRow{"RepositoryOnly", {"repo/docs/guide.md"}, "repo/docs/guide.md"},
        // A folder of that name is no guide.
        GuideRow{"FolderNamedLikeTheGuide", {"share/doc/karvell/guide.html/x"}, ""},
        GuideRow{"Nothing", {}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

using UserGuideTest = FormTest;

TEST_F(UserGuideTest, F1ShowsTheGuideInTheProgramsOwnWindow) {
    TForm1* f = makeForm();
    std::vector<QUrl> opened;
    // The lambda holds a reference to opened, so the vector has to outlive each call of the
    // opener. Returning true reports that a viewer took the URL.
    f->setUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    EXPECT_EQ(f->ui().UserGuide1->shortcut(), QKeySequence(QKeySequence::HelpContents));
    // trigger() runs the action without a key press, which is why the shortcut is compared
    // separately above.
    f->ui().UserGuide1->trigger();

    // A build folder has no installed copy: the repository's guide is the one.
    const QString guide = findUserGuide(QCoreApplication::applicationDirPath(), repositoryUserGuide());
    // Stops here on an empty path, since two empty paths would pass the comparison with
    // guidePath() below.
    ASSERT_FALSE(guide.isEmpty());
    GuideWindow* window = f->guideWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->guidePath(), guide);
    EXPECT_EQ(window->firstHeading(), "Karvell user guide");
    // Its pictures are found beside it.
    EXPECT_FALSE(window->browser()->document()->resource(QTextDocument::ImageResource,
                                                          QUrl("guide-retile.png")).isNull());
    EXPECT_TRUE(opened.empty()) << "no outside viewer is needed";
    EXPECT_EQ(f->statusText(), "Opened the user guide " + guide);

    // The same window comes back on the second F1.
    f->ui().UserGuide1->trigger();
    EXPECT_EQ(f->guideWindow(), window);

    // One entry after this click also shows that neither of the two triggers before it went to the
    // opener.
    QTest::mouseClick(window->openOutsideButton(), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(guide));
}

TEST_F(UserGuideTest, NoOutsideViewerIsSaidInTheGuideWindow) {
    TForm1* f = makeForm();
    // Returning false plays the part of a system with no viewer for the file.
    f->setUrlOpener([](const QUrl&) { return false; });
    f->ui().UserGuide1->trigger();
    ASSERT_NE(f->guideWindow(), nullptr);
    QTest::mouseClick(f->guideWindow()->openOutsideButton(), Qt::LeftButton);
    // The label is found by its object name, so that name has to stay "GuideNote" in the window.
    const QString note = f->guideWindow()->findChild<QLabel*>("GuideNote")->text();
    EXPECT_TRUE(note.endsWith("no program to show it was found")) << note.toStdString();
    // A failed hand-over must leave the guide itself on show.
    EXPECT_EQ(f->guideWindow()->firstHeading(), "Karvell user guide");
}

}  // namespace
}  // namespace karvell::test
