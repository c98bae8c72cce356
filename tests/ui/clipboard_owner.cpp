// A second program for the clipboard tests: puts the bytes of a file on the system clipboard
// under one MIME type, prints "ready", and keeps serving them until its standard input closes
// or 60 seconds pass. Usage: clipboard_owner MIME-TYPE FILE
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc != 3)
        return 2;
    QFile file(QString::fromLocal8Bit(argv[2]));
    if (!file.open(QIODevice::ReadOnly))
        return 3;
    auto* mime = new QMimeData;
    mime->setData(QString::fromLocal8Bit(argv[1]), file.readAll());
    QGuiApplication::clipboard()->setMimeData(mime, QClipboard::Clipboard);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [] {
        char byte = 0;
        if (read(STDIN_FILENO, &byte, 1) <= 0)
            QCoreApplication::quit();
    });
    QTimer::singleShot(60000, &app, &QCoreApplication::quit);
    QTimer::singleShot(0, &app, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
