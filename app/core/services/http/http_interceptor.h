#pragma once

#include "core/services/http/http_service.h"

#include <optional>

// One link of the client's interceptor chain. The steps run in the chain's order on requests,
// answers and failures.
class HttpInterceptor {
public:
    virtual ~HttpInterceptor() = default;

    // Lets the request go on (nothing), or answers it: the request is then not sent and the
    // answer steps of the following interceptors do not run for it.
    virtual std::optional<HttpResponse> onRequest(const HttpRequestOptions &request)
    {
        (void)request;
        return std::nullopt;
    }
    // Sees every answer with a status from 200 to 299 before it reaches the caller.
    virtual void onResponse(const HttpResponse &response) { (void)response; }
    // Sees every failure before it reaches the caller, which receives it unchanged.
    virtual void onError(const HttpFailure &failure) { (void)failure; }
};
