#pragma once

#include "core/models/json_kinds.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>

#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>

// How a store operation fails: a box that cannot be opened, a write that did not reach the disk,
// a value of a kind the store does not hold.
class StorageError : public std::runtime_error {
public:
    explicit StorageError(const QString &message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The application's one persistent key-value store. Values are texts or JSON maps (objects) and
// come back as the kind they were written. get/has answer from the open box at once; set/remove
// complete when the change is on disk.
class StorageService {
public:
    virtual ~StorageService() = default;

    // Opens the box. Fails with StorageError when it cannot.
    virtual QCoro::Task<> init() = 0;

    // The value under `key` (a JSON string or object), or null when there is none.
    virtual nlohmann::json get(const QString &key) const = 0;
    virtual bool has(const QString &key) const = 0;
    // `value` must be a string or an object; anything else fails with StorageError, and so does a
    // map nested deeper than decodeJson reads back (kMaxJsonDepth).
    virtual QCoro::Task<> set(QString key, nlohmann::json value) = 0;
    // Stores a map given as its JSON text (UTF-8): what set(key, decodeJson(text)) stores, for a
    // caller that holds the text already. A text that is not one JSON object fails with
    // StorageError. This one decodes it and calls set(); a store that keeps maps as their text
    // can take it as it is.
    virtual QCoro::Task<> setMapText(QString key, QByteArray text)
    {
        nlohmann::json value;
        try {
            value = decodeJson(std::string_view(text.constData(), std::size_t(text.size())));
        } catch (const JsonParseError &e) {
            throw StorageError(QStringLiteral("the value of \"%1\" is not a map: %2").arg(key, e.message()));
        }
        if (!value.is_object())
            throw StorageError(QStringLiteral("the value of \"%1\" is not a map").arg(key));
        co_await set(std::move(key), std::move(value));
    }
    // Removing a missing key is no error.
    virtual QCoro::Task<> remove(QString key) = 0;

    // The text under `key`, or nothing when it is absent or not a text.
    std::optional<QString> getText(const QString &key) const
    {
        const nlohmann::json value = get(key);
        if (!value.is_string())
            return std::nullopt;
        return QString::fromStdString(value.get<std::string>());
    }
};
