#pragma once

#include <QDialog>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "editor/region_form.h"
#include "level/region_chunk.h"
#include "session/map_document.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

// A region's properties (RegionForm): its name, what the game does with it
// (each said in a line under its box), an auto-warp, its colour, and the
// parts kept as they are. OK writes them into the map; when the map refuses
// them, the dialog stays open and shows why.
class RegionDialog : public QDialog {
    Q_OBJECT
public:
    RegionDialog(karvell::MapDocument& map, std::size_t region, QWidget* parent = nullptr);

    // The fields as they stand.
    karvell::RegionFields fields() const;
    // What OK did; nothing before it.
    const std::optional<karvell::Report>& report() const { return report_; }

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

    karvell::MapDocument& map_;
    karvell::RegionForm form_;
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
    std::optional<karvell::Report> report_;
};
