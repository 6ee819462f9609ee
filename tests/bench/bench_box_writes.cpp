// The key-value box under the response cache's load. Two measurements, one line each:
//
//   stall: 100 answers recorded the way the event screen records them (five per refresh: the event,
//          its statistics, a member page, the rolling key and the participation), one refresh
//          every 20 ms, while a 1 ms precise timer runs on the UI thread. Reports the longest gap
//          between two timer ticks beyond the 1 ms period (the UI thread's worst stall), its 99th
//          percentile, and the time until the last answer was durable. The box lives in --dir
//          (default: the system's temporary folder, a real disk here).
//   month: a simulated month on a manual clock: every day the console starts (the box is opened),
//          runs --hours hours of 10-second refreshes with a member search every ten minutes (three
//          key strokes, each a new key), and closes. Reports the entries and the files' size at each
//          start and at the day's end. The box lives in --month-dir (default /dev/shm, so that the
//          simulated month does not wait for the disk; the sizes do not depend on it).
//
// Usage: bench_box_writes [stall|month|both] [--dir D] [--month-dir D] [--days N] [--hours N]
//                         [--keep FILE] (month: a copy of the box as the last day left it)

#include "core/models/json_kinds.h"
#include "core/services/http/cached_response.h"
#include "core/services/http/http-interceptors/cache_interceptor.h"
#include "core/services/storage/key_value_storage_service.h"

#include <tk/clock.h>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

const QString kBase = QStringLiteral("http://127.0.0.1:8686");

Json member(int i)
{
    return {{"id", 5000 + i},
            {"name", "Member"},
            {"surname", "Number " + std::to_string(i)},
            {"gender", i % 2 ? "m" : "f"},
            {"birth_day", "1990-05-0" + std::to_string(1 + i % 9)},
            {"is_suspended", i % 7 == 0},
            {"is_staff", 0},
            {"is_promoter", 0},
            {"media", Json::array({{{"id", i},
                                    {"collection_name", "avatar"},
                                    {"original_url", "http://127.0.0.1:8686/storage/" + std::to_string(i) + "/a.jpg"},
                                    {"preview_url", ""}}})}};
}

Json memberPage(int rows)
{
    Json data = Json::array();
    for (int i = 0; i < rows; ++i)
        data.push_back(member(i));
    return {{"data", data},
            {"meta", {{"current_page", 1}, {"last_page", 5}, {"per_page", rows}, {"total", rows * 5}}}};
}

Json eventBody()
{
    return {{"data",
             {{"id", 42},
              {"uuid", "9b2f0c4e-5d1a-4c7b-8e2f-100000000042"},
              {"name", "An evening in the old town"},
              {"description", std::string(600, 'd')},
              {"status", 1},
              {"address", "Via Giuseppe Garibaldi 1, 10122 Torino TO"},
              {"start_date", "2026-01-01"},
              {"end_date", "2026-01-02"},
              {"subscribers_count", 120},
              {"media", Json::array({member(1)["media"][0], member(2)["media"][0]})}}}};
}

struct Answer {
    QByteArray method;
    QString path;
    QueryParameters query;
    Json body;
};

// The answers of one refresh of the event screen and the network service's tick.
std::vector<Answer> refreshAnswers()
{
    return {
        {"GET", QStringLiteral("/v1/events/42"), {}, eventBody()},
        {"POST", QStringLiteral("/v1/stats/event"), {{"event_id", 42}},
         {{"data", {{"total", 120}, {"online", 37}, {"by_gender", {{"m", 60}, {"f", 60}}}}}}},
        {"POST", QStringLiteral("/v1/events/admin/getUsersEvent"),
         {{"event_id", 42}, {"page", 1}, {"sort_by", "name"}, {"genders", "0,1,2"}}, memberPage(20)},
        {"GET", QStringLiteral("/v1/events/admin/get-rolling-key"), {{"event_id", 42}},
         {{"data", {{"rolling_key", "3f2a9c"}}}}},
        {"POST", QStringLiteral("/v1/events/participate"), {}, {{"data", {{"ok", true}}}}},
    };
}

