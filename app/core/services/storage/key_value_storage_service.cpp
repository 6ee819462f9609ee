#include "core/services/storage/key_value_storage_service.h"

#include "core/models/json_kinds.h"

#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <map>

namespace {

// Version of the table layout below, kept in the database's user_version.
constexpr int kSchemaVersion = 1;

enum ValueKind : int { kText = 0, kMap = 1 };

QString describe(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

} // namespace

struct KeyValueStorageService::Box {
    QString connection;
    QString path;
    std::map<QString, nlohmann::json> values;

    QSqlDatabase database() const { return QSqlDatabase::database(connection, false); }

    ~Box()
    {
        {
            QSqlDatabase db = database();
            if (db.isOpen())
                db.close();
        }
        QSqlDatabase::removeDatabase(connection);
    }

    // Runs one statement, failing with a message that names the box file.
    QSqlQuery exec(const QString &sql, const QVariantList &bound = {}) const
    {
        QSqlQuery query(database());
        if (!query.prepare(sql))
            throw StorageError(QStringLiteral("%1: %2").arg(path, describe(query.lastError())));
        for (const QVariant &value : bound)
            query.addBindValue(value);
        if (!query.exec())
            throw StorageError(QStringLiteral("%1: %2").arg(path, describe(query.lastError())));
        return query;
    }

    QString pragma(const QString &statement) const
    {
        QSqlQuery query = exec(QStringLiteral("PRAGMA ") + statement);
        return query.next() ? query.value(0).toString() : QString();
    }
};

KeyValueStorageService::KeyValueStorageService(QString home) : _home(std::move(home)) {}

KeyValueStorageService::~KeyValueStorageService() = default;

QString KeyValueStorageService::boxPath(const QString &boxName) const
{
    return QDir(_home).filePath(boxName.toLower() + QStringLiteral(".db"));
}

QCoro::Task<> KeyValueStorageService::init()
{
    co_await openBox();
}

QCoro::Task<> KeyValueStorageService::openBox()
{
    if (box)
        co_return;
    if (_home.isEmpty())
        throw StorageError(QStringLiteral("the key-value store has no home folder"));
    if (!QDir().mkpath(_home))
        throw StorageError(QStringLiteral("cannot create the key-value store's folder %1").arg(_home));

    auto opened = std::make_unique<Box>();
    opened->path = boxPath();
    opened->connection = QStringLiteral("kv-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    const QFileInfo info(opened->path);
    if (info.exists() && !info.isFile())
        throw StorageError(QStringLiteral("%1 is not a file").arg(opened->path));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), opened->connection);
        db.setDatabaseName(opened->path);
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
        if (!db.open())
            throw StorageError(QStringLiteral("cannot open %1: %2").arg(opened->path, describe(db.lastError())));
    }

    // The first statements read the header: a file that is not a database fails here, unchanged.
    const QString check = opened->pragma(QStringLiteral("quick_check"));
    if (check != QLatin1String("ok"))
        throw StorageError(QStringLiteral("%1 is damaged: %2").arg(opened->path, check));
    const int version = opened->pragma(QStringLiteral("user_version")).toInt();
    if (version > kSchemaVersion)
        throw StorageError(QStringLiteral("%1 was written by a newer version (format %2)").arg(opened->path).arg(version));
    if (opened->pragma(QStringLiteral("journal_mode=WAL")).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw StorageError(QStringLiteral("%1: write-ahead logging is not available").arg(opened->path));
    opened->exec(QStringLiteral("PRAGMA synchronous=FULL"));
    if (version == 0) {
        opened->exec(QStringLiteral("CREATE TABLE IF NOT EXISTS entries ("
                                    "key TEXT PRIMARY KEY NOT NULL, "
                                    "kind INTEGER NOT NULL CHECK (kind IN (0, 1)), "
                                    "value TEXT NOT NULL) WITHOUT ROWID"));
        opened->exec(QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
    }

    QSqlQuery rows = opened->exec(QStringLiteral("SELECT key, kind, value FROM entries"));
    while (rows.next()) {
        const QString key = rows.value(0).toString();
        const int kind = rows.value(1).toInt();
        const std::string text = rows.value(2).toString().toStdString();
        if (kind == kText) {
            opened->values[key] = text;
            continue;
        }
        nlohmann::json value;
        try {
            value = decodeJson(text);
        } catch (const JsonParseError &) {
            value = nullptr;
        }
        if (!value.is_object())
            throw StorageError(QStringLiteral("%1 is damaged: the value of \"%2\" is not a map").arg(opened->path, key));
        opened->values[key] = std::move(value);
    }
    box = std::move(opened);
}

KeyValueStorageService::Box &KeyValueStorageService::openedBox() const
{
    if (!box)
        throw StorageError(QStringLiteral("the box %1 is not open").arg(QLatin1String(kBoxName)));
    return *box;
}

nlohmann::json KeyValueStorageService::get(const QString &key) const
{
    const Box &b = openedBox();
    auto it = b.values.find(key);
    return it == b.values.end() ? nlohmann::json() : it->second;
}

bool KeyValueStorageService::has(const QString &key) const
{
    return openedBox().values.contains(key);
}

QCoro::Task<> KeyValueStorageService::set(QString key, nlohmann::json value)
{
    Box &b = openedBox();
    int kind;
    QString text;
    if (value.is_string()) {
        kind = kText;
        text = QString::fromStdString(value.get<std::string>());
    } else if (value.is_object()) {
        kind = kMap;
        try {
            text = QString::fromStdString(encodeJson(value));
        } catch (const nlohmann::json::exception &e) {
            throw StorageError(QStringLiteral("the value of \"%1\" cannot be stored: %2").arg(key, QString::fromUtf8(e.what())));
        }
    } else {
        throw StorageError(QStringLiteral("the value of \"%1\" is neither a text nor a map").arg(key));
    }
    // One statement is one transaction: it reaches the disk whole or not at all.
    b.exec(QStringLiteral("INSERT INTO entries (key, kind, value) VALUES (?, ?, ?) "
                          "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value"),
           {key, kind, text});
    b.values[key] = std::move(value);
    co_return;
}

QCoro::Task<> KeyValueStorageService::remove(QString key)
{
    Box &b = openedBox();
    b.exec(QStringLiteral("DELETE FROM entries WHERE key = ?"), {key});
    b.values.erase(key);
    co_return;
}
