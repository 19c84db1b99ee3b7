#pragma once
// A small borderless, always-on-top hint window: one framed cream panel in
// bold black type. The owner writes the hint into Panel1 and moves the
// window where it belongs. (The map surface draws its hover hints itself;
// this window is for hints that have to stand above other windows.)

#include <QWidget>

class QLabel;

class TVclMapHintForm : public QWidget
{
    Q_OBJECT

public:
    explicit TVclMapHintForm(QWidget *owner = nullptr);

    QLabel *Panel1 = nullptr;
};
