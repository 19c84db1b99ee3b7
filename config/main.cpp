// OrvelConfig: edits the client's settings.
#include <QApplication>
#include <QMainWindow>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow w;
    w.setWindowTitle(QStringLiteral("OrvelConfig"));
    w.show();
    return app.exec();
}
