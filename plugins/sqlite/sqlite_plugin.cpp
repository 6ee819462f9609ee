/*
 * Opens SQLite files as named QtSql connections and runs single statements, or several in one
 * transaction, for the method channel. open() gives each file a numeric handle from m_nextHandle
 * and records handle → connection name in m_connections. Every later call maps the handle back to
 * that name through connectionFor() and fetches the connection with QSqlDatabase::database(name,
 * false), which never opens a closed one. prepare() checks the text and binds decoded arguments by
 * position, and encodeColumn() turns values back into CBOR. close() and the destructor both close
 * a connection before removing it from QtSql.
 */
#include "sqlite_plugin.h"

#include <tk/platform/plugin_arguments.h>
#include <tk/platform/sqlite.h>

#include <QCborArray>
#include <QCborMap>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace ch = tk::sqlite_channel;

namespace {

tk::MethodResult failure(const char *code, const QString &message)
{
    return tk::MethodResult::error(QString::fromLatin1(code), message);
}

// Every QtSql failure from preparing, executing, stepping, starting a transaction or committing is
// reported under the statement code with the driver's own text.
tk::MethodResult statementFailure(const QSqlError &error)
{
    return failure(ch::kErrorStatement, error.text());
}

// Prepares `sql` on `database` and binds `arguments` by position.
bool prepare(QSqlQuery &query, const QString &sql, const QCborArray &arguments, tk::MethodResult *error)
{
    // Text of only spaces or line breaks counts as empty and is refused before it reaches the
    // driver.
    if (sql.trimmed().isEmpty()) {
        *error = failure(tk::platform::kErrorInvalidArgument, QStringLiteral("The statement is empty"));
        return false;
    }
    // The driver refuses a text of several statements, so nothing can ride along after the first.
    if (!query.prepare(sql)) {
        *error = statementFailure(query.lastError());
        return false;
    }
    // Arguments fill positional placeholders in order; bindValue counts from 0 while the message
    // counts from 1, so a bad third argument reads "Argument 3 ...".
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const auto value = ch::decodeValue(arguments.at(i));
        // An empty optional means this CBOR value has no SQLite counterpart; the caller then
        // returns the error and never executes the query.
        if (!value) {
            *error = failure(tk::platform::kErrorInvalidArgument,
                             QStringLiteral("Argument %1 is not a value that SQLite can store").arg(i + 1));
            return false;
        }
        query.bindValue(int(i), *value);
    }
    return true;
}

// When encodeValue gives no encoding, the value's text form is sent instead of failing the whole
// result.
QCborValue encodeColumn(const QVariant &value)
{
    // Column values come from SQLite itself: null, integer, real, text or blob.
    return ch::encodeValue(value).value_or(QCborValue(value.toString()));
}

} // namespace

void SqlitePlugin::registerWithRegistrar(tk::PluginRegistrar *registrar)
{
    if (!registrar)
        return;
    registrar->keep(new SqlitePlugin(registrar->messenger()));
}

SqlitePlugin::SqlitePlugin(tk::BinaryMessenger &messenger, QObject *parent)
    : MethodPlugin(messenger, ch::kName, parent)
{
}

// The temporary QSqlDatabase made on the first line is destroyed before removeDatabase runs, so no
// handle to the connection is still alive when it is removed.
SqlitePlugin::~SqlitePlugin()
{
    for (const auto &[handle, connection] : m_connections) {
        QSqlDatabase::database(connection, false).close();
        QSqlDatabase::removeDatabase(connection);
    }
}

// Answers synchronously: every branch of handle() has finished its database work before `result`
// is called.
void SqlitePlugin::handleCall(const tk::MethodCall &call, tk::MethodChannel::ResultCallback result)
{
    result(handle(call));
}

