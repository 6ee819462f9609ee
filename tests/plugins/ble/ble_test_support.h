#pragma once

#include <tk/platform/platform_exception.h>

#include <QCoro/QCoroTask>

// The code that an operation of a client fails with; empty when it succeeds.
inline QCoro::Task<QString> failureCode(QCoro::Task<> operation)
{
    try {
        co_await std::move(operation);
    } catch (const tk::PlatformException &e) {
        co_return e.code();
    }
    co_return QString();
}
