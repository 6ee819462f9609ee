#pragma once

#include "tk/export.h"

#include "tk/messenger.h"
#include "tk/method_channel.h"
#include "tk/platform/platform_result.h"

#include <QList>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace tk {

// The channel of SQLite databases. Statements are texts of the application's own, one statement
// each; every value from elsewhere travels as a bound argument ("?" placeholders), never inside the
// statement's text. Calls:
//   "open" {path, readOnly?} → {database}            (an integer handle)
//   "execute" {database, sql, arguments} → {rowsAffected, lastInsertId}
//   "query" {database, sql, arguments} → {columns: [text], rows: [[value]]}
//   "batch" {database, statements: [{sql, arguments}]} → null: all in one transaction, all or nothing
//   "close" {database}
// Values are null, integers, floating-point numbers, texts and byte strings (blobs); true and false
// are stored as 1 and 0.
namespace sqlite_channel {
inline constexpr char kName[] = "quorvin/sqlite";
inline constexpr char kOpen[] = "open";
inline constexpr char kExecute[] = "execute";
inline constexpr char kQuery[] = "query";
inline constexpr char kBatch[] = "batch";
inline constexpr char kClose[] = "close";
inline constexpr char kPath[] = "path";
inline constexpr char kReadOnly[] = "readOnly";
inline constexpr char kDatabase[] = "database";
inline constexpr char kSql[] = "sql";
inline constexpr char kArguments[] = "arguments";
inline constexpr char kStatements[] = "statements";
inline constexpr char kRowsAffected[] = "rowsAffected";
inline constexpr char kLastInsertId[] = "lastInsertId";
inline constexpr char kColumns[] = "columns";
inline constexpr char kRows[] = "rows";
inline constexpr char kErrorOpenFailed[] = "sqlite-open-failed";
inline constexpr char kErrorNotOpen[] = "sqlite-not-open";
inline constexpr char kErrorStatement[] = "sqlite-error";

// A value as it travels; std::nullopt for a type that SQLite cannot store.
TK_EXPORT std::optional<QCborValue> encodeValue(const QVariant &value);
// A value as QtSql binds it; std::nullopt for a CBOR type that is no SQLite value.
TK_EXPORT std::optional<QVariant> decodeValue(const QCborValue &value);
} // namespace sqlite_channel

struct TK_EXPORT SqliteStatement {
    QString sql;
    QVariantList arguments;
};

struct TK_EXPORT SqliteExecution {
    qint64 rowsAffected = 0;
    QVariant lastInsertId; // null when the statement inserted nothing
};

struct TK_EXPORT SqliteRows {
    QStringList columns;
    QList<QVariantList> rows;

    // The value of `column` in row `row`; an invalid QVariant when either does not exist.
    QVariant value(int row, const QString &column) const;
};

// SQLite database files, through the native side.
class TK_EXPORT Sqlite {
public:
    using Database = qint64;

    explicit Sqlite(BinaryMessenger &messenger);

    // Opens (and creates, unless read-only) the database file at `path`; its folder must exist.
    QCoro::Task<PlatformResult<Database>> open(const QString &path, bool readOnly = false) const;
    QCoro::Task<PlatformResult<SqliteExecution>> execute(Database database, const QString &sql,
                                                         const QVariantList &arguments = {}) const;
    QCoro::Task<PlatformResult<SqliteRows>> query(Database database, const QString &sql,
                                                  const QVariantList &arguments = {}) const;
    // Runs the statements in one transaction: either all of them take effect or none.
    QCoro::Task<PlatformStatus> batch(Database database, const QList<SqliteStatement> &statements) const;
    QCoro::Task<PlatformStatus> close(Database database) const;

private:
    MethodChannel m_channel;
};

} // namespace tk