// Execute and query share run(); they differ only in whether rows are collected or a change count
// is returned.
tk::MethodResult SqlitePlugin::handle(const tk::MethodCall &call)
{
    if (call.method == QLatin1String(ch::kOpen))
        return open(call);
    if (call.method == QLatin1String(ch::kExecute))
        return run(call, false);
    if (call.method == QLatin1String(ch::kQuery))
        return run(call, true);
    if (call.method == QLatin1String(ch::kBatch))
        return batch(call);
    if (call.method == QLatin1String(ch::kClose))
        return close(call);
    return tk::MethodResult::notImplemented();
}

// A missing or non-integer handle gives the reader's error; a handle never opened, or already
// closed, gives not-open with its number. `connection` is written only on success.
bool SqlitePlugin::connectionFor(const tk::MethodCall &call, QString *connection, tk::MethodResult *error) const
{
    tk::platform::ArgumentReader args(call.arguments);
    const qint64 handle = args.integer(ch::kDatabase);
    if (!args.ok()) {
        *error = args.error();
        return false;
    }
    const auto it = m_connections.find(handle);
    if (it == m_connections.end()) {
        *error = failure(ch::kErrorNotOpen, QStringLiteral("Database %1 is not open").arg(handle));
        return false;
    }
    *connection = it->second;
    return true;
}

tk::MethodResult SqlitePlugin::open(const tk::MethodCall &call)
{
    tk::platform::ArgumentReader args(call.arguments);
    const QString path = args.string(ch::kPath);
    const bool readOnly = args.optionalBoolean(ch::kReadOnly).value_or(false);
    if (!args.ok())
        return args.error();
    // A relative path is resolved against the process's current folder.
    const QFileInfo file(path);
    // SQLite can create a missing file in writable mode, but not the folder it goes in.
    if (!file.absoluteDir().exists())
        return failure(ch::kErrorOpenFailed, QStringLiteral("The folder of %1 does not exist").arg(path));
    // Read-only mode cannot create the file, so its absence is reported here with a plainer
    // message than the driver's.
    if (readOnly && !file.exists())
        return failure(ch::kErrorOpenFailed, QStringLiteral("%1 does not exist").arg(path));

    // Handles start at 1 and only grow, so a closed handle is never handed out again and a stale
    // one gets not-open; handle 3 gives the connection "quorvin-sqlite-3".
    const qint64 handle = m_nextHandle++;
    const QString connection = QStringLiteral("quorvin-sqlite-%1").arg(handle);
    {
        QSqlDatabase database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        database.setDatabaseName(file.absoluteFilePath());
        if (readOnly)
            database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        bool opened = database.open();
        // SQLite opens lazily: read the schema once so that a file that is no database fails here.
        QString problem = database.lastError().text();
        if (opened) {
            QSqlQuery probe(database);
            // A file that is not a database opens without complaint and fails only at this first
            // read.
            opened = probe.exec(QStringLiteral("SELECT count(*) FROM sqlite_master"));
            if (!opened)
                problem = probe.lastError().text();
        }
        if (!opened) {
            database.close();
            // Dropping this copy first leaves no QSqlDatabase referring to the connection when it
            // is removed.
            database = QSqlDatabase();
            QSqlDatabase::removeDatabase(connection);
            return failure(ch::kErrorOpenFailed, QStringLiteral("%1 cannot be opened: %2").arg(path, problem));
        }
    }
    // Recorded only after the probe succeeds, so a failed open leaves neither an entry nor a QtSql
    // connection behind.
    m_connections.emplace(handle, connection);
    return tk::MethodResult::success(QCborMap{{QLatin1String(ch::kDatabase), handle}});
}

