#include <QApplication>

#include "app/windows.h"
#include "session/session.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The task bar name. The display name stays unset: Qt would append it to
    // every window title, and the captions must read exactly as they are.
    QCoreApplication::setApplicationName("Karvell");
    QGuiApplication::setDesktopFileName("karvell");

    karvell::Session session;
    TForm1 form(session);
    TMapForm editor(session);
    connectWindows(form, editor);
    // Only the main window's closing ends the program.
    editor.setAttribute(Qt::WA_QuitOnClose, false);
    form.show();
    return app.exec();
}
