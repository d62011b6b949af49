// Save, Save As and closing the editor's map as the questions both front
// ends ask: which come, in what order, and what each answer does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "editor/save_flow.h"
#include "level/metadata.h"
#include "session/session.h"
#include "test_support.h"

namespace karvell {
namespace {

namespace fs = std::filesystem;

// What a run of a flow asked (each question's first words, or "tileset" for a
// file chosen), and how it ended.
struct FlowRun {
    std::vector<std::string> asked;
    bool goOn = false, saved = false;
    std::string said;  // the report's text, or "" for none
};

// Answers in turn: a number for a question, a path for a tileset ("" cancels).
struct Reply {
    Reply(int answer) : answer(answer) {}
    Reply(std::string tileset) : tileset(std::move(tileset)) {}
    int answer = -1;
    std::string tileset;
};

FlowRun run(SaveFlow flow, std::vector<Reply> replies) {
    FlowRun r;
    while (flow.need() != SaveFlow::Need::Nothing) {
        if (replies.empty()) {
            ADD_FAILURE() << "nothing left to reply with";
            break;
        }
        const Reply reply = replies.front();
        replies.erase(replies.begin());
        if (flow.need() == SaveFlow::Need::Answer) {
            const std::string& text = flow.question().text;
            r.asked.push_back(text.substr(0, text.find_first_of(":?")));
            flow.answer(static_cast<std::size_t>(reply.answer));
        } else {
            r.asked.push_back("tileset");
            flow.tileset(reply.tileset);
        }
    }
    EXPECT_TRUE(replies.empty()) << "questions not asked";
    r.goOn = flow.goOn();
    r.saved = flow.saved();
    r.said = flow.report() ? flow.report()->text : "";
    return r;
}

class SaveFlowTest : public ::testing::Test {
protected:
    // `level`, copied here, opened for editing with out.lvl (a copy of it) as the level Save writes.
    void open(const std::string& level) {
        // Writable copies: the shared levels are read-only, which Windows keeps on a copy.
        for (const fs::path& copy : {dir_ / level, dir_ / "out.lvl"}) {
            fs::copy_file(test::levelsDir() / level, copy);
            fs::permissions(copy, fs::perms::owner_write, fs::perm_options::add);
        }
        ASSERT_TRUE(session_.acceptSourceLevel((dir_ / level).string()).ok);
        session_.setTargetPath(out());
        ASSERT_TRUE(session_.editMap().ok);
    }
    std::string out() const { return (dir_ / "out.lvl").string(); }
    void emptyTheMap() { ASSERT_TRUE(session_.map().eraseCells({0, 0, 1024, 1024}, "Delete").ok); }
    std::uint64_t savedRegions() const {
        const std::vector<std::uint8_t> file = test::readBytes(dir_ / "out.lvl");
        return readMetadata(file.data(), file.size()).outcome.keptOf("REGN");
    }

    test::TempDir dir_;
    Session session_;
};

TEST_F(SaveFlowTest, CloseAsksOnlyWithUnsavedEditsAndEachAnswerDoesItsOwn) {
    open("hockey.lvl");
    EXPECT_EQ(run(SaveFlow::close(session_), {}).asked, std::vector<std::string>{});
    EXPECT_TRUE(run(SaveFlow::close(session_), {}).goOn);

    session_.map().paintCell(500, 500, 7);
    const FlowRun cancelled = run(SaveFlow::close(session_), {{2}});
    EXPECT_EQ(cancelled.asked, std::vector<std::string>{"Save changes to out.lvl"});
    EXPECT_FALSE(cancelled.goOn);
    EXPECT_EQ(cancelled.said, "");
    EXPECT_TRUE(session_.map().hasUnsavedEdits());

    // Save from the close question asks what Save asks: here the empty map.
    emptyTheMap();
    const FlowRun notSaved = run(SaveFlow::close(session_), {{0}, {1}});
    EXPECT_EQ(notSaved.asked, (std::vector<std::string>{"Save changes to out.lvl", "The map is empty. Saving replaces out.lvl (13,054 tiles, 12 regions) with a level without tiles."}));
    EXPECT_FALSE(notSaved.goOn);
    EXPECT_EQ(notSaved.said, "Not saved: " + out() + " is as it was");

    const FlowRun discarded = run(SaveFlow::close(session_), {{1}});
    EXPECT_TRUE(discarded.goOn);
    EXPECT_FALSE(discarded.saved);
    EXPECT_FALSE(session_.map().hasUnsavedEdits());

    session_.map().paintCell(500, 500, 7);
    const FlowRun saved = run(SaveFlow::close(session_), {{0}});
    EXPECT_TRUE(saved.goOn);
    EXPECT_TRUE(saved.saved);
    EXPECT_EQ(saved.said.rfind("Saved 1 tile to " + out(), 0), 0u) << saved.said;
}

TEST_F(SaveFlowTest, SaveAsAsksBeforeItReplacesALevelAndAnswersPastTheLastCancel) {
    open("hockey.lvl");
    const std::string other = (dir_ / "hockey.lvl").string();
    const FlowRun cancelled = run(SaveFlow::saveAs(session_, other), {{7}});
    EXPECT_EQ(cancelled.asked, std::vector<std::string>{"Replace hockey.lvl (13,054 tiles, 12 regions) with this map"});
    EXPECT_EQ(cancelled.said, "Not saved: " + other + " is as it was");
    const FlowRun fresh = run(SaveFlow::saveAs(session_, (dir_ / "new.lvl").string()), {});
    EXPECT_TRUE(fresh.saved);
    EXPECT_EQ(session_.mapSavePath(), (dir_ / "new.lvl").string());
}

// A level without a tileset has no place for regions: Save asks to add a
// tileset or to leave them out.
TEST_F(SaveFlowTest, WithoutATilesetEditedRegionsAreKeptByATilesetOrLeftOutAsAsked) {
    open("smallmap.lvl");
    ASSERT_TRUE(session_.map().regions().add("Spawn").ok);
    ASSERT_TRUE(session_.map().regions().rectangle(0, {500, 500, 510, 510}, true).ok);
    const std::string question = "out.lvl gets no tileset";
    const struct {
        const char* what;
        std::vector<Reply> replies;
        std::vector<std::string> asked;
        bool saved;
        std::string said;
    } rows[] = {
        {"cancelled", {{2}}, {question}, false, "Not saved: " + out() + " is as it was"},
        {"no file chosen", {{0}, {std::string()}}, {question, "tileset"}, false, "Not saved: " + out() + " is as it was"},
        {"a file that is no tileset", {{0}, {(dir_ / "none.bmp").string()}}, {question, "tileset"}, false, ""},
        {"left out", {{1}}, {question}, true, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const FlowRun r = run(SaveFlow::save(session_), row.replies);
        EXPECT_EQ(r.asked, row.asked);
        EXPECT_EQ(r.saved, row.saved);
        if (!row.said.empty()) {
            EXPECT_EQ(r.said, row.said);
        }
        if (!row.saved) {
            EXPECT_NE(r.said.find("ot saved: "), std::string::npos) << r.said;
        }
    }
    EXPECT_EQ(savedRegions(), 0u);
    const FlowRun kept = run(SaveFlow::save(session_), {{0}, {(test::levelsDir() / "hockey.lvl").string()}});
    EXPECT_TRUE(kept.saved) << kept.said;
    EXPECT_EQ(savedRegions(), 1u);
    // With a tileset there is nothing to ask.
    EXPECT_EQ(run(SaveFlow::save(session_), {}).asked, std::vector<std::string>{});
}

}  // namespace
}  // namespace karvell
