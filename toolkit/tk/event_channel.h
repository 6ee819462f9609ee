#pragma once

#include "tk/export.h"

#include "tk/message_codec.h"
#include "tk/messenger.h"

#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

namespace tk {

// Where a plugin sends the events of one stream. Copies share the destination; after
// endOfStream() or after the listener went away, sending does nothing.
class TK_EXPORT EventSink {
public:
    EventSink() = default;
    void success(const QCborValue &event) const;
    void error(const QString &code, const QString &message = {}, const QCborValue &details = {}) const;
    void endOfStream() const;
    bool isActive() const;

private:
    friend class EventChannel;
    struct State;
    std::shared_ptr<State> d;
};

// An application-side subscription. Destroying it, or cancel(), stops delivery to its callbacks.
class TK_EXPORT StreamSubscription {
public:
    StreamSubscription() = default;
    // A subscription that runs `cancel` once, when it is cancelled or destroyed. Lets a client that
    // fans a channel's events out locally hand its listeners the same kind of handle.
    explicit StreamSubscription(std::function<void()> cancel) : m_cancel(std::move(cancel)) {}
    StreamSubscription(StreamSubscription &&) noexcept = default;
    StreamSubscription &operator=(StreamSubscription &&other) noexcept;
    ~StreamSubscription() { cancel(); }

    void cancel();
    bool isActive() const { return static_cast<bool>(m_cancel); }

private:
    friend class EventChannel;
    std::function<void()> m_cancel;
};

// A named stream of events from a plugin to the application. The serving side installs a stream
// handler; the application side listens. Several application-side listeners share one stream: the
// first one makes the plugin start (with that listener's arguments), the last one leaving makes it
// stop. Every event is copied through the codec to each listener.
class TK_EXPORT EventChannel {
public:
    struct StreamHandler {
        // Start sending to `sink`; return an error to refuse the stream.
        std::function<std::optional<ChannelError>(const QCborValue &arguments, const EventSink &sink)> onListen;
        std::function<void(const QCborValue &arguments)> onCancel;
    };
    using EventCallback = std::function<void(const QCborValue &event)>;
    using ErrorCallback = std::function<void(const ChannelError &error)>;
    using DoneCallback = std::function<void()>;

    EventChannel(BinaryMessenger &messenger, QString name);

    const QString &name() const { return m_name; }

    void setStreamHandler(StreamHandler handler);

    [[nodiscard]] StreamSubscription listen(EventCallback onEvent, ErrorCallback onError = {},
                                            DoneCallback onDone = {}, const QCborValue &arguments = {}) const;

private:
    QPointer<BinaryMessenger> m_messenger;
    QString m_name;
};

} // namespace tk
