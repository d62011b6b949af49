/*
 * Renders a guide file in a text browser inside the program and hands the same file to an outside
 * program when the button is pressed. showGuide remembers the path before it checks the file, so
 * the button acts on the last guide asked for, even one that could not be read. The note line
 * beside the button carries the file's path or the reason for a failure.
 */
#include "main_window/guide_window.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QUrl>
#include <QVBoxLayout>

GuideWindow::GuideWindow(QWidget* parent)
    : QWidget(parent, Qt::Window), browser_(new QTextBrowser(this)), note_(new QLabel(this)),
      openOutside_(new QPushButton("Open in browser", this)),
      openUrl_([](const QUrl& url) { return QDesktopServices::openUrl(url); }) {
    setObjectName("GuideWindow");
    setWindowTitle("Karvell user guide");
    browser_->setObjectName("GuideBrowser");
    // Web links leave for the browser; the guide's own links stay here.
    browser_->setOpenExternalLinks(true);
    note_->setObjectName("GuideNote");
    openOutside_->setObjectName("GuideOpenOutside");
    connect(openOutside_, &QPushButton::clicked, this, &GuideWindow::openOutside);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(note_, 1);
    bottom->addWidget(openOutside_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(browser_, 1);
    layout->addLayout(bottom);
    resize(820, 700);
}

bool GuideWindow::showGuide(const QString& path) {
    path_ = path;
    const QFileInfo info(path);
    if (!info.isFile() || !info.isReadable()) {
        // Empties the page so that an earlier guide does not stay on show above the error.
        browser_->clear();
        note_->setText(QString("Cannot read the user guide %1").arg(path));
        return false;
    }
    // The suffix decides the format, whatever its case: "GUIDE.MD" is read as Markdown, every
    // other suffix as HTML.
    const bool markdown = info.suffix().compare("md", Qt::CaseInsensitive) == 0;
    // The file's own URL is the base its pictures are found from.
    browser_->setSource(QUrl::fromLocalFile(info.absoluteFilePath()),
                        markdown ? QTextDocument::MarkdownResource : QTextDocument::HtmlResource);
    note_->setText(info.absoluteFilePath());
    return true;
}

QString GuideWindow::firstHeading() const {
    // Ordinary paragraphs have heading level 0, so a guide without headings gives an empty string.
    for (QTextBlock block = browser_->document()->begin(); block.isValid(); block = block.next())
        if (block.blockFormat().headingLevel() > 0) return block.text();
    return {};
}

void GuideWindow::openOutside() {
    if (path_.isEmpty()) return;
    if (!openUrl_(QUrl::fromLocalFile(path_)))
        note_->setText(QString("Cannot open %1 outside Karvell: no program to show it was found").arg(path_));
}
