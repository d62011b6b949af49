#pragma once

#include <QString>
#include <QStringList>

// Where Help > "User guide" looks, in order: the installed copy in the share
// folder beside the program's bin folder (HTML, which any browser shows with
// its pictures, then Markdown), then the repository's own docs/guide.md.
QStringList userGuideCandidates(const QString& programDir, const QString& repositoryGuide);

// The first candidate that is a file, or an empty text when there is none.
QString findUserGuide(const QString& programDir, const QString& repositoryGuide);

// The repository's guide as this build knows it.
QString repositoryUserGuide();
