#include <QApplication>
#include <QIcon>
#include <QTimer>

#include <cstdio>

#include "app/command_line.h"
#include "app/connect_windows.h"
#include "session/session.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The task bar name. The display name stays unset: Qt would append it to
    // every window title, and the captions must read exactly as they are.
    QCoreApplication::setOrganizationName("Karvell");
    QCoreApplication::setApplicationName("Karvell");
    QCoreApplication::setApplicationVersion(KARVELL_VERSION);
    QGuiApplication::setDesktopFileName("karvell");
    // The installed icon, for the title bar and the task bar under X11.
    QApplication::setWindowIcon(QIcon::fromTheme("karvell"));

    const CommandLine line = parseCommandLine(QCoreApplication::arguments());
    if (line.exitStatus) {
        std::fputs(qPrintable(line.message), *line.exitStatus == 0 ? stdout : stderr);
        return *line.exitStatus;
    }

    karvell::Session session;
    TForm1 form(session);
    // Owned by the main window, so that it stays above it.
    auto* table = new TableWindow(session, &form);
    TMapForm editor(session);
    editor.setToolPanelsShown(true);
    connectWindows(form, *table, editor);
    // Only the main window's closing ends the program.
    editor.setAttribute(Qt::WA_QuitOnClose, false);
    openStartLevel(form, line.level);
    form.show();
    if (line.quitAfterStart)
        QTimer::singleShot(0, &app, [&form] {
            std::printf("%s\n", qPrintable(form.statusText()));
            QCoreApplication::quit();
        });
    return app.exec();
}
