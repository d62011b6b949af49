// Writes a picture of the map editor showing the whole map of a level, drawn
// with the level's own tileset, for the README. It drives the real windows:
// the level chosen as source, Map > "Edit Map", then View > "Whole Map".
//
// Usage: editor_screenshot LEVEL OUT.png
// Run it on a display tall enough for the whole map (about 1,100 pixels).

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPixmap>

#include <cstdio>

#include "app/connect_windows.h"
#include "session/session.h"
#include "widgets/picture_box.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: editor_screenshot LEVEL OUT.png\n");
        return 2;
    }
    karvell::Session session;
    TForm1 form(session);
    // Owned by the main window, so that it stays above it.
    auto* table = new TableWindow(session, &form);
    TMapForm editor(session);
    connectWindows(form, *table, editor);

    const karvell::Report loaded = session.acceptSourceLevel(argv[1]);
    if (!loaded.ok) {
        std::fprintf(stderr, "editor_screenshot: %s\n", loaded.text.c_str());
        return 1;
    }
    form.ui().EditSourceMap1->trigger();
    editor.ui().WholeMap1->trigger();

    // The pointer rests over the middle of the map, so the status line shows its cell.
    const QPoint at(512, 498);
    QMouseEvent move(QEvent::MouseMove, at, editor.ui().MapImg->mapToGlobal(at), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(editor.ui().MapImg, &move);

    // Let the window system map, lay out and paint the window.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 1500) QApplication::processEvents(QEventLoop::AllEvents, 50);

    if (!editor.grab().save(QString::fromLocal8Bit(argv[2]), "PNG")) {
        std::fprintf(stderr, "editor_screenshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
