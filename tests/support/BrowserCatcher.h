#pragma once
// Catches what a window hands to the system's browser, the page of the
// user's own that forwards to the address, and keeps the address.
#include <QList>
#include <QObject>
#include <QUrl>

class BrowserCatcher : public QObject
{
    Q_OBJECT
public:
    BrowserCatcher();
    ~BrowserCatcher() override;

    // The addresses the pages handed over forward to, in order.
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url);
};
