#pragma once

#include <tk/state.h>

#include <stdexcept>

// One item of a list fetched page by page: page index / perPage, entry index % perPage of it.
// Loading and errors of the page pass through; a position past the page's entries, or a lookup
// while the per-page value is not known yet (0), is an error value for this item only.
template <typename Item, typename PageFamily>
tk::AsyncValue<Item> pagedItemAt(tk::Ref &ref, const PageFamily &pages, qint64 perPage, int index)
{
    if (perPage <= 0)
        return tk::AsyncValue<Item>::error(std::logic_error("items per page not known yet"));
    if (index < 0)
        return tk::AsyncValue<Item>::error(std::out_of_range("negative item index"));
    const int page = int(index / perPage);
    const int position = int(index % perPage);
    return ref.watch(pages(page)).whenData([position](const auto &response) -> Item {
        if (position >= response.data().size())
            throw std::out_of_range("item index past the end of its page");
        return response.data().at(position);
    });
}

// The total of such a list: the "total" of the first page's meta.
template <typename PageFamily>
tk::AsyncValue<int> pagedTotal(tk::Ref &ref, const PageFamily &pages)
{
    return ref.watch(pages(0)).whenData([](const auto &response) { return int(response.meta().total()); });
}
