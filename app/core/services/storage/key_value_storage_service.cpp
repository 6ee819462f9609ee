#include "core/services/storage/key_value_storage_service.h"

#include "core/models/json_kinds.h"
#include "core/services/storage/box_writer.h"

#include <tk/completer.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>

#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace {

// Version of the table layout below, kept in the database's user_version.
constexpr int kSchemaVersion = 1;

enum ValueKind : int { kText = 0, kMap = 1 };

// The box's statements. Keys and values are always bound, never part of the text. A value is
// handed over as its UTF-8 bytes and stored as a text in the database's own encoding: in a UTF-8
// file (every box this store makes) the bytes go in as they are, so that no value is converted to
// UTF-16 and back on its way to the disk; in a file of another encoding they go in as a QString.
const QString kUpsert = QStringLiteral("INSERT INTO entries (key, kind, value) VALUES (?, ?, ?) "
                                       "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
const QString kUpsertUtf8 = QStringLiteral(
    "INSERT INTO entries (key, kind, value) VALUES (?, ?, CAST(? AS TEXT)) "
    "ON CONFLICT (key) DO UPDATE SET kind = excluded.kind, value = excluded.value");
const QString kDelete = QStringLiteral("DELETE FROM entries WHERE key = ?");

// One change for the disk: the value of `key` (a text or a map's JSON text, in UTF-8), or its
// removal.
struct Statement {
    QString key;
    std::optional<int> kind; // none: a removal
    QByteArray text;
    // A map's text that no one has decoded: the writer checks that it is one object before it is
    // written.
    bool unchecked = false;
};

// A value as the box holds it in memory: a text, or a map as its stored JSON text, decoded
// whenever it is read. A box full of recorded answers then costs their text, not a document per
// answer, and opening it decodes none of them. The bytes are shared with the write that stores
// them, never copied for it.
struct Stored {
    bool map = false;
    QByteArray text;

    nlohmann::json value() const
    {
        const std::string_view bytes(text.constData(), std::size_t(text.size()));
        return map ? decodeJson(bytes) : nlohmann::json(std::string(bytes));
    }
};

// What the writer thread knows of the open file, kept on that thread alone.
struct WriterSide {
    bool utf8 = true; // the file's text encoding is UTF-8
};

// What opening the file hands back: the values it holds, or why it could not be opened.
struct Opened {
    std::optional<QString> error;
    std::map<QString, Stored> values;
    std::vector<QString> expired; // maps left out of `values`, to be dropped
};

// ---- Writer thread: everything below this line up to the Box runs on the box's writer thread.

QString describe(const QSqlError &error)
{
    const QString text = error.databaseText().isEmpty() ? error.text() : error.databaseText();
    return text.isEmpty() ? QStringLiteral("unknown database error") : text;
}

// Runs one statement, failing with a message that names the box file.
QSqlQuery exec(const QSqlDatabase &db, const QString &path, const QString &sql, const QVariantList &bound = {})
{
    QSqlQuery query(db);
    if (!query.prepare(sql))
        throw StorageError(QStringLiteral("%1: %2").arg(path, describe(query.lastError())));
    for (const QVariant &value : bound)
        query.addBindValue(value);
    if (!query.exec())
        throw StorageError(QStringLiteral("%1: %2").arg(path, describe(query.lastError())));
    return query;
}

QString pragma(const QSqlDatabase &db, const QString &path, const QString &statement)
{
    QSqlQuery query = exec(db, path, QStringLiteral("PRAGMA ") + statement);
    return query.next() ? query.value(0).toString() : QString();
}

void readBox(QSqlDatabase &db, const QString &home, const QString &path,
             const KeyValueStorageService::ExpiredEntry &expired, WriterSide &side, Opened &out)
{
    if (!QDir().mkpath(home))
        throw StorageError(QStringLiteral("cannot create the key-value store's folder %1").arg(home));
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        throw StorageError(QStringLiteral("%1 is not a file").arg(path));
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open())
        throw StorageError(QStringLiteral("cannot open %1: %2").arg(path, describe(db.lastError())));

    // The first statements read the header: a file that is not a database fails here, unchanged.
    const QString check = pragma(db, path, QStringLiteral("quick_check"));
    if (check != QLatin1String("ok"))
        throw StorageError(QStringLiteral("%1 is damaged: %2").arg(path, check));
    const int version = pragma(db, path, QStringLiteral("user_version")).toInt();
    if (version > kSchemaVersion)
        throw StorageError(QStringLiteral("%1 was written by a newer version (format %2)").arg(path).arg(version));
    if (pragma(db, path, QStringLiteral("journal_mode=WAL")).compare(QLatin1String("wal"), Qt::CaseInsensitive) != 0)
        throw StorageError(QStringLiteral("%1: write-ahead logging is not available").arg(path));
    exec(db, path, QStringLiteral("PRAGMA synchronous=FULL"));
    if (version == 0) {
        exec(db, path, QStringLiteral("CREATE TABLE IF NOT EXISTS entries ("
                                      "key TEXT PRIMARY KEY NOT NULL, "
                                      "kind INTEGER NOT NULL CHECK (kind IN (0, 1)), "
                                      "value TEXT NOT NULL) WITHOUT ROWID"));
        exec(db, path, QStringLiteral("PRAGMA user_version=%1").arg(kSchemaVersion));
    }

    // Read once, front to back: neither the query nor SQLite's page cache need keep the rows
    // already read (the cache gets its usual size back for the writes).
    const QString cacheSize = pragma(db, path, QStringLiteral("cache_size"));
    exec(db, path, QStringLiteral("PRAGMA cache_size=-256"));
    QSqlQuery rows(db);
    rows.setForwardOnly(true);
    // The values as the UTF-8 bytes a box stores them as, rather than as a text converted there
    // and back (a file in another encoding is read as text).
    const bool utf8 = pragma(db, path, QStringLiteral("encoding")).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0;
    side.utf8 = utf8;
    if (!rows.exec(utf8 ? QStringLiteral("SELECT key, kind, CAST(value AS BLOB) FROM entries")
                        : QStringLiteral("SELECT key, kind, value FROM entries")))
        throw StorageError(QStringLiteral("%1: %2").arg(path, describe(rows.lastError())));
    while (rows.next()) {
        const QString key = rows.value(0).toString();
        const int kind = rows.value(1).toInt();
        QByteArray text = utf8 ? rows.value(2).toByteArray() : rows.value(2).toString().toUtf8();
        if (kind == kText) {
            out.values[key] = Stored{false, std::move(text)};
            continue;
        }
        const std::string_view bytes(text.constData(), std::size_t(text.size()));
        if (expired && expired(key, bytes)) {
            out.expired.push_back(key);
            continue;
        }
        // Checked as decoding it would, so that a damaged map fails the opening, not a later read.
        if (!isJsonObjectText(bytes))
            throw StorageError(QStringLiteral("%1 is damaged: the value of \"%2\" is not a map").arg(path, key));
        out.values[key] = Stored{true, std::move(text)};
    }
    rows.finish();
    exec(db, path, QStringLiteral("PRAGMA cache_size=%1").arg(cacheSize.toInt()));
}

