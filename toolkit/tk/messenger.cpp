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
    QPointer<BinaryMessenger> self(this);
    // The handler is looked up when the message is delivered, not when it is sent.
    QMetaObject::invokeMethod(this, [self, channel, message, reply = std::move(reply)]() mutable {
        if (!self)
            return;
        const auto it = self->m_handlers.constFind(channel);
        if (it == self->m_handlers.constEnd()) {
            if (reply)
                reply(std::nullopt);
            return;
        }
        auto handler = it.value(); // keep it alive even if the handler is replaced meanwhile
        auto once = std::make_shared<bool>(false);
        (*handler)(message, [self, once, reply = std::move(reply)](std::optional<QByteArray> answer) {
            if (*once || !reply)
                return;
            *once = true;
            if (!self)
                return;
            QMetaObject::invokeMethod(self, [reply, answer = std::move(answer)] { reply(answer); },
                                      Qt::QueuedConnection);
        });
    }, Qt::QueuedConnection);
}

} // namespace tk
