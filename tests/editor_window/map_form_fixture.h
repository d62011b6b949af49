#pragma once
// The editor window tests' fixture: both windows on one session, run in a
// fresh working folder, and ways to read what the map bitmap shows.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QTest>

#include <filesystem>
#include <optional>
#include <ostream>
#include <vector>

#include "app/connect_windows.h"
#include "editor_window/map_form.h"
#include "main_window/form1.h"
#include "scripted_asker.h"
#include "test_support.h"
#include "tileset/tile_grid.h"
#include "widgets/picture_box.h"
#include "widgets/spin_box.h"

namespace karvell::test {

struct Colour {
    int r, g, b;
    friend bool operator==(const Colour&, const Colour&) = default;
};

inline std::ostream& operator<<(std::ostream& out, const Colour& c) {
    return out << "(" << c.r << ", " << c.g << ", " << c.b << ")";
}

inline Colour colourOf(QRgb pixel) { return {qRed(pixel), qGreen(pixel), qBlue(pixel)}; }

// A 304 x 160 tileset whose every pixel differs from its neighbours and from
// every cell colour's pattern, so a misplaced or missing copy shows.
inline karvell::Image patternTileset() {
    karvell::Image image(karvell::kGridWidth, karvell::kGridHeight, 24);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y,
                           {static_cast<std::uint8_t>(x * 7 + 1), static_cast<std::uint8_t>(y * 13),
                            static_cast<std::uint8_t>(201 + (x + y) % 3)});
    return image;
}

inline void sendMove(QWidget* widget, QPoint at, Qt::MouseButtons buttons) {
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

class MapEditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        cwd_.emplace(dir_.path());
        Form1 = new TForm1(session_);
        Table = new TableWindow(session_, Form1);
        MapForm = new TMapForm(session_);
        connectWindows(*Form1, *Table, *MapForm);
        const Asker asker = scriptedAsker(asked, answers);
        MapForm->setAsker(asker);
        Form1->setAsker(asker);
        session_.translation().setTargetTileset(karvell::Image());
    }

    void TearDown() override {
        delete MapForm;
        delete Form1;
        cwd_.reset();
    }

    // What "Edit Map" does around the load: the view in the middle, then show.
    void openEditor() {
        MapForm->showFromEditMap();
        MapForm->scrollTo(512, 512);
        ASSERT_TRUE(MapForm->editorActive());
    }

    void useTileset() { session_.translation().setTargetTileset(patternTileset()); }

    const QImage& bitmap() const { return MapForm->ui().MapImg->picture(); }

    QPoint cellOrigin(int x, int y) const { return {16 * (x - MapForm->viewLeft()), 16 * (y - MapForm->viewTop())}; }

    // Every pixel of the cell's square is the given colour.
    ::testing::AssertionResult showsColour(int x, int y, Colour colour) const {
        const QPoint o = cellOrigin(x, y);
        for (int dy = 0; dy < 16; ++dy)
            for (int dx = 0; dx < 16; ++dx) {
                const Colour got = colourOf(bitmap().pixel(o.x() + dx, o.y() + dy));
                if (!(got == colour))
                    return ::testing::AssertionFailure()
                           << "cell (" << x << ", " << y << ") pixel (" << dx << ", " << dy
                           << ") is " << got << ", expected " << colour;
            }
        return ::testing::AssertionSuccess();
    }

    // The cell's square is the tile picture of code, pixel for pixel.
    ::testing::AssertionResult showsTile(int x, int y, int code) const {
        const QPoint o = cellOrigin(x, y);
        const karvell::Rect tile = karvell::TileRect(code);
        for (int dy = 0; dy < 16; ++dy)
            for (int dx = 0; dx < 16; ++dx) {
                const karvell::Rgb want = session_.translation().targetTileset().pixel(tile.left + dx, tile.top + dy);
                const Colour got = colourOf(bitmap().pixel(o.x() + dx, o.y() + dy));
                if (!(got == Colour{want.r, want.g, want.b}))
                    return ::testing::AssertionFailure()
                           << "cell (" << x << ", " << y << ") pixel (" << dx << ", " << dy
                           << ") is " << got << ", not tile " << code;
            }
        return ::testing::AssertionSuccess();
    }

    void setTargetCode(const QString& typed) {
        QLineEdit* edit = Form1->ui().DestSpin->lineEdit();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
    }

    // Resizes the window so that its client area gets the given size.
    void resizeClient(int width, int height) {
        const QSize extra = MapForm->size() - MapForm->clientArea()->size();
        MapForm->resize(width + extra.width(), height + extra.height());
    }

    TempDir dir_;
    std::optional<WorkingDir> cwd_;
    karvell::Session session_;
    TForm1* Form1 = nullptr;
    TableWindow* Table = nullptr;  // owned by Form1
    TMapForm* MapForm = nullptr;
    std::vector<QString> asked;
    std::vector<int> answers;  // indexes into each question's answers, in turn
};

}  // namespace karvell::test