void openOnWriter(QSqlDatabase &db, const QString &home, const QString &path,
                  const KeyValueStorageService::ExpiredEntry &expired, WriterSide &side, Opened &out)
{
    try {
        readBox(db, home, path, expired, side, out);
        return;
    } catch (const StorageError &error) {
        out.error = error.message();
    } catch (const std::exception &error) {
        out.error = QStringLiteral("cannot open %1: %2").arg(path, QString::fromUtf8(error.what()));
    }
    out.values.clear();
    out.expired.clear();
    if (db.isOpen())
        db.close();
}

void runOnWriter(QSqlDatabase &db, const QString &path, const WriterSide &side, const Statement &statement)
{
    if (!statement.kind) {
        exec(db, path, kDelete, {statement.key});
        return;
    }
    const std::string_view bytes(statement.text.constData(), std::size_t(statement.text.size()));
    if (statement.unchecked && !isJsonObjectText(bytes))
        throw StorageError(QStringLiteral("the value of \"%1\" is not a map").arg(statement.key));
    if (side.utf8)
        exec(db, path, kUpsertUtf8, {statement.key, *statement.kind, statement.text});
    else
        exec(db, path, kUpsert, {statement.key, *statement.kind, QString::fromUtf8(statement.text)});
}

// Runs `statements` as one transaction: all of them reach the disk, or none.
void writeOnWriter(QSqlDatabase &db, const QString &path, const WriterSide &side,
                   const std::vector<Statement> &statements, std::optional<QString> &error)
{
    try {
        if (!db.isOpen())
            throw StorageError(QStringLiteral("%1 is not open").arg(path));
        // A single statement is a transaction of its own.
        const bool several = statements.size() > 1;
        if (several && !db.transaction())
            throw StorageError(QStringLiteral("%1: %2").arg(path, describe(db.lastError())));
        try {
            for (const Statement &statement : statements)
                runOnWriter(db, path, side, statement);
        } catch (...) {
            if (several)
                db.rollback();
            throw;
        }
        if (several && !db.commit()) {
            const QString problem = describe(db.lastError());
            db.rollback();
            throw StorageError(QStringLiteral("%1: %2").arg(path, problem));
        }
    } catch (const StorageError &failure) {
        error = failure.message();
    } catch (const std::exception &failure) {
        error = QStringLiteral("%1: %2").arg(path, QString::fromUtf8(failure.what()));
    }
}

} // namespace

