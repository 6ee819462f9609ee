#pragma once

// A back end for the member list: `total` members, `perPage` to a page, ids from 1 (only the rows
// of the page asked for are made, so the total may be any integer); ban and readmission answered
// with `actionStatus`. Records the query of every member request.

#include "fake_http_service.h"
#include "model_fixtures.h"

#include <map>

struct MembersBackEnd {
    qint64 total = 25;
    int perPage = 10;
    int actionStatus = 200;
    bool failPages = false;
    std::vector<std::map<QString, QString>> memberQueries;

    int requestsForPage(int page) const // page from 1
    {
        return int(std::count_if(memberQueries.begin(), memberQueries.end(),
                                 [page](const auto &q) { return q.at(QStringLiteral("page")) == QString::number(page); }));
    }

    HttpResponse answer(const FakeHttpService::Call &call)
    {
        if (call.path != QLatin1String("/v1/events/admin/getUsersEvent"))
            return FakeHttpService::answer(actionStatus, Json::object());
        std::map<QString, QString> query;
        for (const auto &[key, value] : call.query)
            query[key] = value.text();
        memberQueries.push_back(query);
        if (failPages)
            throw FakeHttpService::refusal(500);
        const qint64 page = query[QStringLiteral("page")].toLongLong();
        Json rows = Json::array();
        const qint64 first = (page - 1) * perPage;
        for (qint64 i = first; i < std::min(total, first + perPage); ++i)
            rows.push_back(fixtures::patched(fixtures::memberRow(), "id", QByteArray::number(i + 1)));
        Json meta = fixtures::metaBlock();
        meta["per_page"] = perPage;
        meta["total"] = total;
        return FakeHttpService::answer(200, Json{{"data", rows}, {"meta", meta}});
    }
};
