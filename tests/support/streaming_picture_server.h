#pragma once

// A loopback HTTP server for pictures of any size: each path answers with a body of `length`
// bytes, `head` first and zeros after it, made up as the socket takes it, so that a body of
// 300 MB costs the server no more than a few hundred KB. The body's length is declared
// ("Content-Length") or not (chunked); the server counts the requests and the body bytes it got
// rid of per path, which tells how soon a client stopped reading. A body may be cut short: the
// server closes the connection after `cutAfter` of its bytes.

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <memory>

class StreamingPictureServer : public QObject {
public:
    struct Body {
        qint64 length = 0;
        bool declareLength = true;
        QByteArray head;   // the body's first bytes (a picture), zeros after them
        int status = 200;
        qint64 cutAfter = -1; // when not negative, the connection closes after this many body bytes
    };

    StreamingPictureServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                accept(socket);
        });
    }

    bool listen() { return m_server.listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server.serverPort(); }
    QString url(const QString &path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port()).arg(path); }

    void serve(const QString &path, Body body) { m_bodies[path] = std::move(body); }
    int hits(const QString &path) const { return m_hits.value(path); }
    // Body bytes written to the sockets for `path`, over all its requests.
    qint64 sent(const QString &path) const { return m_sent.value(path); }
    void clearCounts()
    {
        m_hits.clear();
        m_sent.clear();
    }

private:
    static constexpr qint64 kChunk = 64 * 1024;
    static constexpr qint64 kQueued = 256 * 1024; // what may wait in the socket's own buffer

    struct Transfer {
        QString path;
        Body body;
        qint64 written = 0;
        bool finished = false;
    };

    void accept(QTcpSocket *socket)
    {
        auto request = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
            *request += socket->readAll();
            const qsizetype end = request->indexOf("\r\n\r\n");
            if (end < 0 || socket->property("answered").toBool())
                return;
            socket->setProperty("answered", true);
            const QList<QByteArray> line = request->left(request->indexOf("\r\n")).split(' ');
            answer(socket, QString::fromLatin1(line.value(1)));
        });
    }

    void answer(QTcpSocket *socket, const QString &path)
    {
        ++m_hits[path];
        auto transfer = std::make_shared<Transfer>();
        transfer->path = path;
        const auto found = m_bodies.constFind(path);
        transfer->body = found == m_bodies.constEnd() ? Body{0, true, {}, 404} : *found;
        const Body &body = transfer->body;
        QByteArray head = "HTTP/1.1 " + QByteArray::number(body.status) + (body.status == 200 ? " OK" : " Refused")
                        + "\r\nContent-Type: image/png\r\nConnection: close\r\n";
        head += body.declareLength ? "Content-Length: " + QByteArray::number(body.length) + "\r\n"
                                   : QByteArray("Transfer-Encoding: chunked\r\n");
        socket->write(head + "\r\n");
        connect(socket, &QTcpSocket::bytesWritten, socket, [this, socket, transfer] { pump(socket, *transfer); });
        pump(socket, *transfer);
    }

    void pump(QTcpSocket *socket, Transfer &transfer)
    {
        const Body &body = transfer.body;
        const bool cut = body.cutAfter >= 0 && body.cutAfter < body.length;
        const qint64 end = cut ? body.cutAfter : body.length;
        while (!transfer.finished && socket->state() == QAbstractSocket::ConnectedState
               && socket->bytesToWrite() < kQueued) {
            const qint64 size = std::min(kChunk, end - transfer.written);
            if (size <= 0) {
                transfer.finished = true;
                if (!body.declareLength && !cut)
                    socket->write("0\r\n\r\n");
                socket->disconnectFromHost();
                return;
            }
            QByteArray chunk(size, '\0');
            if (transfer.written < body.head.size()) {
                const qint64 from = transfer.written;
                const qint64 count = std::min<qint64>(size, body.head.size() - from);
                std::copy_n(body.head.constData() + from, count, chunk.data());
            }
            if (!body.declareLength)
                socket->write(QByteArray::number(size, 16) + "\r\n" + chunk + "\r\n");
            else
                socket->write(chunk);
            transfer.written += size;
            m_sent[transfer.path] += size;
        }
    }

    QTcpServer m_server;
    QHash<QString, Body> m_bodies;
    QHash<QString, int> m_hits;
    QHash<QString, qint64> m_sent;
};
