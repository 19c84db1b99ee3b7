#pragma once
// Parameters of the drivers report: the drivers, the period and an optional
// CSV file. A new dialog serves each run.

#include <QDialog>
#include <QList>

class QDateEdit;
class QLineEdit;

class TRepChooseDriverForm : public QDialog
{
    Q_OBJECT

public:
    explicit TRepChooseDriverForm(QWidget *owner = nullptr);
    ~TRepChooseDriverForm() override;

    QDateEdit *From = nullptr;
    QDateEdit *To = nullptr;
    QLineEdit *CsvFile = nullptr;

    // Fills the driver list and presets the period.
    void FillList();
    // Appends the chosen drivers' ids in list order.
    void GetSelectedIds(QList<int> &ids) const;
};

extern TRepChooseDriverForm *RepChooseDriverForm;
