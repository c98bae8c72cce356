// The main window's two ways of starting an update check, in the real window under Xvfb:
// the silent check shortly after start-up and Help > Check for Updates. Manifests come from
// a server this test starts on 127.0.0.1.
#include "settings/app_settings.h"
#include "canvas/canvas_widget.h"
#include "local_http_server.h"
#include "support/test_settings.h"
#include "ui/mainwindow/main_window.h"
#include "ui/update/update_dialog.h"

#include <QLabel>
#include <QNetworkProxy>
#include <QtTest>

using namespace vesk;
using Response = test::LocalHttpServer::Response;

namespace {

// The search covers the whole child tree, and a closed dialog stays in the result until its
// deferred deletion has run.
QList<UpdateDialog*> dialogsOf(QWidget* window) {
    return window->findChildren<UpdateDialog*>();
}

QString labelText(UpdateDialog& d, const char* name) {
    return d.findChild<QLabel*>(QLatin1String(name))->text();
}

} // namespace

// Qt Test runs the private slots in declaration order, initTestCase first. Both tests share the
// server, the settings and the manifest address, so a test sets the address it needs before it
// builds its window.
class TestUpdateMainWindowGl : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowChecksSilentlyAfterStartUp();
    void mainWindowMenuCheckWithoutAddress();

private:
    std::unique_ptr<test::ScopedSettingsStore> store_;
    test::LocalHttpServer server_;
};

void TestUpdateMainWindowGl::initTestCase() {
    store_ = std::make_unique<test::ScopedSettingsStore>();
    CanvasWidget::setMessageBoxHook([](const QString&, const QString&) {});
    // Lower than the served 0.2.0 (minor 1 against 2), so the manifest counts as an update to
    // offer.
    QCoreApplication::setApplicationVersion(QStringLiteral("0.1.24b"));
    // Keeps a proxy from standing between the window and the loopback server.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    QVERIFY(server_.listenPlain());
    Response manifest;
    manifest.contentType = "application/json";
    manifest.body = "{\"version\": \"0.2.0\", \"url\": \"https://example.org/setup\"}";
    server_.serve(QStringLiteral("/latest.json"), manifest);
    AppSettings::instance().setUpdateManifestUrl(QString());
}

void TestUpdateMainWindowGl::mainWindowChecksSilentlyAfterStartUp() {
    {
        // No address: nothing is asked and nothing shows.
        const qsizetype before = server_.requests().size();
        // The inner scope destroys this window before the address is set below, so its start-up
        // check cannot find the server.
        MainWindow window;
        QTest::qWait(3600);
        QVERIFY(dialogsOf(&window).isEmpty());
        QCOMPARE(server_.requests().size(), before);
    }
    AppSettings::instance().setUpdateManifestUrl(server_.url(QStringLiteral("/latest.json")).toString());
    MainWindow window;
    QTest::qWait(2500);
    QVERIFY(dialogsOf(&window).isEmpty());
    // The size is tested first, so element 0 is read only when it exists.
    QVERIFY(QTest::qWaitFor(
        [&] { return dialogsOf(&window).size() == 1 && dialogsOf(&window)[0]->isVisible(); }, 10000));
    UpdateDialog* dialog = dialogsOf(&window)[0];
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dialog->offeredRelease().version, QStringLiteral("0.2.0"));
    QVERIFY(dialog->dimmed());
    dialog->close();
    // WA_DeleteOnClose deletes through the event loop, hence the wait; the dialog pointer dangles
    // afterwards.
    QVERIFY(QTest::qWaitFor([&] { return dialogsOf(&window).isEmpty(); }, 5000));
}

void TestUpdateMainWindowGl::mainWindowMenuCheckWithoutAddress() {
    // The previous test leaves the server's address in the settings.
    AppSettings::instance().setUpdateManifestUrl(QString());
    MainWindow window;
    window.onCheckForUpdates();
    // Read without a wait, so the slot has to create and show the dialog before it returns.
    const QList<UpdateDialog*> dialogs = dialogsOf(&window);
    QCOMPARE(dialogs.size(), 1);
    UpdateDialog& dialog = *dialogs[0];
    QVERIFY(dialog.isVisible());
    QVERIFY(dialog.testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(labelText(dialog, "detailLabel"),
             QStringLiteral("No update address is set, so there is nowhere to check."));
    dialog.close();
    QVERIFY(QTest::qWaitFor([&] { return dialogsOf(&window).isEmpty(); }, 5000));
}

QTEST_MAIN(TestUpdateMainWindowGl)
#include "test_update_main_window_gl.moc"
