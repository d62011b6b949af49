#pragma once

#include <QDialog>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "level/region_chunk.h"
#include "session/map_document.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// A region's properties: its name, what the game does with it (each said in
// a line under its box), an auto-warp, its colour, and the parts kept as
// they are. OK is refused, with the reason shown, while a field holds what
// cannot be written.
class RegionDialog : public QDialog {
    Q_OBJECT
public:
    RegionDialog(const karvell::MapDocument& map, std::size_t region, QWidget* parent = nullptr);

    // The properties as the fields say.
    karvell::RegionProperties properties() const;
    // Why they cannot be written ("" when they can), as the dialog shows it.
    QString problem() const;

    QLineEdit* name() const { return name_; }
    QCheckBox* flag(karvell::RegionFlag flag) const { return flags_[static_cast<std::size_t>(flag)]; }
    QCheckBox* autoWarp() const { return warp_; }
    // 0 stands for "where the ship is".
    QSpinBox* warpX() const { return warpX_; }
    QSpinBox* warpY() const { return warpY_; }
    QLineEdit* arena() const { return arena_; }
    void setColour(std::uint32_t rgb);
    QLabel* kept() const { return kept_; }

    void accept() override;

private:
    void showColour();

    const karvell::MapDocument& map_;
    std::size_t region_;
    karvell::RegionProperties read_;
    QLineEdit* name_ = nullptr;
    std::array<QCheckBox*, std::size(karvell::kRegionFlags)> flags_{};
    QCheckBox* warp_ = nullptr;
    QSpinBox* warpX_ = nullptr;
    QSpinBox* warpY_ = nullptr;
    QLineEdit* arena_ = nullptr;
    QPushButton* colourButton_ = nullptr;
    std::optional<std::uint32_t> colour_;  // chosen here; otherwise as read
    std::uint32_t shownColour_ = 0;
    QLabel* kept_ = nullptr;
    QLabel* error_ = nullptr;
};
