#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QRect>
#include <QTest>

#include <filesystem>
#include <optional>
#include <vector>

#include "app/connect_windows.h"
#include "main_window/form1.h"
#include "main_window/table_window.h"
#include "scripted_asker.h"
#include "test_support.h"
#include "tileset/bmp.h"
#include "tileset/image.h"

namespace karvell::test {

// A 304 x 160 8-bit tileset in which every pixel of a tile differs from the
// others of that tile and from the same place in the other tiles, and no
// palette entry is white, so that white in a picture is a frame.
inline Image makeTileset(int width = 304, int height = 160) {
    Image image(width, height, 8);
    image.palette.resize(256);
    for (int i = 0; i < 256; ++i)
        image.palette[i] = Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i),
                               static_cast<std::uint8_t>((i * 37) % 200)};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int code = 19 * (y / 16) + x / 16 + 1;
            image.setRaw(x, y, static_cast<std::uint32_t>((x % 16 + 16 * (y % 16) + code) % 256));
        }
    return image;
}

struct WhitePixels {
    int count = 0;
    QRect bounds;  // empty when count is 0
};

inline WhitePixels whitePixels(const QImage& picture) {
    WhitePixels w;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            if ((picture.pixel(x, y) & 0xFFFFFF) == 0xFFFFFF) {
                ++w.count;
                w.bounds |= QRect(x, y, 1, 1);
            }
    return w;
}

// Each test gets a fresh main window in its own working directory.
class FormTest : public ::testing::Test {
protected:
    void SetUp() override {
        cwd_.emplace(dir_.path());
    }
    void TearDown() override {
        delete form_;
        cwd_.reset();
    }
    void writeTiles(const Image& image) { saveBmp(image, dir_ / "tiles.bmp"); }
    // The main window with its table window, met as the program meets them.
    TForm1* makeForm() {
        form_ = new TForm1(session_);
        form_->setAsker(scriptedAsker(asked, answers));
        table_ = new TableWindow(session_, form_);
        connectTableWindow(*form_, *table_);
        return form_;
    }
    // A main window over the test tileset, shown and active, so key presses reach it.
    void showActiveForm() {
        writeTiles(makeTileset());
        makeForm();
        form_->show();
        QApplication::setActiveWindow(form_);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form_));
    }
    std::filesystem::path copyLevel(const std::string& name) {
        std::filesystem::copy_file(levelsDir() / name, dir_ / name);
        std::filesystem::permissions(dir_ / name, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::add);
        return dir_ / name;
    }
    static QString q(const std::filesystem::path& p) { return QString::fromStdString(p.string()); }

    TempDir dir_;
    std::optional<WorkingDir> cwd_;
    karvell::Session session_;
    TForm1* form_ = nullptr;
    TableWindow* table_ = nullptr;  // owned by form_
    std::vector<QString> asked;
    std::vector<int> answers;  // indexes into each question's answers, in turn
};

}  // namespace karvell::test
