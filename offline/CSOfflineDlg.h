#pragma once
// The history window of one object and period. The main window creates it
// (with the GPS emulator the window feeds while it follows records), fills
// its data module, shows it and lists it in its Window menu.

#include <QString>
#include <QStringList>
#include <QWidget>

class VclGpsEmulateThread;

class TCSOfflineForm : public QWidget
{
    Q_OBJECT

public:
    TCSOfflineForm(QWidget *owner, VclGpsEmulateThread *gpsEmulation);
    ~TCSOfflineForm() override;

    // The object shown (the name given to the data module's load).
    QString GetObjectName() const;
    // A map property such as "SlowTrace" for the window's map page.
    void AddMapProperty(const QString &text);
    // Shows or hides the records, charts, map, tool bar and trips panels.
    void SetPanelsVisible(bool records, bool charts, bool map, bool toolBar, bool trips);

private:
    VclGpsEmulateThread *m_gpsEmulation;
    QString m_objectName;
    QStringList m_mapProperties;
};
