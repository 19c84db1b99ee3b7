#include "common/ui/DialogFocus.h"

#include <QButtonGroup>
#include <QDialog>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>

namespace {

// Lives as the dialog's child and acts on its Show events. The Show event
// comes before QDialog places the focus and picks a default button of its
// own, and QDialog then keeps what it finds set here.
class ShowingStart : public QObject
{
public:
    ShowingStart(QDialog *dialog, QWidget *firstField, QPushButton *okButton)
        : QObject(dialog), m_dialog(dialog), m_firstField(firstField), m_okButton(okButton)
    {
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show && !event->spontaneous())
            Start();
        return false;
    }

private:
    void Start()
    {
        if (m_okButton)
            m_okButton->setDefault(true);
        if (QWidget *first = FocusTarget())
            first->setFocus(Qt::OtherFocusReason);
    }

    QWidget *FocusTarget() const
    {
        if (!m_firstField)
            return nullptr;
        QWidget *w = m_firstField;
        do {
            if (w->isEnabled() && w->isVisibleTo(m_dialog) && (w->focusPolicy() & Qt::TabFocus)
                && w->window() == m_dialog)
                return CheckedOfGroup(w);
            w = w->nextInFocusChain();
        } while (w && w != m_firstField);
        return nullptr;
    }

    // Of a group of radio buttons the checked one takes the focus, as the
    // Tab key gives it.
    static QWidget *CheckedOfGroup(QWidget *w)
    {
        auto *radio = qobject_cast<QRadioButton *>(w);
        if (!radio || radio->isChecked())
            return w;
        if (QButtonGroup *group = radio->group()) {
            QAbstractButton *checked = group->checkedButton();
            return checked && checked->isEnabled() ? checked : w;
        }
        if (!radio->autoExclusive())
            return w;
        for (QRadioButton *other : radio->parentWidget()->findChildren<QRadioButton *>(Qt::FindDirectChildrenOnly))
            if (other->isChecked() && other->autoExclusive() && other->isEnabled() && !other->group())
                return other;
        return w;
    }

    QDialog *m_dialog;
    QPointer<QWidget> m_firstField;
    QPointer<QPushButton> m_okButton;
};

} // namespace

namespace DialogFocus {

void ResetOnEveryShowing(QDialog *dialog, QWidget *firstField, QPushButton *okButton,
                         std::initializer_list<QPushButton *> neverOnEnter)
{
    new ShowingStart(dialog, firstField, okButton);
    for (QPushButton *b : neverOnEnter)
        NeverOnEnter(b);
}

void NeverOnEnter(QPushButton *button)
{
    if (!button)
        return;
    button->setAutoDefault(false);
    button->setDefault(false);
}

} // namespace DialogFocus
