// Peak memory of the console while it is handed pictures far larger than any real one: the whole
// console in this process (tools/app_harness, on the system clock), signed in as the staff member,
// the event screen of event 206 open (two banners in the carousel, which turns every 4 s) with
// its members panel. The two banners and the first member's picture come from a loopback server
// of this program (tests/support/streaming_picture_server.h) that makes up each body as it sends
// it, so the server itself holds next to nothing:
//
//   bench_picture_limit [--pictures small|declared|streamed|short] [--seconds N] [--size MB]
//                       [--open card|route]
//
// small: real pictures (a 640 × 640 PNG each), the baseline; declared: bodies of --size MB
// (default 300) with their length declared; streamed: the same without a declared length
// (chunked); short: bodies that declare --size MB (default 20 here) and end, the server closing
// the connection, at half of it. --open card (the default) opens the event screen as the staff
// member does, by a click on its card in the events grid as soon as the card is there, while the
// card's own picture (the first banner) still loads; --open route pushes the screen at once,
// before the grid has its cards. After the screen has stood for --seconds (default 20: five turns
// of the carousel) the program prints the process's peak resident memory (VmHWM) and its resident
// memory now, with the requests each picture got and the body bytes the server sent for it.

#include "app_harness.h"
#include "streaming_picture_server.h"

#include "features/event/views/event_screen.h"

#include <QApplication>
#include <QBuffer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <cstring>

namespace {

using namespace std::chrono_literals;

constexpr qint64 kEventId = 206;
const QStringList kPaths = {QStringLiteral("/banner-0"), QStringLiteral("/banner-1"), QStringLiteral("/member")};

double statusMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

void run(std::chrono::milliseconds duration)
{
    QEventLoop loop;
    QTimer::singleShot(duration, &loop, &QEventLoop::quit);
    loop.exec();
}

QByteArray picture(int variant)
{
    QImage image(640, 640, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 640, 640);
    gradient.setColorAt(0, QColor::fromHsv(variant * 100 % 360, 200, 220));
    gradient.setColorAt(1, Qt::black);
    painter.fillRect(image.rect(), gradient);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The built-in data set with the pictures of event 206 (its banners and its first member) on
// `server`.
bool writeDataSet(const QString &file, const StreamingPictureServer &server)
{
    QFile builtIn(QStringLiteral(":/devserver/dataset.json"));
    if (!builtIn.open(QIODevice::ReadOnly))
        return false;
    nlohmann::json data = nlohmann::json::parse(builtIn.readAll().toStdString());
    for (auto &entry : data["events"]) {
        if (entry["event"]["id"] != kEventId)
            continue;
        int banner = 0;
        for (auto &media : entry["event"]["media"])
            if (media["collection_name"] == "banners")
                media["original_url"] = server.url(kPaths.at(banner++)).toStdString();
        entry["members"][0]["media"][0]["original_url"] = server.url(kPaths.at(2)).toStdString();
    }
    QFile out(file);
    const std::string text = data.dump();
    return out.open(QIODevice::WriteOnly) && out.write(text.data(), qint64(text.size())) == qint64(text.size());
}

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_LOGGING_RULES", "qt.bluetooth*=false");
    QApplication application(argc, argv);
    QByteArray mode = "streamed";
    QByteArray open = "card";
    int seconds = 20;
    qint64 sizeMb = -1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--pictures"))
            mode = argv[i + 1];
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--size"))
            sizeMb = std::atoll(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--open"))
            open = argv[i + 1];
    }
    if ((mode != "small" && mode != "declared" && mode != "streamed" && mode != "short")
        || (open != "card" && open != "route")) {
        std::fprintf(stderr, "bench_picture_limit: --pictures small|declared|streamed|short, --open card|route\n");
        return 2;
    }
    if (sizeMb < 0)
        sizeMb = mode == "short" ? 20 : 300;

    StreamingPictureServer pictures;
    if (!pictures.listen())
        return 1;
    for (int i = 0; i < kPaths.size(); ++i) {
        const QByteArray real = picture(i);
        StreamingPictureServer::Body body{sizeMb * 1024 * 1024, mode != "streamed", real};
        if (mode == "small")
            body.length = real.size();
        if (mode == "short")
            body.cutAfter = body.length / 2;
        pictures.serve(kPaths.at(i), body);
    }
    QTemporaryDir scratch;
    const QString dataFile = scratch.filePath(QStringLiteral("dataset.json"));
    if (!writeDataSet(dataFile, pictures))
        return 1;

    harness::AppHarness::Options options;
    options.manualClock = false;
    options.dataFile = dataFile;
    harness::AppHarness console(options);
    if (!console.startAt(QStringLiteral("/home_screen"), {.staff = harness::Staff::complete}, 10s)) {
        std::fprintf(stderr, "bench_picture_limit: the console did not reach the home screen\n");
        return 1;
    }
    if (open == "card") {
        const QString card = QStringLiteral("event-card-%1").arg(kEventId);
        if (!console.runUntil([&] { return console.find(card) != nullptr; }, 10s)) {
            std::fprintf(stderr, "bench_picture_limit: the events grid shows no card of event %lld\n", kEventId);
            return 1;
        }
        console.click(console.find(card));
        if (!console.waitForRoute(QStringLiteral("/event_screen"))) {
            std::fprintf(stderr, "bench_picture_limit: the card did not open the event screen\n");
            return 1;
        }
    } else if (!console.open(QStringLiteral("/event_screen"), QVariant::fromValue(EventIdentifier(kEventId)))) {
        std::fprintf(stderr, "bench_picture_limit: the event screen did not open\n");
        return 1;
    }
    run(std::chrono::seconds(seconds));

    QString bodies;
    if (mode == "short")
        bodies = QStringLiteral(" (%1 MB declared, %2 MB sent)").arg(sizeMb).arg(double(sizeMb) / 2);
    else if (mode != "small")
        bodies = QStringLiteral(" (%1 MB each)").arg(sizeMb);
    std::printf("pictures: %s%s, the screen opened by %s, %d s\n", mode.constData(), qPrintable(bodies),
                open == "card" ? "its card" : "its route", seconds);
    for (const QString &path : kPaths)
        std::printf("  %-10s %d request(s), %.1f MB sent\n", qPrintable(path), pictures.hits(path),
                    double(pictures.sent(path)) / (1024.0 * 1024.0));
    std::printf("peak resident memory (VmHWM): %.1f MB; now (VmRSS): %.1f MB\n", statusMb("VmHWM:"),
                statusMb("VmRSS:"));
    return 0;
}
