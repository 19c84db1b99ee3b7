/*
 * Maps the stored minimum and maximum onto the spin box's range, with equal limits opening the
 * whole int range, and reads the typed text back within them.
 */
#include "common/ui/CSpinEdit.h"

#include <QLineEdit>
#include <limits>

CSpinEdit::CSpinEdit(QWidget *parent) : QSpinBox(parent)
{
    SetLimits(0, 0);
}

void CSpinEdit::SetLimits(int minValue, int maxValue)
{
    m_min = minValue;
    m_max = maxValue;
    if (m_min == m_max)
        setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    else
        setRange(qMin(m_min, m_max), qMax(m_min, m_max));
}

void CSpinEdit::SetValue(int value)
{
    setValue(value); // QSpinBox clamps to the range set above
}

int CSpinEdit::Value() const
{
    bool ok = false;
    const int v = lineEdit()->text().trimmed().toInt(&ok);
    if (!ok)
        return m_min;
    // The limits may come in either order: with SetLimits(2100, 1999) a typed 2500 still reads as
    // 2100.
    if (m_min != m_max)
        return qBound(qMin(m_min, m_max), v, qMax(m_min, m_max));
    return v;
}
