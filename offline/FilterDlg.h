#pragma once
// The record filter dialog of a history window, and the display name of an
// object's input, which the history window, the main window and the
// alarm-rules editor share.

#include <QDialog>
#include <QList>
#include <QString>

class ObjectDesc;

class TFilterForm : public QDialog
{
    Q_OBJECT

public:
    explicit TFilterForm(QWidget *owner = nullptr);
    ~TFilterForm() override;

    // The object whose inputs the dialog names.
    void SetObject(int objectId);
    // The drivers the driver filter offers, by id.
    void SetDrivers(const QList<int> &driverIds);

private:
    int m_objectId = -1;
    QList<int> m_driverIds;
};

namespace FilterDlg {

// The object's own name of input i when it has one, else the default name
// of the inputs table. Never fails.
QString GetInputName(const ObjectDesc &object, unsigned input);

} // namespace FilterDlg

// The filter dialog created at start-up.
extern TFilterForm *FilterForm;
