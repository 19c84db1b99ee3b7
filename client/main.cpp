// OrvelClient: the dispatcher's program. The start-up order lives in
// common/ClientStartup; this file only hands over to it.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("OrvelClient"));
    w.show();
    return app.exec();
}
