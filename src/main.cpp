#include <QApplication>
#include <QMainWindow>

// Until start-up is built out, the program opens a plain window and quits when it closes.
int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Quorrin Studios"));
    QApplication::setApplicationName(QStringLiteral("Vesk Paint"));
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Vesk Paint"));
    window.resize(1280, 800);
    window.show();
    return app.exec();
}
