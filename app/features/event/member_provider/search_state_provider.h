/*
 * Holds the member search text, kept only when it is at least three characters long. Shorter input
 * and reset both clear it, and the member query is then sent with no search.
 */
#pragma once

#include <tk/state.h>

#include <QString>

#include <optional>

// The search text of the member query: none below three characters.
class SearchEventMemberStateNotifier : public tk::StateNotifier<std::optional<QString>> {
public:
    static constexpr int kMinimumLength = 3;
    SearchEventMemberStateNotifier() : StateNotifier(std::nullopt) {}
    void setSearchValue(const QString &text)
    {
        // Example: "ab" (length 2) stores nullopt, so no search is sent; "abc" (length 3) stores
        // the text itself.
        setState(text.size() >= kMinimumLength ? std::optional<QString>(text) : std::nullopt);
    }
    void reset() { setState(std::nullopt); }
};

inline const auto searchEventMemberStateProvider = tk::StateNotifierProvider<SearchEventMemberStateNotifier>(
    [](tk::Ref &) { return std::make_shared<SearchEventMemberStateNotifier>(); });
