/*
 * Converts Qt values to and from the SQLite channel's CBOR form and wraps each channel call. Every
 * statement method first encodes each bound argument with encodeValue. A single unsupported type
 * fails the call with invalid-argument, and nothing is sent. Answers are decoded by lambdas given
 * to platform::invoke, which check their shape and turn malformed ones into kErrorBadAnswer.
 * Database handles are plain integers that open() returns and every later call passes back.
 */
#include "tk/platform/sqlite.h"

#include <QCborArray>
#include <QCborMap>

#include <limits>

namespace tk {

namespace ch = sqlite_channel;

std::optional<QCborValue> sqlite_channel::encodeValue(const QVariant &value)
{
    // An invalid QVariant travels as CBOR null, before its type is examined.
    if (value.isNull())
        return QCborValue(nullptr);
    switch (value.typeId()) {
    case QMetaType::Bool:
        // Booleans are sent as the integers 1 and 0, the way SQLite stores them.
        return QCborValue(value.toBool() ? 1 : 0);
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QCborValue(value.toLongLong());
    // QCborValue integers are qint64, so values above 9223372036854775807 are refused: 2^63 fails
    // while 2^63-1 passes.
    case QMetaType::ULongLong:
        if (value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return QCborValue(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return QCborValue(value.toDouble());
    case QMetaType::QString:
        return QCborValue(value.toString());
    case QMetaType::QByteArray:
        return QCborValue(value.toByteArray());
    // Any other type, such as a date or a list, is refused, so the caller gets invalid-argument
    // instead of a conversion.
    default:
        return std::nullopt;
    }
}

std::optional<QVariant> sqlite_channel::decodeValue(const QCborValue &value)
{
    if (value.isNull())
        return QVariant();
    // Booleans from the native side read as the integers 1 and 0, matching how they are stored.
    if (value.isBool())
        return QVariant(qlonglong(value.toBool() ? 1 : 0));
    if (value.isInteger())
        return QVariant(qlonglong(value.toInteger()));
    if (value.isDouble())
        return QVariant(value.toDouble());
    if (value.isString())
        return QVariant(value.toString());
    if (value.isByteArray())
        return QVariant(value.toByteArray());
    // Maps, arrays, tagged values and undefined are not SQLite values and make the answer
    // malformed.
    return std::nullopt;
}

namespace {

std::optional<QCborArray> encodeArguments(const QVariantList &arguments)
{
    QCborArray array;
    for (const QVariant &argument : arguments) {
        auto encoded = ch::encodeValue(argument);
        if (!encoded)
            return std::nullopt;
        array << *encoded;
    }
    return array;
}

// An already-failing task, so the statement methods can return early with the same type that
// platform::invoke gives.
template <typename T>
QCoro::Task<PlatformResult<T>> refuseArguments()
{
    co_return PlatformResult<T>::failure(QString::fromLatin1(platform::kErrorInvalidArgument),
                                         QStringLiteral("An argument has a type that SQLite cannot store"));
}

QCborMap statementArguments(Sqlite::Database database, const QString &sql, const QCborArray &arguments)
{
    return {{QLatin1String(ch::kDatabase), database},
            {QLatin1String(ch::kSql), sql},
            {QLatin1String(ch::kArguments), arguments}};
}

} // namespace

QVariant SqliteRows::value(int row, const QString &column) const
{
    // An unknown column, a row out of range, or a row shorter than the column list all give an
    // invalid QVariant, the same as a stored null.
    const int index = columns.indexOf(column);
    if (row < 0 || row >= rows.size() || index < 0 || index >= rows[row].size())
        return {};
    return rows[row][index];
}

Sqlite::Sqlite(BinaryMessenger &messenger) : m_channel(messenger, QString::fromLatin1(ch::kName)) {}

QCoro::Task<PlatformResult<Sqlite::Database>> Sqlite::open(const QString &path, bool readOnly) const
{
    return platform::invoke<Database>(
        m_channel, QString::fromLatin1(ch::kOpen),
        QCborMap{{QLatin1String(ch::kPath), path}, {QLatin1String(ch::kReadOnly), readOnly}},
        [](const QCborValue &value) {
            // The handle comes back wrapped as {database: n}; a non-map or non-integer answer is a
            // bad answer.
            const QCborValue id = value.toMap().value(QLatin1String(ch::kDatabase));
            if (!id.isInteger())
                return platform::badAnswer<Database>(QStringLiteral("open: no database handle"));
            return PlatformResult<Database>::success(id.toInteger());
        });
}

QCoro::Task<PlatformResult<SqliteExecution>> Sqlite::execute(Database database, const QString &sql,
                                                             const QVariantList &arguments) const
{
    const auto encoded = encodeArguments(arguments);
    if (!encoded)
        return refuseArguments<SqliteExecution>();
    return platform::invoke<SqliteExecution>(
        m_channel, QString::fromLatin1(ch::kExecute), statementArguments(database, sql, *encoded),
        [](const QCborValue &value) {
            const QCborMap map = value.toMap();
            const QCborValue rows = map.value(QLatin1String(ch::kRowsAffected));
            // lastInsertId may be null, but a missing key reads as undefined, which decodeValue
            // refuses, so the answer must carry it.
            const auto id = ch::decodeValue(map.value(QLatin1String(ch::kLastInsertId)));
            if (!rows.isInteger() || !id)
                return platform::badAnswer<SqliteExecution>(QStringLiteral("execute: malformed answer"));
            return PlatformResult<SqliteExecution>::success({rows.toInteger(), *id});
        });
}

QCoro::Task<PlatformResult<SqliteRows>> Sqlite::query(Database database, const QString &sql,
                                                      const QVariantList &arguments) const
{
    const auto encoded = encodeArguments(arguments);
    if (!encoded)
        return refuseArguments<SqliteRows>();
    return platform::invoke<SqliteRows>(
        m_channel, QString::fromLatin1(ch::kQuery), statementArguments(database, sql, *encoded),
        [](const QCborValue &value) {
            const QCborMap map = value.toMap();
            SqliteRows result;
            // Column names are taken as they come, with a non-text name becoming an empty text;
            // missing columns and rows read as empty lists.
            for (const QCborValue &column : map.value(QLatin1String(ch::kColumns)).toArray())
                result.columns << column.toString();
            for (const QCborValue &row : map.value(QLatin1String(ch::kRows)).toArray()) {
                QVariantList values;
                for (const QCborValue &cell : row.toArray()) {
                    auto decoded = ch::decodeValue(cell);
                    if (!decoded)
                        return platform::badAnswer<SqliteRows>(QStringLiteral("query: malformed value"));
                    values << *decoded;
                }
                // Every row needs exactly one cell per column: with 3 columns, a 2-cell row fails
                // the whole query.
                if (values.size() != result.columns.size())
                    return platform::badAnswer<SqliteRows>(QStringLiteral("query: row and columns differ"));
                result.rows << values;
            }
            return PlatformResult<SqliteRows>::success(std::move(result));
        });
}

QCoro::Task<PlatformStatus> Sqlite::batch(Database database, const QList<SqliteStatement> &statements) const
{
    QCborArray list;
    // Statements travel as an array of {sql, arguments} maps in their given order; an empty list
    // still sends the call.
    for (const SqliteStatement &statement : statements) {
        const auto encoded = encodeArguments(statement.arguments);
        if (!encoded)
            return refuseArguments<std::monostate>();
        list << QCborMap{{QLatin1String(ch::kSql), statement.sql}, {QLatin1String(ch::kArguments), *encoded}};
    }
    return platform::invokeStatus(m_channel, QString::fromLatin1(ch::kBatch),
                                  QCborMap{{QLatin1String(ch::kDatabase), database}, {QLatin1String(ch::kStatements), list}});
}

QCoro::Task<PlatformStatus> Sqlite::close(Database database) const
{
    // No local state changes on close: the handle stays a plain integer held by the caller.
    return platform::invokeStatus(m_channel, QString::fromLatin1(ch::kClose),
                                  QCborMap{{QLatin1String(ch::kDatabase), database}});
}

} // namespace tk
