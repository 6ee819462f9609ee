/*
 * Exercises the SQLite plugin through the tk::Sqlite client, covering bound arguments and typed
 * column results, rejection of bad statements, and all-or-nothing batches. It also covers closing
 * and read-only reopening, and files that cannot be opened. init builds a fresh engine and client
 * for each test, while the temporary folder lives for the whole test object. cleanup therefore
 * drops the client, then the engine, and deletes the database file so each test starts without it.
 * openWithTable opens path() and creates the entries table, aborting the run if either step fails.
 * count reads the row count back through a query, giving -1 when that query fails.
 */
#include <sqlite_plugin.h>
#include <tk/engine.h>
#include <tk/platform/sqlite.h>

#include <QCborMap>
#include <QTemporaryDir>
#include <QtTest>

namespace ch = tk::sqlite_channel;

class TestSqlite : public QObject {
    Q_OBJECT
private slots:
    void init()
    {
        // m_dir is created once per test object; if it is invalid, every path built from it points
        // nowhere.
        QVERIFY(m_dir.isValid());
        m_engine = std::make_unique<tk::Engine>(nullptr);
        SqlitePlugin::registerWithRegistrar(m_engine->registrarForPlugin(QStringLiteral("SqlitePlugin")));
        m_sqlite = std::make_unique<tk::Sqlite>(m_engine->messenger());
    }
    void cleanup()
    {
        m_sqlite.reset();
        m_engine.reset(); // closes what a test left open
        // Removing the file only after the engine is gone means no connection still holds it. The
        // next openWithTable then creates the table afresh instead of failing on an existing one.
        QFile::remove(path());
    }

    void insertWithBoundArgumentsAndQuery()
    {
        const auto db = openWithTable();
        // A hostile text stays a value: it is bound, never part of the statement.
        const QString hostile = QStringLiteral("x'); DROP TABLE entries; --");
        // The explicit length keeps the leading zero byte, which the plain char pointer
        // constructor would treat as the end of the data.
        const QByteArray blob("\x00\x01\xff", 3);
        // The second row uses null QVariants for score and data, which must come back as null
        // values.
        const QVariantList rows[] = {
            {QStringLiteral("a"), hostile, 1.5, blob},
            {QStringLiteral("b"), QStringLiteral("二"), QVariant(), QVariant()},
        };
        for (const QVariantList &arguments : rows) {
            const auto inserted = QCoro::waitFor(m_sqlite->execute(
                db, QStringLiteral("INSERT INTO entries (key, text, score, data) VALUES (?, ?, ?, ?)"), arguments));
            QVERIFY2(inserted.ok(), qPrintable(inserted.ok() ? QString() : inserted.error().message));
            QCOMPARE(inserted.value().rowsAffected, 1);
            QVERIFY(inserted.value().lastInsertId.toLongLong() > 0);
        }

        const auto result = QCoro::waitFor(m_sqlite->query(
            db, QStringLiteral("SELECT key, text, score, data, length(text) AS n FROM entries WHERE key >= ? ORDER BY key"),
            {QStringLiteral("a")}));
        QVERIFY(result.ok());
        const tk::SqliteRows &found = result.value();
        // Column names follow the statement, including the alias n given to length(text).
        QCOMPARE(found.columns, (QStringList{"key", "text", "score", "data", "n"}));
        QCOMPARE(found.rows.size(), 2);
        QCOMPARE(found.value(0, "text").toString(), hostile);
        QCOMPARE(found.value(0, "score").toDouble(), 1.5);
        QCOMPARE(found.value(0, "data").toByteArray(), blob);
        QCOMPARE(found.value(0, "n").toLongLong(), qlonglong(hostile.size()));
        QCOMPARE(found.value(1, "text").toString(), QStringLiteral("二"));
        QVERIFY(found.value(1, "score").isNull());
        QVERIFY(found.value(1, "data").isNull());
        // A row past the end, here index 2 of two rows, gives an invalid QVariant rather than an
        // error.
        QVERIFY(!found.value(2, "key").isValid());
    }

