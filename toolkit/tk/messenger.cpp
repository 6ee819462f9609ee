#include "tk/messenger.h"

#include <QPointer>

namespace tk {

// The answer that a handler owes for one message, shared by every copy of the reply it was
// handed. The first answer counts; when the last copy goes unanswered, the message is answered
// std::nullopt. Either way the answer reaches the sender on a later turn of the event loop.
class BinaryMessenger::Answer {
public:
    Answer(BinaryMessenger *messenger, quint64 id) : m_messenger(messenger), m_id(id) {}
    Answer(const Answer &) = delete;
    Answer &operator=(const Answer &) = delete;
    ~Answer() { give(std::nullopt); }

    void give(std::optional<QByteArray> answer)
    {
        if (m_given)
            return;
        m_given = true;
        // A closed messenger has answered every message already.
        if (!m_messenger || m_messenger->m_closed)
            return;
        QMetaObject::invokeMethod(m_messenger, [self = m_messenger, id = m_id, answer = std::move(answer)] {
            if (self)
                self->finish(id, answer);
        }, Qt::QueuedConnection);
    }

private:
    QPointer<BinaryMessenger> m_messenger;
    quint64 m_id;
    bool m_given = false;
};

BinaryMessenger::BinaryMessenger(QObject *parent) : QObject(parent) {}

void BinaryMessenger::setMessageHandler(const QString &channel, Handler handler)
{
    if (handler)
        m_handlers.insert(channel, std::make_shared<Handler>(std::move(handler)));
    else
        m_handlers.remove(channel);
}

bool BinaryMessenger::hasHandler(const QString &channel) const { return m_handlers.contains(channel); }

void BinaryMessenger::send(const QString &channel, const QByteArray &message, Reply reply)
{
    if (m_closed) {
        if (reply)
            reply(std::nullopt);
        return;
    }
    const quint64 id = m_nextId++;
    if (reply)
        m_pending.emplace(id, std::move(reply));
    QPointer<BinaryMessenger> self(this);
    // The handler is looked up when the message is delivered, not when it is sent.
    QMetaObject::invokeMethod(this, [self, id, channel, message] {
        if (!self || self->m_closed)
            return;
        const auto it = self->m_handlers.constFind(channel);
        if (it == self->m_handlers.constEnd()) {
            self->finish(id, std::nullopt);
            return;
        }
        auto handler = it.value(); // keep it alive even if the handler is replaced meanwhile
        auto answer = std::make_shared<Answer>(self, id);
        (*handler)(message, [answer](std::optional<QByteArray> value) { answer->give(std::move(value)); });
    }, Qt::QueuedConnection);
}

void BinaryMessenger::redeliver(const QString &channel, const QByteArray &message, Reply reply)
{
    const auto it = m_handlers.constFind(channel);
    if (it == m_handlers.constEnd()) {
        if (reply)
            reply(std::nullopt);
        return;
    }
    auto handler = it.value();
    (*handler)(message, reply ? std::move(reply) : Reply([](std::optional<QByteArray>) {}));
}

void BinaryMessenger::finish(quint64 id, std::optional<QByteArray> answer)
{
    const auto it = m_pending.find(id);
    if (it == m_pending.end())
        return;
    Reply reply = std::move(it->second);
    m_pending.erase(it);
    reply(std::move(answer));
}

void BinaryMessenger::close()
{
    m_closed = true;
    // What these answers resume may send again; being closed, send() answers that at once and
    // adds nothing here.
    const auto pending = std::exchange(m_pending, {});
    for (const auto &[id, reply] : pending)
        reply(std::nullopt);
}

BinaryMessenger::~BinaryMessenger()
{
    // Whoever still waits learns that no answer will come. The handlers go while the messenger
    // is still whole: a reply they hold finds it closed.
    close();
    m_handlers.clear();
}

} // namespace tk
