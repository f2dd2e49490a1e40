#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>

// A web service on 127.0.0.1 for the lookups to talk to: canned answers by
// path, each request recorded with its User-Agent and when it arrived.
class FakeService : public QObject
{
public:
    struct Answer
    {
        int status = 200;
        QByteArray body;
        QList<std::pair<QByteArray, QByteArray>> headers;
        int delayMs = 0;
    };
    struct Request
    {
        QByteArray path; // with its query
        QByteArray userAgent;
        qint64 atMs = 0;
    };

    FakeService()
    {
        m_clock.start();
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *s = m_server.nextPendingConnection())
                serve(s);
        });
    }

    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort()); }
    void answer(const QByteArray &path, const Answer &a) { m_answers[path] = a; }
    const QList<Request> &requests() const { return m_requests; }

private:
    void serve(QTcpSocket *socket)
    {
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            const qsizetype end = buffer->indexOf("\r\n\r\n");
            if (end < 0)
                return;
            const QList<QByteArray> lines = buffer->left(end).split('\n');
            buffer->clear();
            Request r;
            r.atMs = m_clock.elapsed();
            const QList<QByteArray> first = lines.value(0).trimmed().split(' ');
            r.path = first.value(1);
            for (const QByteArray &line : lines) {
                const qsizetype colon = line.indexOf(':');
                if (colon > 0 && line.left(colon).trimmed().toLower() == "user-agent")
                    r.userAgent = line.mid(colon + 1).trimmed();
            }
            m_requests.append(r);
            const Answer a = m_answers.value(r.path, Answer{404, "{\"error\":\"Not Found\"}", {}, 0});
            QPointer<QTcpSocket> guarded(socket);
            QTimer::singleShot(a.delayMs, this, [guarded, a] {
                if (!guarded)
                    return;
                QByteArray out = "HTTP/1.1 " + QByteArray::number(a.status) + " Canned\r\n";
                out += "Content-Length: " + QByteArray::number(a.body.size()) + "\r\nConnection: close\r\n";
                for (const auto &[name, value] : a.headers)
                    out += name + ": " + value + "\r\n";
                out += "\r\n" + a.body;
                guarded->write(out);
                guarded->disconnectFromHost();
            });
        });
    }

    QTcpServer m_server;
    QElapsedTimer m_clock;
    QHash<QByteArray, Answer> m_answers;
    QList<Request> m_requests;
};
