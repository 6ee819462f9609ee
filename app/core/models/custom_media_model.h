#pragma once

#include "core/models/json_kinds.h"

#include <QList>
#include <QString>

#include <optional>
#include <string_view>

// A media item of the back end: a picture with its URLs. Items arrive in the "media" list of their
// owner, each naming its collection in "collection_name" ("profile_picture", "profile_covers",
// "banners", "custom_icon").
class CustomMedia {
public:
    static CustomMedia fromJson(const Json &object, const QString &path = {});

    const QString &originalUrl() const { return m_originalUrl; }

    // The media selection: every item of `media` (the list at `owner`'s "media") must be an
    // object; the items whose "collection_name" is `collection` are parsed, all of them, in list
    // order. Items of other collections are not parsed.
    static QList<CustomMedia> itemsOf(const JsonObjectReader &owner, const Json &media, std::string_view collection);
    static std::optional<CustomMedia> firstOf(const JsonObjectReader &owner, const Json &media, std::string_view collection);

private:
    explicit CustomMedia(QString originalUrl) : m_originalUrl(std::move(originalUrl)) {}

    QString m_originalUrl;
};
