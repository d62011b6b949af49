/*
 * Builds an ordered list of possible guide paths and returns the first one that exists as a file,
 * so the order of the list is the order of preference.
 */
#include "main_window/user_guide.h"

#include <QDir>
#include <QFileInfo>

QStringList userGuideCandidates(const QString& programDir, const QString& repositoryGuide) {
    // cleanPath folds the "..": /opt/k/bin gives /opt/k/share/doc/karvell.
    const QString installed = QDir::cleanPath(programDir + "/../share/doc/karvell");
    QStringList candidates{installed + "/guide.html", installed + "/guide.md"};
    if (!repositoryGuide.isEmpty()) candidates << repositoryGuide;
    return candidates;
}

QString findUserGuide(const QString& programDir, const QString& repositoryGuide) {
    for (const QString& candidate : userGuideCandidates(programDir, repositoryGuide))
        if (QFileInfo(candidate).isFile()) return candidate;
    return {};
}

QString repositoryUserGuide() { return QStringLiteral(KARVELL_REPOSITORY_GUIDE); }
