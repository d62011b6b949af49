#pragma once

#include <algorithm>
#include <vector>

#include "session/content_kind.h"
#include "tileset/image.h"

namespace karvell {

// What a window needs to hear to stay in step with the session. Every
// operation that changes the state tells each observer, in the order the
// changes happen; an observer redraws only what it shows.
class SessionObserver {
public:
    static constexpr int kWholeTable = -1;

    virtual void sourceTilesetChanged() {}
    virtual void targetTilesetChanged() {}
    // One entry (its source code), or kWholeTable.
    virtual void tableChanged(int source) { (void)source; }
    // One cell of the map grid changed.
    virtual void cellChanged(int x, int y) { (void)x, (void)y; }
    // "Edit Map" replaced the whole grid.
    virtual void gridReloaded() {}
    virtual void pathsChanged() {}
    virtual void flagsChanged() {}
    // Undo or redo changed cells inside this rectangle (right and bottom exclusive).
    virtual void cellsChanged(const Rect& cells) { (void)cells; }
    // Undo or redo replaced the whole grid; the view origin stays where it is.
    virtual void gridReplaced() {}
    // The undo and redo steps changed: their captions, whether they can be
    // chosen, and whether the map is modified.
    virtual void historyChanged() {}
    // The counts of the source level's codes changed (or came or went).
    virtual void usageChanged() {}
    // The code the editor paints with changed.
    virtual void paintCodeChanged() {}
    // The main window's undo and redo steps changed.
    virtual void translationHistoryChanged() {}
    // A kind of the map's content beside its grid changed (content_kinds.h):
    // the regions (their list, names, properties and tile counts, and what
    // covers these cells), the wall-tile sets (no cells), ... An edit, its
    // undo and "Edit Map" tell it.
    virtual void contentChanged(const ContentKind& kind, const Rect& cells) { (void)kind, (void)cells; }
    // A window said something: the message log has a new entry.
    virtual void messageLogged() {}

protected:
    ~SessionObserver() = default;
};

// The windows listening to one session; both documents tell them through it.
class Observers {
public:
    void add(SessionObserver* observer) {
        if (std::find(list_.begin(), list_.end(), observer) == list_.end()) list_.push_back(observer);
    }
    void remove(SessionObserver* observer) { std::erase(list_, observer); }

    template <class Notify>
    void notify(Notify notify) const {
        // A copy: an observer may come or go while it is being told.
        const std::vector<SessionObserver*> observers = list_;
        for (SessionObserver* observer : observers) notify(*observer);
    }

private:
    std::vector<SessionObserver*> list_;
};

}  // namespace karvell
