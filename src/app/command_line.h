#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QString>
#include <QStringList>

#include <optional>

#include "main_window/form1.h"
#include "widgets/file_open_action.h"

// What the window program's command line asks for: at most one level, which
// the desktop's "open with" passes, and nothing else a user needs to know.
struct CommandLine {
    QString level;  // empty: start as without an argument
    bool quitAfterStart = false;
    // Set when the run ends before any window: the text to print (on standard
    // output for status 0, else on standard error) and the exit status.
    std::optional<int> exitStatus;
    QString message;
};

// arguments as QCoreApplication::arguments() gives them, program name first.
inline CommandLine parseCommandLine(const QStringList& arguments) {
    QCommandLineParser parser;
    parser.setApplicationDescription("Re-tiles Subspace level files.");
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument("level", "A level (*.lvl) to start with as the source level.",
                                 "[LEVEL]");
    // Lets an installation be checked without a person to close the window.
    QCommandLineOption quit("quit-after-start", "Print the status line after start-up and quit.");
    quit.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(quit);

    CommandLine line;
    const auto usageError = [&](const QString& text) {
        line.exitStatus = 2;
        line.message = QString("karvell: %1\nUsage: karvell [LEVEL]\n").arg(text);
        return line;
    };
    if (!parser.parse(arguments)) return usageError(parser.errorText());
    if (parser.isSet(help)) {
        line.exitStatus = 0;
        line.message = parser.helpText();
        return line;
    }
    if (parser.isSet(version)) {
        line.exitStatus = 0;
        line.message = QString("karvell %1\n").arg(QCoreApplication::applicationVersion());
        return line;
    }
    const QStringList levels = parser.positionalArguments();
    if (levels.size() > 1)
        return usageError(QString("one level at most, but %1 were given").arg(levels.size()));
    if (!levels.isEmpty()) {
        if (levels.first().isEmpty()) return usageError("the level's name is empty");
        line.level = levels.first();
    }
    line.quitAfterStart = parser.isSet(quit);
    return line;
}

// Takes the level as "Source lvl..." takes a confirmed choice, so the path box,
// the tilesets, the status line and the dialog's remembered name are the same.
// A relative name is taken from the working folder, as the dialog would name it.
inline void openStartLevel(TForm1& form, const QString& level) {
    if (level.isEmpty()) return;
    form.ui().FileOpen1->acceptPath(QDir::cleanPath(QFileInfo(level).absoluteFilePath()));
}
