#include "offline/FileOpenDlg.h"

#include "common/Translator.h"

#include <QDialogButtonBox>
#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>

TFileOpenForm *FileOpenForm = nullptr;

TFileOpenForm::TFileOpenForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("FileOpenForm"));
    setWindowTitle(Translate(QStringLiteral("OrvelClient*FileOpenForm*Caption"), QStringLiteral("Otwórz dane")));
    auto *layout = new QVBoxLayout(this);
    const auto group = [&](QGroupBox *&box, QLabel *&label, const char *boxName, const char *labelName) {
        box = new QGroupBox(QStringLiteral("Dane dla obiektu z bazy danych "), this);
        box->setObjectName(QString::fromLatin1(boxName));
        label = new QLabel(QStringLiteral("Obiekt"), box);
        label->setObjectName(QString::fromLatin1(labelName));
        (new QVBoxLayout(box))->addWidget(label);
        layout->addWidget(box);
    };
    group(DayGroupBox, ObjectDayLabel, "DayGroupBox", "ObjectDayLabel");
    group(DaysGroupBox, ObjectDaysLabel, "DaysGroupBox", "ObjectDaysLabel");
    group(MonthGroupBox, ObjectMonthLabel, "MonthGroupBox", "ObjectMonthLabel");
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, [this] { done(2); });
    layout->addWidget(buttons);
}

TFileOpenForm::~TFileOpenForm() = default;

void TFileOpenForm::SetObjectList(const QStringList &names)
{
    m_names = names;
    m_selected = names.isEmpty() ? -1 : 0;
}

void TFileOpenForm::SelectObject(const QString &name)
{
    for (int k = 0; k < m_names.size(); ++k) {
        if (m_names.at(k).compare(name, Qt::CaseInsensitive) == 0) {
            m_selected = k;
            return;
        }
    }
}

QString TFileOpenForm::GetObjectName() const
{
    return m_names.value(m_selected);
}

void TFileOpenForm::GetPeriod(double &, double &) const
{
}
