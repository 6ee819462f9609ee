/*
 * Stamps each log line with the local time, blanks token-shaped text, and writes the line to
 * "qrv.log" at the matching level.
 */
#include "core/utils/logger.h"

#include <tk/clock.h>

#include <QRegularExpression>

// The QtFatalMsg default leaves debug, info, warning and critical off until logging rules enable
// them.
Q_LOGGING_CATEGORY(lcCustomLog, "qrv.log", QtFatalMsg)

QString getCurrentTime()
{
    const QDateTime now = tk::Clock::current().now().toLocalTime();
    const QDate d = now.date();
    const QTime t = now.time();
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(d.day())
        .arg(d.month())
        .arg(d.year())
        .arg(t.hour())
        .arg(t.minute())
        .arg(t.second());
}

QString CustomLog::line(const QString &message)
{
    // Matches "Bearer" with the word after it, or three dot-separated base64url parts starting
    // with "eyJ", so "Bearer abc" becomes "[redacted]".
    static const QRegularExpression secrets(
        QStringLiteral(R"((?:Bearer\s+\S+)|(?:eyJ[A-Za-z0-9_-]*\.[A-Za-z0-9_-]+\.[A-Za-z0-9_-]*))"));
    QString text = message;
    text.replace(secrets, QStringLiteral("[redacted]"));
    return getCurrentTime() + u' ' + text;
}

void CustomLog::debug(const QString &message)
{
    // Checking the level first skips building the redacted line when the level is off.
    if (lcCustomLog().isDebugEnabled())
        qCDebug(lcCustomLog).noquote() << line(message);
}

void CustomLog::info(const QString &message)
{
    if (lcCustomLog().isInfoEnabled())
        qCInfo(lcCustomLog).noquote() << line(message);
}

void CustomLog::warning(const QString &message)
{
    if (lcCustomLog().isWarningEnabled())
        qCWarning(lcCustomLog).noquote() << line(message);
}

void CustomLog::error(const QString &message)
{
    if (lcCustomLog().isCriticalEnabled())
        qCCritical(lcCustomLog).noquote() << line(message);
}
