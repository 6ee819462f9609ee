#pragma once

// An in-process development back end, an opened box in a fresh folder, fake session sources and
// a client of the back end wired to all three.

#include "core/services/http/rest_http_service.h"
#include "core/services/storage/key_value_storage_service.h"
#include "core/services/storage/session_service.h"

#include "await_task.h"
#include "dev_server_control.h"
#include "fake_navigator.h"
#include "session_fakes.h"

#include <QTemporaryDir>

struct HttpFixture {
    std::unique_ptr<devserver::DevServerControl> server;
    std::unique_ptr<QTemporaryDir> home;
    std::shared_ptr<KeyValueStorageService> storage;
    std::shared_ptr<FakeIdTokenSource> tokens;
    std::shared_ptr<FakeNavigator> navigator;
    std::shared_ptr<RestHttpService> http;

    bool start()
    {
        server = devserver::DevServerControl::startInProcess();
        if (!server)
            return false;
        home = std::make_unique<QTemporaryDir>();
        storage = std::make_shared<KeyValueStorageService>(home->path());
        awaitTask(storage->init());
        tokens = std::make_shared<FakeIdTokenSource>();
        navigator = std::make_shared<FakeNavigator>();
        makeClient(server->baseUrl());
        return true;
    }

    // Refusals navigate through `through`, or the fake navigator without one.
    void makeClient(const QString &baseUrl, std::shared_ptr<RouteNavigator> through = nullptr)
    {
        RestHttpOptions options;
        options.baseUrl = baseUrl;
        options.navigator = through ? std::move(through) : navigator;
        http = std::make_shared<RestHttpService>(
            storage, std::make_shared<SessionService>(tokens, std::make_shared<FakeKeyStore>()), options);
    }

    // The client and the back end go, and the box closes, as at the application's end: what was
    // asked for is written and the tasks of the writes end, so that a recording that nobody waits
    // for does not hold the box past the test.
    void stop()
    {
        http.reset();
        server.reset();
        if (storage)
            storage->close();
    }
    ~HttpFixture() { stop(); }
};