// ---- UI thread

namespace {

// The tasks of a box's ended writes (and of its opening), resumed in the order they ended. They
// resume on a later turn of the event loop, since a caller that resumes may let the store go,
// which it must not do from inside the writer's handling; or at once when the box closes, since
// the event loop may have ended by then (the application quits), and a task left waiting would
// keep its frame, and whatever that holds (the store itself, for a write nobody waits for), for
// good. Each resumes once, whichever comes first.
class Resumptions {
public:
    void later(std::function<void()> resume)
    {
        m_queue->push_back(std::move(resume));
        // One queued call for the whole queue; it runs what is there when it comes.
        if (m_queue->size() == 1)
            QMetaObject::invokeMethod(
                QCoreApplication::instance(), [queue = m_queue] { runAll(*queue); }, Qt::QueuedConnection);
    }

    // Resumes every task that waits here now. What a resumed task does may let the box go.
    void now()
    {
        const auto queue = m_queue;
        runAll(*queue);
    }

private:
    using Queue = std::deque<std::function<void()>>;
    static void runAll(Queue &queue)
    {
        while (!queue.empty()) {
            std::function<void()> resume = std::move(queue.front());
            queue.pop_front();
            resume();
        }
    }
    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
};

} // namespace

struct KeyValueStorageService::Box : std::enable_shared_from_this<Box> {
    // A key's new value, or none for a removal.
    using Change = std::pair<QString, std::optional<Stored>>;

    explicit Box(QString path) : path(std::move(path)) {}

    QString path;
    // Used by the writer's jobs alone, on its thread.
    std::shared_ptr<WriterSide> writerSide = std::make_shared<WriterSide>();
    // What get() answers: the disk's content with every write under way already applied.
    std::map<QString, Stored> values;

    // Keys with writes under way. `durable` is what the disk holds for the key (none: absent);
    // `superseded` holds the values of its earlier writes still under way, oldest first (the
    // latest one is in `values`).
    struct Pending {
        std::optional<Stored> durable;
        std::deque<std::optional<Stored>> superseded;
        int writes = 0;
    };
    std::map<QString, Pending> pending;
    bool closed = false;
    // Shared with the writer's `done` halves, which may run while the box goes.
    std::shared_ptr<Resumptions> resumptions = std::make_shared<Resumptions>();

    // Declared last, so that its thread has ended before anything above goes.
    BoxWriter writer;

