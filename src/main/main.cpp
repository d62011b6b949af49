#include <QApplication>

#include "main/form1.h"
#include "maped/map_form.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The task bar name. The display name stays unset: Qt would append it to
    // every window title, and the captions must read exactly as they are.
    QCoreApplication::setApplicationName("Karvell");
    QGuiApplication::setDesktopFileName("karvell");

    Form1 = new TForm1;
    MapForm = new TMapForm;
    // Only the main window's closing ends the program.
    MapForm->setAttribute(Qt::WA_QuitOnClose, false);
    Form1->show();
    const int code = app.exec();
    delete MapForm;
    MapForm = nullptr;
    delete Form1;
    return code;
}
