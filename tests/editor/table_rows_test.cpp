// The translation table's rows as the table window and the page show them,
// and the rule for a target typed into a row.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "editor/table_rows.h"
#include "session/session.h"

namespace karvell {
namespace {

// Covers a target from typed text to the row that describes it. typedTarget reads the text as a
// code or as nothing, enterTypedTarget puts it into the session's translation and reports in words
// what happened, and tableRow describes one entry. That description depends on the table, on how
// many tiles of each code the source level has, if that is known, and on the size of the target
// tileset's picture.
TEST(TypedTarget, WholeNumbersFrom0To255WithSpaceAndAPlusSign) {
    const struct {
        const char* typed;
        std::optional<int> code;
    } rows[] = {
        {"7", 7},      {" 7 ", 7},    {"+7", 7},         {"007", 7},       {"0", 0},   {"255", 255},
        {"256", {}},   {"-1", {}},    {"", {}},          {"   ", {}},       {"7x", {}}, {"x", {}},
        {"+", {}},     {"1 2", {}},   {"99999999999", {}}, {"0x10", {}},
    };
    // An empty {} in the rows means no code. Spaces may surround the number but not split it,
    // hexadecimal is not read, and a number too large for an int is refused rather than wrapped
    // into range.
    for (const auto& row : rows) EXPECT_EQ(typedTarget(row.typed), row.code) << '"' << row.typed << '"';
}

TEST(TypedTarget, AStoredEntryIsSaidOnceAndARefusalChangesNothing) {
    Session session;
    TranslationDocument& translation = session.translation();
    // Starts code 5 on a target other than itself, so the refusals below can be seen to name and
    // keep 200.
    translation.setTableEntry(5, 200, false);
    const struct {
        int code;
        const char* typed;
        bool ok;
        const char* said;
    } rows[] = {
        {5, " ", false, "An empty text is not a tile code (0-255); code 5 still translates to 200"},
        {5, " 300 ", false, "\"300\" is not a tile code (0-255); code 5 still translates to 200"},
        {5, "+33", true, "Code 5 now translates to 33"},
        {5, "33", true, "Code 5 already translates to 33"},
        {7, "0", true, "Code 7 now translates to 0: its tiles are dropped"},
        {170, "12", true, "Code 170 now translates to 12: flags become wall tiles"},
    };
    // The order of the rows matters, as they share one table: "+33" stores 33, so the "33" after
    // it finds nothing to change and is still accepted.
    for (const auto& row : rows) {
        const int before = session.translation().table()[static_cast<std::uint8_t>(row.code)];
        const Report report = enterTypedTarget(translation, row.code, row.typed);
        EXPECT_EQ(report.ok, row.ok) << row.typed;
        EXPECT_EQ(report.text, row.said);
        if (!row.ok) {
            EXPECT_EQ(session.translation().table()[static_cast<std::uint8_t>(row.code)], before) << row.typed;
        }
    }
    EXPECT_EQ(session.translation().table()[5], 33);
    EXPECT_EQ(session.translation().table()[170], 12);
}

TEST(TableRows, EachEntrysStateAndTooltip) {
    // Entries not set below keep their own code as target, as code 9 shows.
    SwapTable table;
    table.set(1, 0);      // used and dropped
    table.set(2, 191);    // used, no picture
    table.set(3, 150);    // used, but no picture in a tileset of one row
    table.set(170, 12);   // a flag made a wall
    table.set(4, 5);      // only changed
    table.set(0, 5);      // code 0 holds no tile: never another kind
    // Indexed by source code and zeroed, so codes 0, 4, 9 and 170 count as unused and their states
    // come from the table alone.
    CodeCounts used{};
    used[1] = 1;
    used[2] = 2;
    used[3] = 1234;
    // One row of 19 tiles, each 16 pixels square, so a target of 150 lies past its end.
    const Image oneRow(304, 16, 24);
    const struct {
        int code;
        EntryState state;
        const char* tip;
    } rows[] = {
        {1, EntryState::Dropped, "The source level's 1 tile of code 1 are dropped: the target is 0"},
        {2, EntryState::NoPicture, "The source level's 2 tiles of code 2 become 191, which has no picture in the target tileset"},
        {3, EntryState::NoPicture, "The source level's 1,234 tiles of code 3 become 150, which has no picture in the target tileset"},
        {170, EntryState::OtherKind, "Code 170 (flag) translates to 12 (wall tile): another kind of tile in the game"},
        {4, EntryState::Changed, "Code 4 translates to 5"},
        {0, EntryState::Changed, "Code 0 translates to 5"},
        {9, EntryState::Plain, "Code 9 translates to itself"},
    };
    // Codes 1, 2 and 3 are changed entries too, but for a code the level uses, losing the tile or
    // its picture is reported ahead of the plain change.
    for (const auto& row : rows) {
        const TableRow shown = tableRow(row.code, table, used, oneRow);
        EXPECT_EQ(shown.state, row.state) << row.code;
        EXPECT_EQ(shown.tip, row.tip);
    }
    const TableRow three = tableRow(3, table, used, oneRow);
    EXPECT_EQ(three.count, "1,234");
    EXPECT_EQ(three.kind, "wall tile");
    // Without the source level's counts nothing is "used", and no count is shown.
    const TableRow dropped = tableRow(1, table, std::nullopt, oneRow);
    // The same entry was Dropped above, where the counts gave it one tile.
    EXPECT_EQ(dropped.state, EntryState::Changed);
    EXPECT_EQ(dropped.count, "");
}

}  // namespace
}  // namespace karvell