    void badStatementsFailAndChangeNothing_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QVariantList>("arguments");
        QTest::addColumn<QString>("code");
        // Every statement-level failure is expected to report kErrorStatement. This includes two
        // statements in one string and an argument count that does not match the placeholders.
        // Only a blank statement and a value of a type that cannot be stored are refused earlier
        // as invalid-argument.
        QTest::newRow("two statements") << QStringLiteral("INSERT INTO entries (key) VALUES (?); DROP TABLE entries")
                                        << QVariantList{QStringLiteral("k")} << QString::fromLatin1(ch::kErrorStatement);
        QTest::newRow("too few arguments") << QStringLiteral("INSERT INTO entries (key, text) VALUES (?, ?)")
                                           << QVariantList{QStringLiteral("k")} << QString::fromLatin1(ch::kErrorStatement);
        QTest::newRow("too many arguments") << QStringLiteral("INSERT INTO entries (key) VALUES (?)")
                                            << QVariantList{QStringLiteral("k"), 2} << QString::fromLatin1(ch::kErrorStatement);
        QTest::newRow("syntax") << QStringLiteral("INSERT INTO entries key VALUES") << QVariantList{}
                                << QString::fromLatin1(ch::kErrorStatement);
        QTest::newRow("constraint") << QStringLiteral("INSERT INTO entries (key) VALUES (NULL)") << QVariantList{}
                                    << QString::fromLatin1(ch::kErrorStatement);
        QTest::newRow("empty") << QStringLiteral("  ") << QVariantList{} << QStringLiteral("invalid-argument");
        QTest::newRow("unstorable argument") << QStringLiteral("INSERT INTO entries (key) VALUES (?)")
                                             << QVariantList{QVariant(QPoint(1, 2))} << QStringLiteral("invalid-argument");
    }
    void badStatementsFailAndChangeNothing()
    {
        QFETCH(QString, sql);
        QFETCH(QVariantList, arguments);
        QFETCH(QString, code);
        const auto db = openWithTable();
        const auto result = QCoro::waitFor(m_sqlite->execute(db, sql, arguments));
        QVERIFY(!result.ok());
        QCOMPARE(result.error().code, code);
        // Zero rows afterwards shows that no failed statement left a partial insert. For the
        // two-statement row it also shows the table still exists, since count would give -1 if it
        // did not.
        QCOMPARE(count(db), 0);
    }

    void aBatchIsAllOrNothing()
    {
        const auto db = openWithTable();
        const QString insert = QStringLiteral("INSERT INTO entries (key) VALUES (?)");
        auto failed = QCoro::waitFor(m_sqlite->batch(db, {{insert, {QStringLiteral("a")}},
                                                           {insert, {QStringLiteral("b")}},
                                                           {insert, {QStringLiteral("a")}}})); // duplicate key
        QVERIFY(!failed.ok());
        // Statements are numbered from 1, so the duplicate in third place is reported as Statement
        // 3.
        QVERIFY(failed.error().message.startsWith(QStringLiteral("Statement 3")));
        // The first two inserts were valid, yet none of them remain, so the whole batch was rolled
        // back.
        QCOMPARE(count(db), 0);

        QVERIFY(QCoro::waitFor(m_sqlite->batch(db, {{insert, {QStringLiteral("a")}}, {insert, {QStringLiteral("b")}}})).ok());
        QCOMPARE(count(db), 2);
    }

    void dataSurvivesClosingAndReopening()
    {
        auto db = openWithTable();
        QVERIFY(QCoro::waitFor(m_sqlite->execute(db, QStringLiteral("INSERT INTO entries (key) VALUES (?)"), {"kept"})).ok());
        QVERIFY(QCoro::waitFor(m_sqlite->close(db)).ok());
        // The closed handle is still held as a value and is reused here to show that calls on it
        // fail with kErrorNotOpen.
        const auto closed = QCoro::waitFor(m_sqlite->query(db, QStringLiteral("SELECT 1")));
        QVERIFY(!closed.ok());
        QCOMPARE(closed.error().code, QString::fromLatin1(ch::kErrorNotOpen));

        // The second argument asks for read-only; openWithTable's one-argument open must allow
        // writes, since it creates the table.
        const auto reopened = QCoro::waitFor(m_sqlite->open(path(), true));
        QVERIFY(reopened.ok());
        QCOMPARE(count(reopened.value()), 1);
        // Read-only means read-only.
        const auto write = QCoro::waitFor(
            m_sqlite->execute(reopened.value(), QStringLiteral("DELETE FROM entries WHERE key = ?"), {"kept"}));
        QVERIFY(!write.ok());
        QCOMPARE(count(reopened.value()), 1);
    }

    void filesThatCannotBeOpened_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("readOnly");
        QTest::newRow("missing folder") << QStringLiteral("no/such/folder/db.sqlite") << false;
        QTest::newRow("missing file, read-only") << QStringLiteral("absent.sqlite") << true;
        QTest::newRow("not a database") << QStringLiteral("garbage.sqlite") << false;
    }
    void filesThatCannotBeOpened()
    {
        QFETCH(QString, file);
        QFETCH(bool, readOnly);
        // garbage.sqlite is written for every row. The not-a-database row opens it, and the other
        // rows show that a failed open elsewhere leaves it untouched too.
        QFile garbage(m_dir.filePath(QStringLiteral("garbage.sqlite")));
        QVERIFY(garbage.open(QIODevice::WriteOnly));
        garbage.write(QByteArray(4096, 'x'));
        garbage.close();
        const auto opened = QCoro::waitFor(m_sqlite->open(m_dir.filePath(file), readOnly));
        QVERIFY(!opened.ok());
        QCOMPARE(opened.error().code, QString::fromLatin1(ch::kErrorOpenFailed));
        // A failed open must not overwrite or truncate a file that is not a database.
        QCOMPARE(garbage.size(), 4096); // left as it was
    }

private:
    QString path() const { return m_dir.filePath(QStringLiteral("index.sqlite")); }

    tk::Sqlite::Database openWithTable()
    {
        const auto opened = QCoro::waitFor(m_sqlite->open(path()));
        if (!opened.ok())
            qFatal("open failed: %s", qPrintable(opened.error().message));
        const auto created = QCoro::waitFor(m_sqlite->execute(
            opened.value(), QStringLiteral("CREATE TABLE entries (key TEXT PRIMARY KEY NOT NULL, text TEXT, score REAL, data BLOB)")));
        if (!created.ok())
            qFatal("create failed: %s", qPrintable(created.error().message));
        return opened.value();
    }

    int count(tk::Sqlite::Database db)
    {
        const auto result = QCoro::waitFor(m_sqlite->query(db, QStringLiteral("SELECT count(*) AS n FROM entries")));
        // -1 can never be a real count, so a failed query shows up as a mismatch in any comparison
        // against an expected count.
        return result.ok() ? result.value().value(0, QStringLiteral("n")).toInt() : -1;
    }

    QTemporaryDir m_dir;
    std::unique_ptr<tk::Engine> m_engine;
    std::unique_ptr<tk::Sqlite> m_sqlite;
};

QTEST_GUILESS_MAIN(TestSqlite)
#include "tst_sqlite.moc"
