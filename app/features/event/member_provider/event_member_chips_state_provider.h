#pragma once

#include <tk/state.h>

#include <QList>

// The two flags of the member query: entry 0 "members", entry 1 "suspended"; 1 on, 0 off.
extern const QList<int> eventMemberUserState;

class EventMemberChipsStateNotifier : public tk::StateNotifier<QList<int>> {
public:
    // Every change is published, also one that sets a flag to the value it has.
    EventMemberChipsStateNotifier() : StateNotifier(eventMemberUserState, tk::Notify::Always) {}
    void addItem(int index) { set(index, 1); }
    void removeItem(int index) { set(index, 0); }

private:
    void set(int index, int value)
    {
        QList<int> next = state();
        if (index >= 0 && index < next.size())
            next[index] = value;
        setState(std::move(next));
    }
};

inline const auto eventMemberChipsStateProvider = tk::StateNotifierProvider<EventMemberChipsStateNotifier>(
    [](tk::Ref &) { return std::make_shared<EventMemberChipsStateNotifier>(); });
