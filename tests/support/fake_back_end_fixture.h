#pragma once

#include "fake_http_service.h"

#include "core/services/http/http_service_provider.h"

#include <tk/clock.h>
#include <tk/state.h>

#include <memory>

// A manual clock, a fake HTTP service answered by `handler`, and a container that uses it: what the
// list and action tests share. setUp() in init(), tearDown() in cleanup().
struct FakeBackEndFixture {
    std::unique_ptr<tk::ManualClock> clock;
    std::unique_ptr<tk::ScopedClock> scopedClock;
    std::shared_ptr<FakeHttpService> http;
    std::unique_ptr<tk::ProviderContainer> container;

    void setUp(FakeHttpService::Handler handler)
    {
        clock = std::make_unique<tk::ManualClock>();
        scopedClock = std::make_unique<tk::ScopedClock>(*clock);
        http = std::make_shared<FakeHttpService>();
        http->handler = std::move(handler);
        container = std::make_unique<tk::ProviderContainer>(
            std::vector<tk::Override>{httpServiceProvider.overrideWithValue(std::shared_ptr<HttpService>(http))});
    }
    void tearDown()
    {
        container.reset();
        scopedClock.reset();
        clock.reset();
    }
    // Moves the clock on and lets the container rebuild what changed.
    void wait(std::chrono::milliseconds by)
    {
        clock->advance(by);
        container->flush();
    }
};
