#include "tk/messenger.h"

#include <QPointer>

namespace tk {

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
    const quint64 id = m_nextId++;
    if (reply)
        m_pending.insert(id, std::move(reply));
    QPointer<BinaryMessenger> self(this);
    // The handler is looked up when the message is delivered, not when it is sent.
    QMetaObject::invokeMethod(this, [self, id, channel, message] {
        if (!self)
            return;
        const auto it = self->m_handlers.constFind(channel);
        if (it == self->m_handlers.constEnd()) {
            self->finish(id, std::nullopt);
            return;
        }
        auto handler = it.value(); // keep it alive even if the handler is replaced meanwhile
        auto once = std::make_shared<bool>(false);
        (*handler)(message, [self, id, once](std::optional<QByteArray> answer) {
            if (*once || !self)
                return;
            *once = true;
            QMetaObject::invokeMethod(self, [self, id, answer = std::move(answer)] {
                if (self)
                    self->finish(id, answer);
            }, Qt::QueuedConnection);
        });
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
    Reply reply = std::move(it.value());
    m_pending.erase(it);
    reply(std::move(answer));
}

BinaryMessenger::~BinaryMessenger()
{
    // Whoever still waits learns that no answer will come.
    const auto pending = std::exchange(m_pending, {});
    for (const Reply &reply : pending)
        reply(std::nullopt);
}

} // namespace tk
