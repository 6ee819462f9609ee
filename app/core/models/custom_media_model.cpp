/*
 * Parses back-end media items and picks out those of one collection from an owner's media list.
 * itemsOf walks the list and reads each entry as an object through the owner's reader. It parses
 * with fromJson only the entries whose collection_name equals the wanted collection. firstOf takes
 * the first of those.
 */
#include "core/models/custom_media_model.h"

CustomMedia CustomMedia::fromJson(const Json &object, const QString &path)
{
    const JsonObjectReader r(object, path);
    r.validate("id", JsonKind::Integer, true);
    QString originalUrl = r.text("original_url");
    r.validate("preview_url", JsonKind::Text);
    r.validate("order_column", JsonKind::Integer);
    return CustomMedia(std::move(originalUrl));
}

QList<CustomMedia> CustomMedia::itemsOf(const JsonObjectReader &owner, const Json &media, std::string_view collection)
{
    QList<CustomMedia> items;
    for (std::size_t i = 0; i < media.size(); ++i) {
        const JsonObjectReader item = owner.objectItem("media", media, i);
        const Json *name = item.find("collection_name");
        // A missing or non-string collection_name skips the item rather than failing.
        if (name && name->is_string() && name->get_ref<const std::string &>() == collection)
            items.append(fromJson(item.json(), item.path()));
    }
    return items;
}

std::optional<CustomMedia> CustomMedia::firstOf(const JsonObjectReader &owner, const Json &media, std::string_view collection)
{
    QList<CustomMedia> items = itemsOf(owner, media, collection);
    // No matching item gives nullopt, not an error.
    if (items.isEmpty())
        return std::nullopt;
    return std::move(items.first());
}