    // Applies `changes` to the values at once and hands `statements` (one transaction) to the
    // writer. Completes with nothing once they are on disk, or with the reason they are not.
    tk::Completer<std::optional<QString>> submit(std::vector<Change> changes, std::vector<Statement> statements)
    {
        tk::Completer<std::optional<QString>> outcome;
        std::vector<QString> keys;
        keys.reserve(changes.size());
        for (auto &[key, value] : changes) {
            auto it = values.find(key);
            std::optional<Stored> current;
            if (it != values.end())
                current = std::move(it->second);
            Pending &p = pending[key];
            if (p.writes++ == 0)
                p.durable = std::move(current);
            else
                p.superseded.push_back(std::move(current));
            if (value && it != values.end())
                it->second = std::move(*value);
            else if (value)
                values.emplace(key, std::move(*value));
            else if (it != values.end())
                values.erase(it);
            keys.push_back(std::move(key));
        }
        auto error = std::make_shared<std::optional<QString>>();
        const bool posted = writer.post(
            [path = path, side = writerSide, statements = std::move(statements), error](QSqlDatabase &db) {
                writeOnWriter(db, path, *side, statements, *error);
            },
            [self = weak_from_this(), resumptions = resumptions, keys, error, outcome] {
                // The values are settled at once, in the order of the writes; the caller
                // hears later.
                if (auto box = self.lock())
                    for (const QString &key : keys)
                        box->settle(key, !error->has_value());
                resumptions->later([error, outcome]() mutable { outcome.complete(*error); });
            });
        if (!posted) {
            *error = QStringLiteral("the box %1 is closed").arg(QLatin1String(kBoxName));
            for (const QString &key : keys)
                settle(key, false);
            outcome.complete(*error);
        }
        return outcome;
    }

    // Sets `key` to `value` (see submit()); `unchecked`: a map's text that the writer checks first.
    tk::Completer<std::optional<QString>> write(QString key, Stored value, bool unchecked)
    {
        std::vector<Statement> statements;
        statements.push_back({key, value.map ? kMap : kText, value.text, unchecked});
        std::vector<Change> changes;
        changes.emplace_back(std::move(key), std::move(value));
        return submit(std::move(changes), std::move(statements));
    }

    // One write of `key` has ended (writes of a key end in the order they were submitted).
    void settle(const QString &key, bool written)
    {
        auto it = pending.find(key);
        if (it == pending.end())
            return;
        Pending &p = it->second;
        --p.writes;
        if (!p.superseded.empty()) {
            // Not the key's latest write: that one is still under way and decides what is shown.
            if (written)
                p.durable = std::move(p.superseded.front());
            p.superseded.pop_front();
            return;
        }
        if (!written) {
            if (p.durable)
                values[key] = std::move(*p.durable);
            else
                values.erase(key);
        }
        pending.erase(it);
    }
};

KeyValueStorageService::KeyValueStorageService(QString home, ExpiredEntry expired)
    : _home(std::move(home)), _expired(std::move(expired))
{
}

KeyValueStorageService::~KeyValueStorageService() { close(); }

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

    auto opened = std::make_shared<Box>(boxPath());
    auto result = std::make_shared<Opened>();
    tk::Completer<bool> read;
    opened->writer.post(
        [home = _home, path = opened->path, expired = _expired, side = opened->writerSide, result](QSqlDatabase &db) {
            openOnWriter(db, home, path, expired, *side, *result);
        },
        [read, resumptions = opened->resumptions] { resumptions->later([read]() mutable { read.complete(true); }); });
    std::erase_if(_opening, [](const std::weak_ptr<Box> &box) { return box.expired(); });
    _opening.push_back(opened);
    const std::weak_ptr<int> alive = _alive;
    co_await read;
    if (alive.expired() || opened->closed)
        throw StorageError(QStringLiteral("the store was closed while its box was being opened"));
    if (result->error)
        throw StorageError(*result->error);
    if (box)
        co_return; // another init() got there first

    // Entries that can never be of use again go before anyone reads them.
    std::vector<Box::Change> dropped;
    std::vector<Statement> deletes;
    for (const QString &key : result->expired) {
        dropped.emplace_back(key, std::nullopt);
        deletes.push_back({key, std::nullopt, {}});
    }
    opened->values = std::move(result->values);
    box = opened;
    // The first frame does not wait for that commit (a synchronous commit costs milliseconds, on
    // a slow disk tens of them); they were never in memory. A failure leaves them in the box for
    // the next start to drop.
    if (!dropped.empty())
        opened->submit(std::move(dropped), std::move(deletes));
}