tk::MethodResult SqlitePlugin::run(const tk::MethodCall &call, bool returnsRows)
{
    tk::MethodResult error;
    QString connection;
    if (!connectionFor(call, &connection, &error))
        return error;
    tk::platform::ArgumentReader args(call.arguments);
    const QString sql = args.string(ch::kSql, true);
    const QCborArray arguments = args.optionalArray(ch::kArguments);
    if (!args.ok())
        return args.error();

    // The `false` keeps a connection that is somehow closed from being reopened here.
    QSqlQuery query(QSqlDatabase::database(connection, false));
    // Rows are read once, front to back, so the driver need not keep earlier rows.
    query.setForwardOnly(true);
    if (!prepare(query, sql, arguments, &error))
        return error;
    if (!query.exec())
        return statementFailure(query.lastError());

    if (!returnsRows) {
        // With no row changed the id is left invalid instead of passing on an id from an earlier
        // insert.
        const QVariant id = query.numRowsAffected() > 0 ? query.lastInsertId() : QVariant();
        return tk::MethodResult::success(QCborMap{{QLatin1String(ch::kRowsAffected), query.numRowsAffected()},
                                                  {QLatin1String(ch::kLastInsertId), encodeColumn(id)}});
    }
    // Column names are taken before stepping, so a query that matches no rows still reports its
    // columns.
    QCborArray columns;
    const QSqlRecord record = query.record();
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    QCborArray rows;
    while (query.next()) {
        QCborArray row;
        for (int i = 0; i < record.count(); ++i)
            row << encodeColumn(query.value(i));
        rows << row;
    }
    // next() returns false both at the end and on a failed step; the error tells them apart, so a
    // failure midway is reported instead of a partial list of rows.
    if (query.lastError().isValid())
        return statementFailure(query.lastError());
    return tk::MethodResult::success(QCborMap{{QLatin1String(ch::kColumns), columns}, {QLatin1String(ch::kRows), rows}});
}

// All statements run in one transaction: the first failure rolls back every earlier one and its
// message is prefixed with its position counting from 1.
tk::MethodResult SqlitePlugin::batch(const tk::MethodCall &call)
{
    tk::MethodResult error;
    QString connection;
    if (!connectionFor(call, &connection, &error))
        return error;
    tk::platform::ArgumentReader args(call.arguments);
    const QCborArray statements = args.optionalArray(ch::kStatements);
    if (!args.ok())
        return args.error();

    QSqlDatabase database = QSqlDatabase::database(connection, false);
    if (!database.transaction())
        return statementFailure(database.lastError());
    for (qsizetype i = 0; i < statements.size(); ++i) {
        // Each element is read as an argument map of its own, holding its sql and optional
        // arguments.
        tk::platform::ArgumentReader statement(statements.at(i));
        const QString sql = statement.string(ch::kSql, true);
        const QCborArray arguments = statement.optionalArray(ch::kArguments);
        QSqlQuery query(database);
        // `done` is set in turn by the reader, then prepare(), then exec(), stopping at the first
        // false; e.g. an empty second statement answers invalid-argument with "Statement 2: The
        // statement is empty".
        bool done = statement.ok();
        if (!done)
            error = statement.error();
        else if ((done = prepare(query, sql, arguments, &error)) && !(done = query.exec()))
            error = statementFailure(query.lastError());
        if (!done) {
            // The failed statement is finished before the rollback, so it holds no driver state
            // during it.
            query.finish();
            database.rollback();
            return tk::MethodResult::error(error.error().code,
                                           QStringLiteral("Statement %1: %2").arg(i + 1).arg(error.error().message));
        }
    }
    if (!database.commit()) {
        // The commit error is saved first because the rollback that follows can replace
        // lastError().
        const QSqlError commitError = database.lastError();
        database.rollback();
        return statementFailure(commitError);
    }
    return tk::MethodResult::success();
}

// connectionFor() validates the handle first, so erase is reached only for a handle that is known.
tk::MethodResult SqlitePlugin::close(const tk::MethodCall &call)
{
    tk::MethodResult error;
    QString connection;
    if (!connectionFor(call, &connection, &error))
        return error;
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
    // The handle is read again because connectionFor() hands back only the connection name.
    m_connections.erase(tk::platform::ArgumentReader(call.arguments).integer(ch::kDatabase));
    return tk::MethodResult::success();
}

// The entry through which the engine registers the plugin when it loads this library.
TK_PLUGIN_ENTRY(SqlitePlugin)
