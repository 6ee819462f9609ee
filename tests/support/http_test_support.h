#pragma once

#include "core/services/http/http_service.h"

#include "await_task.h"

#include <QtTest>

#include <optional>

// The HttpFailure that `task` ends with, or nothing when it succeeds.
template <typename T>
std::optional<HttpFailure> failureOf(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
    } catch (const HttpFailure &failure) {
        return failure;
    }
    return std::nullopt;
}
