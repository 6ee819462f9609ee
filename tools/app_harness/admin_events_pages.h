#pragma once

// Pages of the administered-events list as the back end sends them, for screen tests and scenes
// that need events the data set does not hold (any status, counters, pictures, a total of their
// own) or a page that fails on its own:
//
//   auto pages = harness::AdminEventsPages::install(app.server(), {row(1, 4), row(2, 7)});
//   pages->failPage(1);                 // the second page answers 500 from now on
//   pages->setTotal(-3);                // the "total" of every page's meta
//
// Requests reach it after the scripted answers and are logged like every other request.

#include "dev_server_control.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace harness {

// One row of the list, with every key the console reads.
struct AdminEventRow {
    qint64 id = 1;
    int status = 0;
    QString name = QStringLiteral("Summer night");
    QString address = QStringLiteral("Via Roma 1, Torino");
    QString startDate = QStringLiteral("2026-06-01 18:00:00");
    QString endDate = QStringLiteral("2026-06-02 02:00:00");
    qint64 likes = 3;
    qint64 subscribers = 40;
    qint64 checks = 9;
    std::optional<qint64> iconId;
    // Picture addresses; "@base" is replaced by the back end's own address.
    QStringList banners;
    QString customIcon;

    nlohmann::json toJson() const
    {
        nlohmann::json media = nlohmann::json::array();
        int mediaId = int(id) * 10;
        for (const QString &banner : banners)
            media.push_back({{"id", ++mediaId}, {"collection_name", "banners"}, {"original_url", banner.toStdString()}});
        if (!customIcon.isEmpty())
            media.push_back({{"id", ++mediaId}, {"collection_name", "custom_icon"}, {"original_url", customIcon.toStdString()}});
        nlohmann::json row = {{"id", id}, {"name", name.toStdString()}, {"status", status},
                              {"address", address.toStdString()}, {"lat", "45.0703"}, {"lng", "7.6869"},
                              {"start_date", startDate.toStdString()}, {"end_date", endDate.toStdString()},
                              {"likes", likes}, {"subscribers_count", subscribers}, {"is_reserved", 0},
                              {"is_admin", true}, {"users", nlohmann::json::array()}, {"media", media},
                              {"checks_count", checks}};
        if (iconId)
            row["icon_id"] = *iconId;
        return row;
    }
};

class AdminEventsPages : public devserver::RouteHandler {
public:
    static constexpr int kPerPage = 12;

    // Installs the pages ahead of the back end's own list of `server` (an in-process server).
    static std::shared_ptr<AdminEventsPages> install(devserver::DevServerControl &server, std::vector<AdminEventRow> rows,
                                                     int perPage = kPerPage)
    {
        auto pages = std::make_shared<AdminEventsPages>(server.baseUrl(), std::move(rows), perPage);
        server.server()->addRouteHandler(pages);
        return pages;
    }

    AdminEventsPages(QString baseUrl, std::vector<AdminEventRow> rows, int perPage)
        : m_baseUrl(std::move(baseUrl)), m_rows(std::move(rows)), m_perPage(perPage)
    {
    }

    void setRows(std::vector<AdminEventRow> rows) { m_rows = std::move(rows); }
    // The "total" every page reports (the number of rows unless set).
    void setTotal(std::optional<qint64> total) { m_total = total; }
    // Page `pageIndex` (0 for the first) answers 500 until passPage().
    void failPage(int pageIndex) { m_failing.insert(pageIndex); }
    void passPage(int pageIndex) { m_failing.remove(pageIndex); }

    std::optional<devserver::DevReply> handle(const devserver::DevRequest &request) override
    {
        if (request.method != "GET" || request.path != QLatin1String("/v1/events/admin"))
            return std::nullopt;
        const int pageIndex = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt() - 1;
        if (m_failing.contains(pageIndex))
            return devserver::DevReply::error(500, QStringLiteral("SERVER_ERROR"), QStringLiteral("scripted failure"));
        nlohmann::json data = nlohmann::json::array();
        const size_t first = size_t(std::max(0, pageIndex)) * size_t(m_perPage);
        for (size_t i = first; i < std::min(m_rows.size(), first + size_t(m_perPage)); ++i)
            data.push_back(m_rows[i].toJson());
        const qint64 total = m_total.value_or(qint64(m_rows.size()));
        const nlohmann::json meta = {{"current_page", pageIndex + 1}, {"last_page", std::max<qint64>(1, (total + m_perPage - 1) / m_perPage)},
                                     {"path", (m_baseUrl + request.path).toStdString()}, {"per_page", m_perPage},
                                     {"total", total}};
        devserver::DevReply reply = devserver::DevReply::json(200, {{"data", data}, {"meta", meta}});
        reply.body.replace("@base", m_baseUrl.toUtf8());
        return reply;
    }

private:
    QString m_baseUrl;
    std::vector<AdminEventRow> m_rows;
    int m_perPage;
    std::optional<qint64> m_total;
    QSet<int> m_failing;
};

} // namespace harness
