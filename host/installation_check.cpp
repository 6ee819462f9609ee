/*
 * Registers a check that runs after the engine's first frame: it prints each plugin library
 * problem or one success line, then exits with 1 or 0.
 */
#include "installation_check.h"

#include <tk/engine.h>

#include <QCoreApplication>

#include <cstdio>

void checkInstallationAfterFirstFrame(tk::Engine &engine)
{
    engine.afterFirstFrame(&engine, [&engine] {
        const QStringList problems = engine.checkPluginLibraries();
        if (!problems.isEmpty()) {
            for (const QString &problem : problems)
                std::fprintf(stderr, "installation check: plugin %s\n", qPrintable(problem));
            std::fflush(stderr);
            // exit() only makes application.exec() return 1; the return skips the success report.
            QCoreApplication::exit(1);
            return;
        }
        std::printf("installation check: first frame drawn by %s; every plugin library loads\n",
                    qPrintable(engine.libraryPath()));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    });
}
