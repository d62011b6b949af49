// The command table both front ends build from, and what the core says of
// and does for its commands.
#include <gtest/gtest.h>

#include <cctype>
#include <set>
#include <string>

#include "editor/command_runs.h"
#include "editor/commands.h"
#include "editor/region_list.h"
#include "editor/tool_controller.h"
#include "session/session.h"

namespace karvell {
namespace {

// Every id a menu or a bar names, with the menu it is in.
void namedIn(const std::vector<MenuItem>& items, const std::string& where, std::vector<std::pair<std::string, std::string>>& out) {
    // An item of any other kind adds nothing. A submenu adds its contents and not itself; its
    // caption only lengthens the path, so an id nested in "A" under "editor B" is listed with
    // "editor B > A".
    for (const MenuItem& item : items) {
        if (item.kind == MenuItem::Kind::Command) out.emplace_back(std::string(item.id), where);
        if (item.kind == MenuItem::Kind::Submenu) namedIn(item.items, where + " > " + std::string(item.caption), out);
    }
}

TEST(CommandTable, MenusAndBarsNameCommandsOfTheirScopeAndEachCommandHasOneId) {
    std::set<std::string_view> ids;
    std::set<std::pair<CommandScope, std::string_view>> names;  // each window names its own
    for (const Command& c : commands()) {
        // insert gives false in .second when the id is already in the set, so a duplicate fails
        // here and its id is printed.
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
        if (!c.name.empty()) {
            // The key is the pair, so an Editor and a Main command may share a name while two of
            // one scope may not. Commands without a name are left out, as they would all collide
            // on the empty one.
            EXPECT_TRUE(names.insert({c.scope, c.name}).second) << c.name;
        }
    }
    std::vector<std::pair<std::string, std::string>> named;
    // The first word of each path ("editor ", "main " or "bar ") is read back below to tell which
    // scope the command must have.
    for (const Menu& menu : editorMenus()) namedIn(menu.items, "editor " + std::string(menu.caption), named);
    for (const Menu& menu : mainMenus()) namedIn(menu.items, "main " + std::string(menu.caption), named);
    for (const std::string_view name : barNames()) namedIn(bar(name), "bar " + std::string(name), named);
    for (const auto& [id, where] : named) {
        const Command* c = findCommand(id);
        // An assertion that ends the test, because c is dereferenced next.
        ASSERT_NE(c, nullptr) << id << " in " << where;
        // rfind with position 0 can match only at the start, so it serves as a "starts with" test.
        // Bars are held only to naming commands that exist; their scope is not compared.
        if (where.rfind("bar ", 0) != 0) {
            EXPECT_EQ(c->scope, where.rfind("main ", 0) == 0 ? CommandScope::Main : CommandScope::Editor)
                << id << " in " << where;
        }
    }
    EXPECT_EQ(findCommand("no.such"), nullptr);
    // The two lookups differ on an unknown id: findCommand gives null, command throws.
    EXPECT_THROW(command("no.such"), std::logic_error);
}

// Two items of one menu with the same access key: Alt+key could reach only one.
TEST(CommandTable, AMenusAccessKeysDiffer) {
    // The lambda is handed to itself as self because it cannot name itself while its type is still
    // being deduced. Every call has its own set of keys, so a submenu may reuse a key of the menu
    // that holds it.
    const auto check = [](const std::vector<MenuItem>& items, const std::string& where, auto& self) -> void {
        std::set<char> keys;
        for (const MenuItem& item : items) {
            // A command's caption comes from the table, not from the item. Other kinds get an
            // empty caption, in which no '&' is found.
            const std::string_view caption = item.kind == MenuItem::Kind::Submenu ? item.caption
                                              : item.kind == MenuItem::Kind::Command ? command(item.id).caption
                                                                                      : std::string_view();
            // A '&' at the very end has no key after it and is passed over. Keys are compared in
            // lower case, so "&Save" and "&select" would clash on 's'.
            if (const std::size_t at = caption.find('&'); at != std::string_view::npos && at + 1 < caption.size()) {
                EXPECT_TRUE(keys.insert(static_cast<char>(std::tolower(caption[at + 1]))).second)
                    << caption << " in " << where;
            }
            if (item.kind == MenuItem::Kind::Submenu) self(item.items, where + " > " + std::string(item.caption), self);
        }
    };
    // Only the items inside each menu are compared; the captions of the top-level menus are not
    // checked against each other.
    for (const auto* menus : {&editorMenus(), &mainMenus()})
        for (const Menu& menu : *menus) check(menu.items, std::string(menu.caption), check);
}

// The order of the members matters: C++ builds them as declared, and each of the later ones is
// given those before it.
class EditorCommandsTest : public ::testing::Test {
protected:
    Session session_;
    ToolController tools_{session_};
    RegionList regions_{session_.map()};
    EditorCommands commands_{session_, tools_, regions_};
};

TEST_F(EditorCommandsTest, UndoPasteAndTheRegionCommandsSayWhetherTheyCanRunNow) {
    EXPECT_FALSE(commands_.state("map.undo").enabled);
    EXPECT_EQ(commands_.state("map.undo").caption, "Undo");
    EXPECT_EQ(commands_.state("map.paste").missing, "Nothing to paste: copy cells first");
    EXPECT_EQ(commands_.state("region.delete").missing, "Choose a region in the Regions list first");
    EXPECT_TRUE(commands_.state("region.new").ready());

    // One painted cell is enough for an undo step, and the caption then names that step.
    session_.map().paintCell(5, 5, 7);
    EXPECT_TRUE(commands_.state("map.undo").enabled);
    EXPECT_EQ(commands_.state("map.undo").caption, "Undo Paint");
    tools_.setTool("select");
    commands_.run("map.selectAll");
    // Paste turns ready only through this copy, so the test stops here if the copy fails.
    ASSERT_TRUE(commands_.run("map.copy")->ok);
    EXPECT_TRUE(commands_.state("map.paste").ready());
}

TEST_F(EditorCommandsTest, ANewRegionIsChosenForTheToolAndTheOthersWorkOnTheChosenOne) {
    // Run without a chosen region, the command answers with the same sentence that state gives as
    // missing, not with an empty result.
    EXPECT_EQ(commands_.run("region.delete", {})->text, "Choose a region in the Regions list first");
    ASSERT_TRUE(commands_.run("region.new", {{}, "Goal"})->ok);
    // The list knows the new region by its place, the tool by its key; both must point at the same
    // region.
    EXPECT_EQ(regions_.chosenPlace(), std::optional<std::size_t>(0));
    EXPECT_EQ(tools_.region(), session_.map().regions().list()[0].key);
    EXPECT_TRUE(commands_.state("region.rename").ready());
    EXPECT_FALSE(commands_.run("region.rename", {{}, "Goal"}));  // its own name: nothing to do
    EXPECT_EQ(commands_.run("region.rename", {{}, "Keeper"})->text, "Rename region \"Goal\" to \"Keeper\"");
    // No cell was ever added to the region, hence 0 tiles. The name is the one from the rename
    // just before.
    EXPECT_EQ(commands_.run("region.delete")->text, "Deleted region \"Keeper\" (0 tiles)");
    EXPECT_FALSE(EditorCommands::runsHere("map.save"));
    // An empty result means the command was not run by this object, as distinct from a report
    // whose ok is false.
    EXPECT_FALSE(commands_.run("map.save"));
}

TEST(MainCommandsTest, TheSwapNeedsASourceLevelAndTheTogglesSayWhatTheSwapWillDo) {
    Session session;
    MainCommands commands(session);
    EXPECT_EQ(commands.state("swap").missing, "Choose a source level first");
    // checked is an optional, so a toggle that is off is told apart from a command that has no
    // check mark.
    EXPECT_EQ(commands.state("rotateRight").checked, std::optional<bool>(false));
    EXPECT_EQ(commands.run("rotateRight")->text, "Turn right");
    EXPECT_EQ(commands.run("rotateLeft")->text, "Turn left");  // the other turn goes
    EXPECT_EQ(commands.state("rotateRight").checked, std::optional<bool>(false));
    // The text sums up everything now switched on, joined by a middle dot: the mirror adds to the
    // turn, whereas one turn replaces the other.
    EXPECT_EQ(commands.run("mirrorTopBottom")->text, "Turn left \u00B7 Mirror top to bottom");
    // The path alone makes the swap ready; the test creates no such file.
    session.setSourcePath("a.lvl");
    EXPECT_TRUE(commands.state("swap").ready());
    EXPECT_FALSE(commands.state("undo").enabled);
}

}  // namespace
}  // namespace karvell
