#pragma once
// Integer field with up and down buttons whose limits follow the rule of the
// forms it replaces: the value is kept between the minimum and the maximum
// whenever the two differ, and is unlimited when they are equal (both 0 by
// default). A text that is no integer reads as the minimum.

#include <QSpinBox>

class CSpinEdit : public QSpinBox
{
public:
    explicit CSpinEdit(QWidget *parent = nullptr);

    void SetLimits(int minValue, int maxValue);
    int MinValue() const { return m_min; }
    int MaxValue() const { return m_max; }

    void SetValue(int value);
    int Value() const;

private:
    int m_min = 0;
    int m_max = 0;
};
