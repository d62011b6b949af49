#pragma once

#include <QList>
#include <QString>

// The last levels opened as source or target, newest first, kept between
// runs in the user's settings (QSettings under the application's name).
class RecentLevels {
public:
    static constexpr int kKept = 10;
    struct Entry {
        QString path;
        bool target = false;
        friend bool operator==(const Entry&, const Entry&) = default;
    };

    QList<Entry> entries() const;
    // Puts the level first; the same level in the same role is listed once.
    void add(const QString& path, bool target);
    void clear();
};
