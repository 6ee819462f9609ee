/*
 * Implements ArgumentReader, which validates a plugin call's CBOR arguments member by member. The
 * constructor keeps the map, or records a problem unless the arguments are absent. Each getter
 * reads through member(), which does nothing once a problem is recorded, then checks the type and
 * calls fail() on a mismatch. After any problem the getters return empty values (empty text, 0,
 * false, std::nullopt, empty array), and error() wraps the stored problem as an invalid-argument
 * MethodResult.
 */
#include "tk/platform/plugin_arguments.h"

#include "tk/platform/platform_result.h"

#include <QCborArray>

#include <cmath>

namespace tk::platform {

ArgumentReader::ArgumentReader(const QCborValue &arguments)
{
    // Undefined or null arguments leave the map empty without a problem, so a call with no
    // arguments fails only when a required member is read.
    if (arguments.isMap())
        m_map = arguments.toMap();
    else if (!arguments.isUndefined() && !arguments.isNull())
        fail(QStringLiteral("the arguments must be a map"));
}

QCborValue ArgumentReader::member(const char *name, bool required)
{
    if (!ok())
        return {};
    const QCborValue value = m_map.value(QLatin1String(name));
    // Null counts as missing, so {"key": null} fails a required read just like an absent key.
    if (required && (value.isUndefined() || value.isNull()))
        fail(QStringLiteral("\"%1\" is missing").arg(QLatin1String(name)));
    return value;
}

void ArgumentReader::fail(const QString &problem)
{
    // Only the first problem is kept: with "a" missing and then "b" of the wrong type, error()
    // names "a".
    if (m_problem.isEmpty())
        m_problem = problem;
}

QString ArgumentReader::string(const char *name, bool allowEmpty)
{
    const QCborValue value = member(name, true);
    if (!ok())
        return {};
    if (!value.isString()) {
        fail(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(name)));
        return {};
    }
    // The empty text is still returned after failing; callers learn it is invalid only through
    // ok().
    if (!allowEmpty && value.toString().isEmpty())
        fail(QStringLiteral("\"%1\" must not be empty").arg(QLatin1String(name)));
    return value.toString();
}

std::optional<QString> ArgumentReader::optionalString(const char *name)
{
    const QCborValue value = member(name, false);
    if (!ok() || value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString()) {
        fail(QStringLiteral("\"%1\" must be a text").arg(QLatin1String(name)));
        return std::nullopt;
    }
    return value.toString();
}

qint64 ArgumentReader::integer(const char *name)
{
    const QCborValue value = member(name, true);
    if (!ok())
        return 0;
    if (!value.isInteger()) {
        fail(QStringLiteral("\"%1\" must be an integer").arg(QLatin1String(name)));
        return 0;
    }
    return value.toInteger();
}

double ArgumentReader::number(const char *name)
{
    const QCborValue value = member(name, true);
    if (!ok())
        return 0;
    // Integers are accepted and widened, so 3 reads as 3.0; NaN and infinities are refused.
    if (value.isInteger())
        return double(value.toInteger());
    if (!value.isDouble() || !std::isfinite(value.toDouble())) {
        fail(QStringLiteral("\"%1\" must be a finite number").arg(QLatin1String(name)));
        return 0;
    }
    return value.toDouble();
}

bool ArgumentReader::boolean(const char *name)
{
    const QCborValue value = member(name, true);
    if (!ok())
        return false;
    if (!value.isBool()) {
        fail(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(name)));
        return false;
    }
    return value.toBool();
}

std::optional<bool> ArgumentReader::optionalBoolean(const char *name)
{
    const QCborValue value = member(name, false);
    if (!ok() || value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool()) {
        fail(QStringLiteral("\"%1\" must be true or false").arg(QLatin1String(name)));
        return std::nullopt;
    }
    return value.toBool();
}

QCborValue ArgumentReader::value(const char *name) { return member(name, true); }

QCborArray ArgumentReader::optionalArray(const char *name)
{
    const QCborValue value = member(name, false);
    if (!ok() || value.isUndefined() || value.isNull())
        return {};
    if (!value.isArray()) {
        fail(QStringLiteral("\"%1\" must be a list").arg(QLatin1String(name)));
        return {};
    }
    return value.toArray();
}

MethodResult ArgumentReader::error() const
{
    return MethodResult::error(QString::fromLatin1(kErrorInvalidArgument),
                               QStringLiteral("Invalid arguments: %1").arg(m_problem));
}

} // namespace tk::platform
