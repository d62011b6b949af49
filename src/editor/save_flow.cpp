/*
 * Runs a save or a close as a chain of steps that stops wherever the user has to decide. from()
 * walks the chain until ask() parks it on a question or the map is written; answer() and tileset()
 * pick it up again, and done() ends it. Save enters at EmptyMap, Save As at Replace and a close at
 * Close, and a save from any of them passes Tileset before Write. The session is held by pointer,
 * so it must outlive the flow.
 */
#include "editor/save_flow.h"

#include <filesystem>

#include "common/error.h"
#include "common/path_text.h"
#include "session/session.h"

namespace karvell {

namespace {

std::string shownPath(const std::string& pathText) { return pathToUtf8(pathFromText(pathText)); }

std::string fileName(const std::string& pathText) { return pathToUtf8(pathFromText(pathText).filename()); }

}  // namespace

SaveFlow SaveFlow::save(Session& session) {
    // With as_ false the Write step calls saveMap(), which is given no path, so path_ serves only
    // the wording of questions and reports here.
    SaveFlow flow(session, session.mapSavePath(), false);
    flow.from(Step::EmptyMap);
    return flow;
}

SaveFlow SaveFlow::saveAs(Session& session, std::string path) {
    SaveFlow flow(session, std::move(path), true);
    flow.from(Step::Replace);
    return flow;
}

SaveFlow SaveFlow::close(Session& session) {
    SaveFlow flow(session, session.mapSavePath(), false);
    // With no unsaved edits the flow is already finished when this returns: need() is Nothing,
    // goOn() is true and there is no report.
    flow.from(Step::Close);
    return flow;
}

void SaveFlow::from(Step step) {
    Session& session = *session_;
    MapDocument& map = session.map();
    switch (step) {
        case Step::Close:
            // Only edits are lost by a reload or by closing: the table and the tilesets stay.
            if (!map.hasUnsavedEdits()) return done(true);
            {
                const std::string target = fileName(path_);
                return ask(step, "Save changes to " + (target.empty() ? std::string("the map") : target) + "?",
                           {"Save", "Discard", "Cancel"});
            }
        case Step::Replace:
            if (std::string question = map.replaceQuestion(path_); !question.empty())
                return ask(step, std::move(question), {"Replace", "Cancel"});
            return from(Step::Tileset);
        case Step::EmptyMap:
            if (std::string question = map.emptyMapQuestion(session.targetPath()); !question.empty())
                return ask(step, std::move(question), {"Save anyway", "Cancel"});
            return from(Step::Tileset);
        case Step::Tileset:
            if (const std::string lost = map.editsLostWithoutTileset(session.translation().targetTileset());
                !lost.empty()) {
                const std::string target = fileName(path_);
                return ask(step,
                           (target.empty() ? std::string("The level") : target) +
                               " gets no tileset: the target tileset is empty, and a level without a tileset has no "
                               "place for the map's " + lost + ". Add a tileset to keep them, or save without them?",
                           {"Add a tileset...", "Save without them", "Cancel"});
            }
            return from(Step::Write);
        case Step::Write: {
            // saved_ is set here alone, so a discard ends with goOn() true and saved() false.
            Report report = as_ ? session.saveMapAs(path_) : session.saveMap();
            saved_ = report.ok;
            return done(report.ok, std::move(report));
        }
    }
}

void SaveFlow::ask(Step step, std::string text, std::vector<std::string> answers) {
    step_ = step;
    need_ = Need::Answer;
    question_ = {std::move(text), std::move(answers)};
}

void SaveFlow::answer(std::size_t chosen) {
    if (need_ != Need::Answer) return;
    const std::size_t last = question_.answers.size() - 1;
    // An index past the end becomes the last answer, so 7 among three answers counts as 2; each
    // list given to ask() must therefore end with Cancel.
    if (chosen > last) chosen = last;
    switch (step_) {
        case Step::Close:
            if (chosen == 0) return from(Step::EmptyMap);
            if (chosen == 1) {
                Session& session = *session_;
                session.map().forgetEdits(session.translation().table(), session.translation().targetTileset());
                return done(true);
            }
            // A cancelled close ends without a report, unlike the later steps, which say that
            // nothing was saved.
            return done(false);
        case Step::Replace:
        case Step::EmptyMap:
            if (chosen == 0) return from(Step::Tileset);
            return notSaved();
        case Step::Tileset:
            if (chosen == 0) {
                // step_ stays at Tileset, but answer() ignores calls from here on; only tileset()
                // moves the flow further.
                need_ = Need::Tileset;
                return;
            }
            if (chosen == 1) return from(Step::Write);
            return notSaved();
        case Step::Write: break;
    }
}

bool SaveFlow::tileset(const std::string& path) {
    if (need_ != Need::Tileset) return false;
    if (path.empty()) {
        notSaved();
        return false;
    }
    Session& session = *session_;
    const Report loaded = session.translation().loadTargetTileset(path);
    if (!loaded.ok || session.translation().targetTileset().empty()) {
        done(false, Report{false, loaded.text + "; not saved: " + shownPath(path_) + " is as it was"});
        return false;
    }
    // The check for lost edits is not repeated. True means that the tileset was taken; whether the
    // write worked is told by saved() and report().
    from(Step::Write);
    return true;
}

void SaveFlow::notSaved() { done(false, Report{false, "Not saved: " + shownPath(path_) + " is as it was"}); }

void SaveFlow::done(bool goOn, std::optional<Report> report) {
    need_ = Need::Nothing;
    goOn_ = goOn;
    report_ = std::move(report);
}

}  // namespace karvell
