// Times the translation lookup and counts its heap allocations: 1,000,000 lookups of keys the
// console shows, picked at random, in a locale other than English. Run by hand:
//
//   QT_QPA_PLATFORM=offscreen build/dev/bin/bench_translate [lookups]

#include "allocation_counter.h"

#include "localization/app_localization.h"

#include <nlohmann/json.hpp>

#include <tk/shell/shell.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const long long lookups = argc > 1 ? std::atoll(argv[1]) : 1'000'000;

    QFile file(QStringLiteral(QRV_FIXTURES "/shown_texts.json"));
    if (!file.open(QIODevice::ReadOnly))
        return 1;
    const auto fixture = nlohmann::json::parse(file.readAll().toStdString());
    std::vector<QString> keys;
    for (const auto &row : fixture.at("shown"))
        keys.push_back(QString::fromStdString(row.at(0)));

    QRandomGenerator random(8);
    std::vector<quint32> order(static_cast<size_t>(lookups));
    for (auto &i : order)
        i = random.bounded(quint32(keys.size()));

    const QString language = QStringLiteral("it"), country = QStringLiteral("IT");
    QElapsedTimer first;
    first.start();
    AppLocalization::translate(keys.front(), language, country); // builds the eleven tables
    const qint64 buildNs = first.nsecsElapsed();

    tk::Shell shell;
    AppLocalization::registerWith(shell);
    shell.setLocale(tk::Locale(language, country));
    shell.start();

    const auto run = [&](const char *what, auto &&lookup) {
        qsizetype length = 0;
        const long long before = allocation_counter::count.load();
        QElapsedTimer timer;
        timer.start();
        for (quint32 i : order)
            length += lookup(keys[i]).size();
        const qint64 ns = timer.nsecsElapsed();
        const long long allocations = allocation_counter::count.load() - before;
        std::printf("%-34s %8.1f ns/lookup  %s allocations/lookup  (%lld chars)\n", what,
                    double(ns) / double(lookups),
                    allocation_counter::available
                        ? QByteArray::number(double(allocations) / double(lookups)).constData()
                        : "n/a",
                    (long long)length);
    };
    std::printf("first lookup (builds all tables): %.2f ms\n", double(buildNs) / 1e6);
    run("control: QString::number", [](const QString &k) { return QString::number(k.size()); });
    run("tk::translate (shell it_IT)", [](const QString &k) { return tk::translate(k); });
    run("AppLocalization::translate(it_IT)",
        [&](const QString &k) { return AppLocalization::translate(k, language, country); });
    return 0;
}
