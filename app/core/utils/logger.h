#pragma once

#include <QLoggingCategory>
#include <QString>

// The log stamp: the current local time (tk::Clock) as day/month/year hour:minute:second, each
// field in decimal without leading zeros, e.g. "5/3/2026 9:7:3".
QString getCurrentTime();

Q_DECLARE_LOGGING_CATEGORY(lcCustomLog)

// The diagnostic log of every component but the network service. Each line starts with the stamp
// of getCurrentTime(). The category "qrv.log" is off unless enabled through the logging rules
// (QT_LOGGING_RULES="qrv.log*=true"), so the delivered configuration writes nothing. Never hand it
// a token: as a second line of defence, anything shaped like a bearer token or a JWT is blanked.
class CustomLog {
public:
    static void debug(const QString &message);
    static void info(const QString &message);
    static void warning(const QString &message);
    static void error(const QString &message);

    // The line as it would be written: stamp, blank, message with secrets blanked.
    static QString line(const QString &message);
};
