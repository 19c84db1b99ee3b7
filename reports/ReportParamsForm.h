#pragma once
// What the two report parameter dialogs (vehicles, drivers) have in common:
// the period row, the CSV file row with its chooser, OK/Anuluj, the preset
// period, and turning the selected rows of a list into the ids kept by row.
// Each dialog builds its own lists and calls the Create* steps where its rows
// stand, so the tab order follows the rows as they are shown.

#include <QDate>
#include <QDialog>
#include <QList>

class QBoxLayout;
class QDateEdit;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QToolButton;
class QWidget;

// The period a report dialog offers: the whole previous month.
void PresetReportPeriod(const QDate &today, QDate &from, QDate &to);

// Lets the user pick a CSV file for a report dialog's edit; cancelling keeps
// the text.
void ChooseReportCsvFile(QWidget *parent, QLineEdit *edit, const QString &defaultSuffix);

class TReportParamsForm : public QDialog
{
    Q_OBJECT

public:
    ~TReportParamsForm() override;

    QWidget *Panel3 = nullptr;   // the period row
    QLabel *Label3 = nullptr;
    QDateEdit *From = nullptr;
    QLabel *Label4 = nullptr;
    QDateEdit *To = nullptr;
    QWidget *Panel4 = nullptr;   // the CSV row
    QLabel *Label5 = nullptr;
    QLineEdit *CsvFile = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    QPushButton *Button1 = nullptr;
    QPushButton *Button2 = nullptr;

    void SpeedButton1Click();

    QDate Today;

protected:
    // form: the dialog's name in the language file.
    TReportParamsForm(QWidget *owner, const char *form);

    // Builds Panel3 (Od/Do).
    void CreatePeriodRow();
    // Builds Panel4 (the CSV file) and the OK/Anuluj buttons, adds both to
    // the dialog's layout after what it already holds, and wires them.
    void CreateCsvAndButtonRows(QBoxLayout *layout);
    // Sets From and To to the preset period of Today (or the current date).
    void PresetPeriod();
    // The ids of the selected rows of list, where rowIds holds each row's id;
    // rows past the end of rowIds give nothing.
    static QList<int> SelectedRowIds(const QListWidget *list, const QList<int> &rowIds);

private:
    const char *m_form;
};
