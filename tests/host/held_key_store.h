#pragma once

#include <tk/platform/key_store.h>

#include <QStringList>
#include <QtTest>

#include <deque>
#include <map>
#include <set>

// An in-memory key store that carries out each operation when it is asked, as the platform's
// does, and holds back its answer until told to.
class HeldKeyStore final : public tk::KeyStore {
public:
    QStringList log;                  // "read <key>", "write <key>", "delete <key>", in order
    std::map<QString, QByteArray> entries;
    std::set<QString> refusedWrites;  // keys whose writes fail
    std::set<QString> refusedRemovals; // keys whose removals fail

    void read(const QString &, const QString &key, Done done) override
    {
        log << QStringLiteral("read ") + key;
        const auto it = entries.find(key);
        hold(std::move(done), it == entries.end() ? Answer{Status::NotFound, QStringLiteral("no entry"), {}}
                                                  : Answer{Status::Ok, {}, it->second});
    }
    void write(const QString &, const QString &key, const QByteArray &data, Done done) override
    {
        log << QStringLiteral("write ") + key;
        const bool refused = refusedWrites.contains(key);
        if (!refused)
            entries[key] = data;
        hold(std::move(done), Answer{refused ? Status::Failed : Status::Ok, refused ? QStringLiteral("locked") : QString(), {}});
    }
    void remove(const QString &, const QString &key, Done done) override
    {
        log << QStringLiteral("delete ") + key;
        if (refusedRemovals.contains(key))
            return hold(std::move(done), Answer{Status::Failed, QStringLiteral("locked"), {}});
        const bool found = entries.erase(key) > 0;
        hold(std::move(done), Answer{found ? Status::Ok : Status::NotFound, {}, {}});
    }

    qsizetype waiting() const { return qsizetype(m_held.size()); }
    // Delivers the answer of the operation at `index` among those still waiting (0: the oldest).
    void answer(qsizetype index = 0)
    {
        QVERIFY(index < waiting());
        auto held = std::move(m_held[size_t(index)]);
        m_held.erase(m_held.begin() + index);
        held.done(std::move(held.answer));
    }

private:
    struct Held {
        Done done;
        Answer answer;
    };
    void hold(Done done, Answer answer) { m_held.push_back({std::move(done), std::move(answer)}); }

    std::deque<Held> m_held;
};
