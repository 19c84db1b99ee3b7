#pragma once
// The application object of both programs. Every event is delivered inside a
// handler, so that no exception ever crosses the Qt event loop (which would
// end the program): an Exception (common/Exception.h) is shown in the
// standard error box with its message, any other standard exception (the
// map library's too) with its what() text, anything else with an empty
// message, and the program goes on with the next event. Every Qt file dialog
// is given the program's dates as it shows (FileDialogs).

#include <QApplication>

class OrvelApplication : public QApplication
{
    Q_OBJECT

public:
    OrvelApplication(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};