HttpHeaders headers()
{
    return {{QStringLiteral("content-type"), {QStringLiteral("application/json")}},
            {QStringLiteral("cache-control"), {QStringLiteral("no-cache, private")}}};
}

// Records one answer as the response cache does; counts the write when it has landed.
QCoro::Task<> record(std::shared_ptr<StorageService> store, Answer answer, int *landed)
{
    const CachedResponse entry(std::move(answer.body), tk::Clock::current().now(), 200, headers());
    try {
        co_await store->set(CacheInterceptor::createStorageKey(answer.method, kBase, answer.path, answer.query),
                            entry.toJson());
    } catch (const std::exception &error) {
        std::fprintf(stderr, "write failed: %s\n", error.what());
    }
    ++*landed;
}

std::shared_ptr<KeyValueStorageService> openStore(const QString &home)
{
    auto store = std::make_shared<KeyValueStorageService>(home, CacheInterceptor::expiredEntriesAt(tk::Clock::current().now()));
    QEventLoop loop;
    bool done = false;
    auto opening = [](std::shared_ptr<KeyValueStorageService> s, bool *flag, QEventLoop *l) -> QCoro::Task<> {
        co_await s->init();
        *flag = true;
        l->quit();
    }(store, &done, &loop);
    if (!done)
        loop.exec();
    return store;
}

void spinUntil(const std::function<bool()> &condition)
{
    while (!condition())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
}

// A 1 ms precise timer on the UI thread; records how late each tick came while measuring.
struct Ticker {
    QElapsedTimer clock;
    QTimer timer;
    qint64 lastTick = 0;
    bool measuring = false;
    std::vector<qint64> gaps;

    Ticker()
    {
        clock.start();
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.nsecsElapsed();
            if (measuring && lastTick != 0)
                gaps.push_back(std::max<qint64>(0, now - lastTick - 1000000));
            lastTick = now;
        });
        timer.start();
    }
    // Longest lateness and 99th percentile in ms, then forgets them.
    std::pair<double, double> take()
    {
        std::sort(gaps.begin(), gaps.end());
        const double worst = gaps.empty() ? 0 : gaps.back() / 1e6;
        const double p99 = gaps.empty() ? 0 : gaps[gaps.size() * 99 / 100] / 1e6;
        gaps.clear();
        return {worst, p99};
    }
};

void stall(const QString &dir)
{
    QTemporaryDir home(QDir(dir).filePath(QStringLiteral("box-bench-XXXXXX")));
    auto store = openStore(home.path());
    const std::vector<Answer> answers = refreshAnswers();
    Ticker ticker;

    // The same timer without writes: what the machine itself adds.
    QEventLoop idle;
    QTimer::singleShot(50, [&] { ticker.measuring = true; });
    QTimer::singleShot(450, &idle, &QEventLoop::quit);
    idle.exec();
    const auto [idleWorst, idleP99] = ticker.take();

    int landed = 0, sent = 0;
    const int total = 100;
    QTimer refresh;
    refresh.setInterval(20);
    qint64 firstSent = 0;
    QObject::connect(&refresh, &QTimer::timeout, [&] {
        if (firstSent == 0)
            firstSent = ticker.clock.nsecsElapsed();
        for (const Answer &answer : answers) {
            if (sent == total)
                break;
            ++sent;
            record(store, answer, &landed);
        }
        if (sent == total)
            refresh.stop();
    });
    refresh.start();
    spinUntil([&] { return landed == total; });
    ticker.measuring = false;
    const qint64 durable = ticker.clock.nsecsElapsed() - firstSent;
    const auto [worst, p99] = ticker.take();
    std::printf("stall: 100 answers, longest UI stall %.2f ms, p99 %.2f ms, all durable after %.1f ms"
                " (idle timer alone: longest %.2f ms, p99 %.2f ms)\n",
                worst, p99, durable / 1e6, idleWorst, idleP99);
}

