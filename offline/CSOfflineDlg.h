#pragma once
// The history window of one object and period. The main window creates it
// (with the GPS emulator the window feeds while it follows records), fills
// its data module, shows it and lists it in its Window menu.
//
// The window's data (records, trips, object, period) lives in its data
// module, TItineraryModule::Of(window). Closing the window frees it: the
// module is told first, then Closing goes out so that the main window can
// take the window off its list.

#include <QString>
#include <QStringList>
#include <QWidget>

class QCloseEvent;
class VclGpsEmulateThread;

class TCSOfflineForm : public QWidget
{
    Q_OBJECT

public:
    TCSOfflineForm(QWidget *owner, VclGpsEmulateThread *gpsEmulation);
    ~TCSOfflineForm() override;

    // The object shown: the name the data module was last loaded with.
    QString GetObjectName() const;
    // A map property such as "SlowTrace" for the window's map page.
    void AddMapProperty(const QString &text);
    QStringList MapProperties() const { return m_mapProperties; }
    // Shows or hides the records, charts, map, tool bar and trips panels.
    void SetPanelsVisible(bool records, bool charts, bool map, bool toolBar, bool trips);

    // The window closes (and is freed afterwards).
    void FormClose(QObject *Sender);

signals:
    void Closing(TCSOfflineForm *window);

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QStringList m_mapProperties;
};
