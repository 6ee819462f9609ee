#pragma once

#include <tk/state.h>

#include <algorithm>
#include <stdexcept>

// The most items such a list lays out. Its rows stay within the scroll range, a height of 2^31 - 1
// pixels: 15,000,000 rows of members of 81 px are some 1.2e9 px, the events grid's 5,000,000 rows
// of cards (338 px with their gap) some 1.7e9 px.
inline constexpr int kMostListedItems = 15'000'000;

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

// The number of items such a list shows: the "total" of the first page's meta, which the back end
// may send as any 64-bit integer, within 0 and kMostListedItems (a negative one lists nothing).
template <typename PageFamily>
tk::AsyncValue<int> pagedTotal(tk::Ref &ref, const PageFamily &pages)
{
    return ref.watch(pages(0)).whenData(
        [](const auto &response) { return int(std::clamp<qint64>(response.meta().total(), 0, kMostListedItems)); });
}
