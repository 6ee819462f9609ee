#pragma once

// An HttpService that records each call and answers it from a handler: return an answer, or
// throw an HttpFailure (or anything else) to fail the call.

#include "core/services/http/http_service.h"

#include <functional>
#include <vector>

class FakeHttpService : public HttpService {
public:
    struct Call {
        QByteArray method;
        QString path;
        bool forceRefresh = false;
        QueryParameters query;
        HttpBody body;
    };
    using Handler = std::function<HttpResponse(const Call &)>;

    Handler handler = [](const Call &) { return answer(200, Json::object()); };
    std::vector<Call> calls;

    QCoro::Task<HttpResponse> get(QString path, bool forceRefresh, QueryParameters query = {}) override
    {
        calls.push_back({"GET", std::move(path), forceRefresh, std::move(query), {}});
        co_return handler(calls.back());
    }
    QCoro::Task<HttpResponse> post(QString path, HttpBody data = {}, QueryParameters query = {}) override
    {
        calls.push_back({"POST", std::move(path), false, std::move(query), std::move(data)});
        co_return handler(calls.back());
    }
    void clearAuthorizationHeader() override {}

    static HttpResponse answer(int status, Json body)
    {
        HttpResponse response;
        response.statusCode = status;
        response.data = std::move(body);
        return response;
    }
    // A bad-response failure with `status` and `body` (a JSON value or, for a body that is not
    // JSON, its text).
    static HttpFailure refusal(int status, Json body = nullptr)
    {
        return HttpFailure(HttpFailureKind::badResponse, QStringLiteral("status %1").arg(status), {},
                           answer(status, std::move(body)));
    }
    static HttpFailure transportFailure()
    {
        return HttpFailure(HttpFailureKind::connectionError, QStringLiteral("Connection refused"), {});
    }
};
