#pragma once
// Parameters of a server report about vehicles: the vehicles and vehicle
// groups, the period and an optional CSV file. A new dialog serves each run.

#include <QDialog>
#include <QList>

class QDateEdit;
class QLineEdit;
class QWidget;

class TRepChooseObjectsForm : public QDialog
{
    Q_OBJECT

public:
    explicit TRepChooseObjectsForm(QWidget *owner = nullptr);
    ~TRepChooseObjectsForm() override;

    QWidget *Panel4 = nullptr;   // the CSV row
    QDateEdit *From = nullptr;
    QDateEdit *To = nullptr;
    QLineEdit *CsvFile = nullptr;

    // Fills the vehicle and group lists and presets the period.
    void FillLists();
    // Appends the chosen vehicles' ids.
    void GetSelectedIds(QList<int> &ids) const;
};

extern TRepChooseObjectsForm *RepChooseObjectsForm;
