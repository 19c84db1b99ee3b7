// The check for cut texts itself: a control at the size Qt gives it for its
// text shows the text whole and is not reported; one narrower than its text
// is.
#include "tests/support/CutTexts.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <gtest/gtest.h>

namespace {

TEST(CutTextsCheck, ControlsAtTheirOwnSizeAreWholeAndNarrowerOnesCut)
{
    const QString text = QStringLiteral("Cancel the choice of the port");
    const struct
    {
        const char *legend;
        std::function<QWidget *(QWidget *)> make;
    } controls[] = {
        {"push button", [&](QWidget *p) { return new QPushButton(text, p); }},
        {"default push button",
         [&](QWidget *p) {
             auto *b = new QPushButton(text, p);
             b->setDefault(true);
             return b;
         }},
        {"check box", [&](QWidget *p) { return new QCheckBox(text, p); }},
        {"radio button", [&](QWidget *p) { return new QRadioButton(text, p); }},
        {"label", [&](QWidget *p) { return new QLabel(text, p); }},
    };
    for (const auto &c : controls) {
        SCOPED_TRACE(c.legend);
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        QWidget *control = c.make(&window);
        layout->addWidget(control, 0, Qt::AlignLeft);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        EXPECT_EQ(control->width(), control->sizeHint().width());
        EXPECT_EQ(CutTexts::Find(window).join(u'\n').toStdString(), "") << "at its size hint";

        // Only as wide as the text itself: no room left for a frame or an
        // indicator, and a label one pixel short.
        const int textWidth = control->fontMetrics().horizontalAdvance(text);
        control->setFixedWidth(qobject_cast<QLabel *>(control) ? textWidth - 1 : textWidth);
        QTest::qWait(1);
        EXPECT_EQ(CutTexts::Find(window).size(), 1) << "narrower than its text";
    }
}

} // namespace
