/*
 * Writes lines to standard output, copying each into the most recently constructed tap while one
 * is registered.
 */
#include "core/utils/console.h"

#include <cstdio>

namespace {
ConsoleTap *g_tap = nullptr;
}

void printToConsole(const QString &line)
{
    if (g_tap)
        g_tap->lines << line;
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

ConsoleTap::ConsoleTap() { g_tap = this; }

ConsoleTap::~ConsoleTap()
{
    // Leaves a newer tap registered when an older one is destroyed later.
    if (g_tap == this)
        g_tap = nullptr;
}

qsizetype ConsoleTap::countStartingWith(const QString &prefix) const
{
    qsizetype n = 0;
    for (const QString &line : lines)
        n += line.startsWith(prefix) ? 1 : 0;
    return n;
}