void KeyValueStorageService::close()
{
    // The boxes still being opened close too: their openings then fail.
    std::vector<std::shared_ptr<Box>> boxes;
    for (const std::weak_ptr<Box> &opening : std::exchange(_opening, {}))
        if (auto b = opening.lock(); b && b != box)
            boxes.push_back(std::move(b));
    if (box)
        boxes.push_back(box);
    for (const std::shared_ptr<Box> &b : boxes) {
        if (b->closed)
            continue;
        b->closed = true;
        b->writer.finish();
        // Every write has ended now; their tasks, and the opening's, go on at once rather than on a
        // turn of the event loop that may never come. Nothing of this store is touched after this:
        // a task that ends here may let it go.
        b->resumptions->now();
    }
}

bool KeyValueStorageService::isOpen() const { return box && !box->closed; }

KeyValueStorageService::Box &KeyValueStorageService::openedBox() const
{
    if (!box)
        throw StorageError(QStringLiteral("the box %1 is not open").arg(QLatin1String(kBoxName)));
    return *box;
}

KeyValueStorageService::Box &KeyValueStorageService::writableBox() const
{
    Box &b = openedBox();
    if (b.closed)
        throw StorageError(QStringLiteral("the box %1 is closed").arg(QLatin1String(kBoxName)));
    return b;
}

nlohmann::json KeyValueStorageService::get(const QString &key) const
{
    const Box &b = openedBox();
    auto it = b.values.find(key);
    return it == b.values.end() ? nlohmann::json() : it->second.value();
}

bool KeyValueStorageService::has(const QString &key) const
{
    return openedBox().values.contains(key);
}

QCoro::Task<> KeyValueStorageService::set(QString key, nlohmann::json value)
{
    Box &b = writableBox();
    Stored stored;
    if (value.is_string()) {
        stored.text = QByteArray::fromStdString(value.get_ref<const std::string &>());
    } else if (value.is_object()) {
        stored.map = true;
        if (jsonNestingDepth(value) > kMaxJsonDepth)
            throw StorageError(
                QStringLiteral("the value of \"%1\" is nested deeper than %2 levels").arg(key).arg(kMaxJsonDepth));
        try {
            stored.text = QByteArray::fromStdString(encodeJson(value));
        } catch (const nlohmann::json::exception &e) {
            throw StorageError(QStringLiteral("the value of \"%1\" cannot be stored: %2").arg(key, QString::fromUtf8(e.what())));
        }
    } else {
        throw StorageError(QStringLiteral("the value of \"%1\" is neither a text nor a map").arg(key));
    }
    const tk::Completer<std::optional<QString>> written = b.write(std::move(key), std::move(stored), false);
    // Nothing of this store is touched once the write is under way: the store may be gone by the
    // time the write has landed.
    if (const std::optional<QString> error = co_await written)
        throw StorageError(*error);
}

QCoro::Task<> KeyValueStorageService::setMapText(QString key, QByteArray text)
{
    Box &b = writableBox();
    const tk::Completer<std::optional<QString>> written = b.write(std::move(key), Stored{true, std::move(text)}, true);
    if (const std::optional<QString> error = co_await written)
        throw StorageError(*error);
}

QCoro::Task<> KeyValueStorageService::remove(QString key)
{
    Box &b = writableBox();
    std::vector<Box::Change> changes;
    changes.emplace_back(key, std::nullopt);
    std::vector<Statement> statements;
    statements.push_back({key, std::nullopt, {}});
    const tk::Completer<std::optional<QString>> removed = b.submit(std::move(changes), std::move(statements));
    if (const std::optional<QString> error = co_await removed)
        throw StorageError(*error);
}
