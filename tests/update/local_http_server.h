#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSslCertificate>
#include <QSslKey>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

#include <memory>

class QTcpServer;
class QTcpSocket;

namespace vesk::test {

// A small HTTP/1.1 server on 127.0.0.1 for the update tests, plain or over TLS with a
// certificate made for the test. Every answer closes the connection. Paths without a
// response answer 404.
class LocalHttpServer : public QObject {
    Q_OBJECT

public:
    struct Response {
        int status = 200;
        QByteArray body;
        QByteArray contentType = "application/octet-stream";
        QByteArray location;        // a Location header, for redirects
        bool announceLength = true; // false: no Content-Length, the body ends with the connection
        QByteArray extraHeaders;    // whole header lines, each ending in CR LF
        bool trickle = false;       // the body's second half follows 200 ms after the first
    };

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Plain HTTP; false when no port could be had.
    bool listenPlain();
    // HTTPS with a self-signed certificate for 127.0.0.1 made by the openssl program. False,
    // with error() saying why, when it cannot be made.
    bool listenTls();
    QString error() const { return error_; }
    // The certificate clients must trust (TLS only).
    QSslCertificate certificate() const { return certificate_; }

    void serve(const QString& path, const Response& response) { routes_[path] = response; }
    QUrl url(const QString& path) const;
    // The paths asked for, in order.
    const QStringList& requests() const { return requests_; }

private:
    void takeConnections();
    void accept(QTcpSocket* socket);
    void answer(QTcpSocket* socket, const QByteArray& request);

    std::unique_ptr<QTcpServer> server_;
    bool tls_ = false;
    QTemporaryDir dir_;
    QSslCertificate certificate_;
    QSslKey key_;
    QString error_;
    QHash<QString, Response> routes_;
    QStringList requests_;
};

} // namespace vesk::test
