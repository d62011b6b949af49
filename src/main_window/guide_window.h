#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;
class QTextBrowser;
class QUrl;

// The user guide shown by the program itself, so that Help needs no outside
// viewer. Markdown and HTML guides both render with their pictures; links to
// the web go to the desktop's browser.
class GuideWindow : public QWidget {
    Q_OBJECT
public:
    using UrlOpener = std::function<bool(const QUrl&)>;

    explicit GuideWindow(QWidget* parent = nullptr);

    // Shows the guide file; false (and the window says why) when it cannot be read.
    bool showGuide(const QString& path);
    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    QTextBrowser* browser() const { return browser_; }
    QPushButton* openOutsideButton() const { return openOutside_; }
    QString guidePath() const { return path_; }
    // The first heading of the guide shown, as a reader sees it.
    QString firstHeading() const;

private:
    void openOutside();

    QTextBrowser* browser_;
    QLabel* note_;
    QPushButton* openOutside_;
    QString path_;
    UrlOpener openUrl_;
};
