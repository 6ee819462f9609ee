#pragma once

#include "core/providers/auth/session_provider.h"
#include "core/services/http/rest_http_service.h"
#include "core/services/storage/storage_service_provider.h"

#include <tk/state.h>

// The one HTTP client of the run, built on first read and kept for the whole run.
inline const auto httpServiceProvider = tk::Provider<std::shared_ptr<HttpService>>([](tk::Ref &ref) {
    RestHttpOptions options;
    options.navigator = ref.read(routeNavigatorProvider);
    return std::shared_ptr<HttpService>(
        std::make_shared<RestHttpService>(ref.read(storageServiceProvider), ref.read(sessionProvider), options));
});
