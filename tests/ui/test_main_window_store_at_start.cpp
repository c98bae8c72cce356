// Starting again over the store an earlier start left: the window restores its overlays, brush
// and colour settings without writing the settings file back (each write rewrites the whole
// file and renames it over the old one).
#include "settings/app_settings.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"

#include <QFile>
#include <QSettings>
#include <QtTest>

#include <sys/stat.h>

using namespace vesk;

namespace {

// The file is replaced, never written in place, so a write shows as a new inode.
ino_t inodeOf(const QString& path) {
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A start as the program makes it, but unshown (the offscreen platform draws no GL window): the
// window built, the events it posted delivered and the writes it queued on the shared store
// flushed.
void startAndClose() {
    MainWindow window;
    QCoreApplication::sendPostedEvents();
    AppSettings::instance().settings.sync();
}

} // namespace

class TestMainWindowStoreAtStart : public QObject {
    Q_OBJECT

private slots:
    void secondStartLeavesTheStoreAsItWas() {
        test::ScopedSettingsStore store;
        startAndClose(); // a fresh store is filled in by the first start
        const QString file = store.storeFile();
        AppSettings::instance().settings.sync();
        const ino_t before = inodeOf(file);
        const QByteArray bytes = bytesOf(file);
        QVERIFY(before != 0);
        QVERIFY(bytes.contains("overlay"));

        MainWindow window;
        QCoreApplication::sendPostedEvents();
        AppSettings::instance().settings.sync();
        QCOMPARE(bytesOf(file), bytes);
        QCOMPARE(inodeOf(file), before);
    }
};

QTEST_MAIN(TestMainWindowStoreAtStart)
#include "test_main_window_store_at_start.moc"
