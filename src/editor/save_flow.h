#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "editor/question.h"
#include "session/report.h"

namespace karvell {

class Session;

// Saving the editor's map, and closing it, as the questions the window and
// the page both ask, in the same words and order: before closing (or a
// reload) with unsaved edits "Save changes to hockey.lvl?"; before Save As
// replaces a level; before Save writes an empty map over a level with tiles;
// and before a level without a tileset would lose the regions and attributes
// edited since Edit Map. A front end asks what question() asks, or chooses a
// tileset file where need() says so, until need() is Nothing; then it shows
// report(), and a page downloads what was saved.
class SaveFlow {
public:
    // "Save": into the level Save writes.
    static SaveFlow save(Session& session);
    // "Save As": into `path`, which Save writes from then on.
    static SaveFlow saveAs(Session& session, std::string path);
    // Before unsaved edits of the map would go: closing the editor, Edit Map,
    // a level dropped on it, leaving the program.
    static SaveFlow close(Session& session);

    enum class Need { Answer, Tileset, Nothing };
    Need need() const { return need_; }
    // The question to ask, while need() is Answer.
    const Question& question() const { return question_; }
    // The index of the answer chosen; one past the answers is the last, as Escape is.
    void answer(std::size_t chosen);
    // The file to take the target tileset from, while need() is Tileset; ""
    // cancels. True when the tileset was taken.
    bool tileset(const std::string& path);

    // Once need() is Nothing: whether the work may go on (saved; for a close
    // also discarded, or nothing to lose), whether a level was written, and
    // what to show (nothing after a plain Discard or Cancel, or when nothing
    // was unsaved).
    bool goOn() const { return goOn_; }
    bool saved() const { return saved_; }
    const std::optional<Report>& report() const { return report_; }

private:
    enum class Step { Close, Replace, EmptyMap, Tileset, Write };

    SaveFlow(Session& session, std::string path, bool as) : session_(&session), path_(std::move(path)), as_(as) {}
    // Goes on from `step`: asks where a question applies, writes at the end.
    void from(Step step);
    void ask(Step step, std::string text, std::vector<std::string> answers);
    void notSaved();
    void done(bool goOn, std::optional<Report> report = std::nullopt);

    Session* session_;
    std::string path_;  // where the map is written
    bool as_ = false;
    Step step_ = Step::Write;
    Need need_ = Need::Nothing;
    Question question_;
    bool goOn_ = false;
    bool saved_ = false;
    std::optional<Report> report_;
};

}  // namespace karvell
