#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QUrl>

#include <vector>

#include "form_fixture.h"
#include "main_window/user_guide.h"

namespace karvell::test {
namespace {

struct GuideRow {
    const char* name;
    std::vector<const char*> files;  // made under the folder that holds bin/
    const char* found;               // relative to that folder; empty: none
};

class FindUserGuideTest : public ::testing::TestWithParam<GuideRow> {};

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
    EXPECT_EQ(found, *row.found ? root + "/" + row.found : QString());
}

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

TEST_F(UserGuideTest, HelpMenuOpensTheGuideFileInTheViewer) {
    TForm1* f = makeForm();
    std::vector<QUrl> opened;
    f->setUrlOpener([&opened](const QUrl& url) {
        opened.push_back(url);
        return true;
    });
    f->ui().UserGuide1->trigger();

    // A build folder has no installed copy: the repository's guide is the one.
    const QString guide = findUserGuide(QCoreApplication::applicationDirPath(), repositoryUserGuide());
    ASSERT_FALSE(guide.isEmpty());
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], QUrl::fromLocalFile(guide));
    EXPECT_TRUE(opened[0].isLocalFile());
    EXPECT_TRUE(QFileInfo(opened[0].toLocalFile()).isFile());
    EXPECT_EQ(f->statusText(), "Opened the user guide " + guide);
    EXPECT_EQ(f->ui().UserGuide1->shortcut(), QKeySequence(QKeySequence::HelpContents));
}

TEST_F(UserGuideTest, NoViewerIsSaidInTheStatusLine) {
    TForm1* f = makeForm();
    f->setUrlOpener([](const QUrl&) { return false; });
    f->ui().UserGuide1->trigger();
    EXPECT_TRUE(f->statusText().startsWith("Cannot open the user guide /")) << f->statusText().toStdString();
    EXPECT_TRUE(f->statusText().endsWith("no program to show it was found"));
}

}  // namespace
}  // namespace karvell::test
