#pragma once

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

// Makes the offscreen platform show the given screens (its JSON configuration), for tests that place
// windows. Call before the application object exists; `dir` must outlive it.
inline bool useOffscreenScreens(const QTemporaryDir &dir, const QByteArray &screensJson)
{
    QFile config(dir.filePath(QStringLiteral("screens.json")));
    if (!config.open(QIODevice::WriteOnly) || config.write(screensJson) != screensJson.size())
        return false;
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    return true;
}

// One desktop-sized screen.
inline constexpr char kOneLargeScreen[] = R"({"screens": [
    {"name": "large", "x": 0, "y": 0, "width": 1920, "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
]})";
