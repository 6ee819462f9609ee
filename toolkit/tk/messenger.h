#pragma once

#include "tk/export.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace tk {

// Carries encoded messages between the application's code and the plugins, by channel name.
// Both directions use the same messenger: a side that wants to receive on a channel installs a
// handler under that name. While it is open, delivery is always asynchronous (the next turn of
// the event loop), and so is the reply, so neither side ever runs inside the other's call.
//
// Every message sent with a reply gets exactly one answer. A handler that lets go of its reply
// without calling it (a plugin destroyed before its work finished) answers std::nullopt, as a
// channel that nobody serves. Once the messenger is closed, which its destructor does as well,
// nothing waits any more: see close().
class TK_EXPORT BinaryMessenger : public QObject {
    Q_OBJECT
public:
    // The answer to one message; std::nullopt means that nobody handles the channel.
    using Reply = std::function<void(std::optional<QByteArray> answer)>;
    using Handler = std::function<void(const QByteArray &message, Reply reply)>;

    explicit BinaryMessenger(QObject *parent = nullptr);
    ~BinaryMessenger() override;

    // Installs `handler` for `channel`; an empty handler removes it.
    void setMessageHandler(const QString &channel, Handler handler);
    bool hasHandler(const QString &channel) const;

    void send(const QString &channel, const QByteArray &message, Reply reply = {});
    // Hands a message that is being delivered to the handler now installed for `channel`, at
    // once; without one, `reply` gets std::nullopt. For a handler that stands in for another and
    // installs it when the first message comes.
    void redeliver(const QString &channel, const QByteArray &message, Reply reply);

    // Ends delivery for good, for a messenger whose plugins are gone or going: every message
    // still waiting for its answer is answered std::nullopt now, in the order they were sent, and
    // an answer that comes later is dropped. A message sent after that (often by the code that
    // such an answer resumes) reaches no handler: it is answered std::nullopt at once, inside
    // send(), since no later turn of the event loop may come. So one pass ends every wait.
    void close();
    bool isClosed() const { return m_closed; }

private:
    class Answer;
    void finish(quint64 id, std::optional<QByteArray> answer);

    QHash<QString, std::shared_ptr<Handler>> m_handlers;
    std::map<quint64, Reply> m_pending;
    quint64 m_nextId = 1;
    bool m_closed = false;
};

} // namespace tk
