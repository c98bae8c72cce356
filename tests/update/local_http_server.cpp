/*
 * Answers canned HTTP responses on a port the system picks, so a test can play the update site
 * without leaving the machine. A new socket goes from takeConnections() to accept(), which gathers
 * bytes until the request head is complete, and then to answer(), which looks the path up in
 * routes_ and writes the reply. Replies are driven by signals in the caller's thread, so a test
 * must run the event loop while it waits. Call one of the listen methods before url(), because the
 * port is unknown until then.
 */
#include "local_http_server.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace vesk::test {

namespace {

// The phrase goes out in the status line, and Qt repeats it in its error text, which is where the
// tests find "Not Found".
QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 301:
        return "Moved Permanently";
    case 302:
        return "Found";
    case 404:
        return "Not Found";
    default:
        return "Status";
    }
}

} // namespace

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent) {}

LocalHttpServer::~LocalHttpServer() = default;

bool LocalHttpServer::listenPlain() {
    server_ = std::make_unique<QTcpServer>();
    // Connected before listening, so that no early connection is missed; server_ must already
    // exist, as it is the sender.
    takeConnections();
    return server_->listen(QHostAddress::LocalHost);
}

bool LocalHttpServer::listenTls() {
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty()) {
        error_ = QStringLiteral("the openssl program is not installed");
        return false;
    }
    const QString keyPath = dir_.filePath(QStringLiteral("key.pem"));
    const QString certPath = dir_.filePath(QStringLiteral("cert.pem"));
    QProcess process;
    // -nodes leaves the key without a passphrase, so QSslKey can load it, and the IP entry in
    // subjectAltName matches the numeric host that url() gives.
    process.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                            QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-keyout"),
                            keyPath, QStringLiteral("-out"), certPath, QStringLiteral("-days"),
                            QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                            QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        error_ = QStringLiteral("openssl could not make a certificate: ") +
                 QString::fromLocal8Bit(process.readAllStandardError());
        return false;
    }
    QFile keyFile(keyPath), certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly)) {
        error_ = QStringLiteral("the certificate files are missing");
        return false;
    }
    key_ = QSslKey(keyFile.readAll(), QSsl::Rsa);
    certificate_ = QSslCertificate(certFile.readAll());
    if (key_.isNull() || certificate_.isNull()) {
        error_ = QStringLiteral("the certificate does not load");
        return false;
    }
    // Held as a QSslServer until it is configured, since a QTcpServer pointer has no
    // setSslConfiguration().
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setLocalCertificate(certificate_);
    config.setPrivateKey(key_);
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(config);
    tls_ = true;
    server_ = std::move(server);
    // Sockets become available once their handshake is done.
    takeConnections();
    if (!server_->listen(QHostAddress::LocalHost)) {
        error_ = server_->errorString();
        return false;
    }
    return true;
}

void LocalHttpServer::takeConnections() {
    connect(server_.get(), &QTcpServer::pendingConnectionAvailable, this, [this] {
        // One signal may stand for several connections, so the queue is emptied each time.
        while (QTcpSocket* socket = server_->nextPendingConnection())
            accept(socket);
    });
}

QUrl LocalHttpServer::url(const QString& path) const {
    QUrl u;
    u.setScheme(tls_ ? QStringLiteral("https") : QStringLiteral("http"));
    u.setHost(QStringLiteral("127.0.0.1"));
    u.setPort(server_ ? server_->serverPort() : 0);
    u.setPath(path);
    return u;
}

void LocalHttpServer::accept(QTcpSocket* socket) {
    // One buffer per connection, kept alive by the lambda. A head that comes in two pieces is
    // answered once, when its blank line arrives.
    auto buffer = std::make_shared<QByteArray>();
    connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        buffer->append(socket->readAll());
        if (buffer->contains("\r\n\r\n")) {
            const QByteArray request = *buffer;
            buffer->clear();
            answer(socket, request);
        }
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    // Bytes that came in before readyRead was connected may raise no further signal, so it is
    // emitted by hand.
    if (socket->bytesAvailable() > 0)
        emit socket->readyRead();
}

void LocalHttpServer::answer(QTcpSocket* socket, const QByteArray& request) {
    const QList<QByteArray> words = request.left(request.indexOf("\r\n")).split(' ');
    const QString path = words.size() >= 2 ? QString::fromLatin1(words[1]) : QString();
    // Noted before the lookup, so paths that end in a 404 are counted too.
    requests_.append(path);
    Response response;
    if (routes_.contains(path))
        response = routes_.value(path);
    else {
        response.status = 404;
        response.body = "<html><body>not here</body></html>";
        response.contentType = "text/html";
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' +
                      reasonPhrase(response.status) + "\r\nContent-Type: " + response.contentType +
                      "\r\nConnection: close\r\n";
    if (response.announceLength)
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += response.extraHeaders;
    if (!response.location.isEmpty())
        head += "Location: " + response.location + "\r\n";
    head += "\r\n";
    socket->write(head);
    if (!response.trickle) {
        socket->write(response.body);
        // The socket closes after its pending bytes are written, so the body is not cut short.
        socket->disconnectFromHost();
        return;
    }
    // An odd size loses nothing: 300009 bytes go out as 150004 and then 150005.
    const qsizetype half = response.body.size() / 2;
    socket->write(response.body.left(half));
    // With the socket as context, the timer is dropped if the client leaves and the socket is
    // deleted first.
    QTimer::singleShot(200, socket, [socket, rest = response.body.mid(half)] {
        socket->write(rest);
        socket->disconnectFromHost();
    });
}

} // namespace vesk::test
