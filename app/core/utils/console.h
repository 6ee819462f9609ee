#pragma once

#include <QString>
#include <QStringList>

// The console (standard output): lines that staff and developers read while the console runs.
// Each line is written whole and flushed at once.
void printToConsole(const QString &line);

// Collects every console line written while it exists (tests). The lines are still printed.
class ConsoleTap {
public:
    ConsoleTap();
    ~ConsoleTap();
    ConsoleTap(const ConsoleTap &) = delete;
    ConsoleTap &operator=(const ConsoleTap &) = delete;

    QStringList lines;
    // How many lines equal `line`.
    qsizetype count(const QString &line) const { return lines.count(line); }
    // How many lines begin with `prefix`.
    qsizetype countStartingWith(const QString &prefix) const;
};
