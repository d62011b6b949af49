/*
 * Stores a short list of opened levels in QSettings, reading it afresh and rewriting it whole on
 * each addition, so no copy in memory can go stale.
 */
#include "main_window/recent_levels.h"

#include <QSettings>

namespace {

const char* const kKey = "recentLevels";

}  // namespace

QList<RecentLevels::Entry> RecentLevels::entries() const {
    QSettings settings;
    QList<Entry> list;
    const int count = settings.beginReadArray(kKey);
    // Entries with an empty path are skipped and do not count towards kKept.
    for (int i = 0; i < count && list.size() < kKept; ++i) {
        settings.setArrayIndex(i);
        Entry entry{settings.value("path").toString(), settings.value("target").toBool()};
        if (!entry.path.isEmpty()) list.append(entry);
    }
    settings.endArray();
    return list;
}

void RecentLevels::add(const QString& path, bool target) {
    QList<Entry> list = entries();
    const Entry entry{path, target};
    list.removeAll(entry);
    list.prepend(entry);
    while (list.size() > kKept) list.removeLast();
    QSettings settings;
    // The old array goes first, so a shorter list leaves no entries behind at higher indexes.
    settings.remove(kKey);
    settings.beginWriteArray(kKey, static_cast<int>(list.size()));
    for (int i = 0; i < list.size(); ++i) {
        settings.setArrayIndex(i);
        settings.setValue("path", list[i].path);
        settings.setValue("target", list[i].target);
    }
    settings.endArray();
}

void RecentLevels::clear() { QSettings().remove(kKey); }