qint64 boxBytes(const QString &home)
{
    qint64 bytes = 0;
    for (const QFileInfo &file : QDir(home).entryInfoList({QStringLiteral("quorvinbox.db*")}, QDir::Files))
        bytes += file.size();
    return bytes;
}

// Rows in the box file, read with a connection of our own once the store is closed.
int rows(const QString &home)
{
    int count = -1;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-count"));
        db.setDatabaseName(QDir(home).filePath(QStringLiteral("quorvinbox.db")));
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery query(db);
            if (query.exec(QStringLiteral("SELECT count(*) FROM entries")) && query.next())
                count = query.value(0).toInt();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-count"));
    return count;
}

void month(const QString &dir, int days, int hours, const QString &keep)
{
    QTemporaryDir home(QDir(dir).filePath(QStringLiteral("box-month-XXXXXX")));
    tk::ManualClock clock(QDateTime(QDate(2026, 3, 1), QTime(8, 0)));
    tk::ScopedClock scoped(clock);
    const std::vector<Answer> answers = refreshAnswers();
    const int ticksPerDay = hours * 360;
    int searches = 0;
    for (int day = 1; day <= days; ++day) {
        clock.setNow(QDateTime(QDate(2026, 3, 1).addDays(day - 1), QTime(8, 0)));
        auto store = openStore(home.path());
        const qint64 atStart = boxBytes(home.path());
        const int atStartRows = rows(home.path());
        int landed = 0, sent = 0;
        for (int tick = 0; tick < ticksPerDay; ++tick) {
            clock.advance(std::chrono::seconds(10));
            for (const Answer &answer : answers) {
                ++sent;
                record(store, answer, &landed);
            }
            if (tick % 60 == 0) {
                ++searches;
                const QString word = QStringLiteral("name%1").arg(searches);
                for (int strokes = 3; strokes <= 5; ++strokes) {
                    Answer search = answers[2];
                    search.query.emplace_back("search", word.left(strokes) + QString::number(searches));
                    ++sent;
                    record(store, search, &landed);
                }
            }
            if (tick % 50 == 0)
                spinUntil([&] { return landed == sent; });
        }
        spinUntil([&] { return landed == sent; });
        store.reset();
        std::printf("month: day %2d  at start %7.1f KiB %5d entries   at end %7.1f KiB %5d entries   (%d writes)\n",
                    day, atStart / 1024.0, atStartRows, boxBytes(home.path()) / 1024.0, rows(home.path()), sent);
        std::fflush(stdout);
    }
    // The box as the last day left it, for a start-up measured with a box in use.
    if (!keep.isEmpty()) {
        QFile::remove(keep);
        if (!QFile::copy(QDir(home.path()).filePath(QStringLiteral("quorvinbox.db")), keep)) {
            std::fprintf(stderr, "month: the box could not be kept in %s\n", qPrintable(keep));
            std::exit(1);
        }
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString mode = QStringLiteral("both");
    QString dir = QDir::tempPath();
    QString monthDir = QDir(QStringLiteral("/dev/shm")).exists() ? QStringLiteral("/dev/shm") : QDir::tempPath();
    QString keep;
    int days = 30, hours = 10;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--dir") && hasValue)
            dir = args[++i];
        else if (a == QLatin1String("--month-dir") && hasValue)
            monthDir = args[++i];
        else if (a == QLatin1String("--days") && hasValue)
            days = args[++i].toInt();
        else if (a == QLatin1String("--hours") && hasValue)
            hours = args[++i].toInt();
        else if (a == QLatin1String("--keep") && hasValue)
            keep = args[++i];
        else if (!a.startsWith(QLatin1String("--")))
            mode = a;
    }
    if (mode == QLatin1String("stall") || mode == QLatin1String("both"))
        stall(dir);
    if (mode == QLatin1String("month") || mode == QLatin1String("both"))
        month(monthDir, days, hours, keep);
    return 0;
}
