#pragma once
// A window built at run time from an XML description (FORM element) and a
// values element (see SmartWindowComponent.h for the vocabulary).
//
// Load() builds every control of FORM in document order (containers GROUPBOX
// and PANEL nest to any depth), prunes the values element down to the names
// of the built leaf controls, then applies the window elements CAPTION, LEFT,
// TOP, BUTTONS, AUTOSIZE, WIDTH, HEIGHT, BORDERSTYLE and POSITION. A control
// whose description is bad is reported in an "XML ERROR" box and skipped; the
// rest of the window is still built.
//
// The window lays itself out from the extents of its controls: the window is
// W = max right + min left + 6 wide (max right + 20 with no control), frame
// included, and the buttons sit 14 pixels below the lowest control.
//
// The window keeps within its screen's available area (ScreenFit::Keep): one
// laid out larger than the screen has room for is cut to the room, and its
// controls, at their fixed positions, then scroll in a scroll area that
// takes the window's whole client area. A window that fits keeps its size.
//
// The values element stays the caller's (QDomElement is a shared handle):
// "Ok" writes every input control's value back into it and ends the modal
// showing with 1; cancel and the close box end it with 2 and write nothing.
// A control the user left as it was shown leaves its value as it came, text
// and form: a date read in another client's format, a number the spin edit
// shows clamped, a check box value other than "true" and "false" go back
// unchanged. A value a control cannot show (a date or number it cannot
// read) is kept as read and the user is told, never replaced by a default.
//
// Dates: a date picker reads the forms that clients of every language write
// (the program's own, Polish "30.06.2024 04:14:36", English
// "6/30/2024 3:59:17 AM") and the server's year-first "2024/06/30"; a date
// the user changed is written in the program language's short date format,
// followed by the time of day read with the value when it had one that is
// not midnight (a date-only value stays date-only). A picker given no date
// (an empty value, or a text it cannot read) shows that text, a blank for
// an empty one, and keeps it until a date is chosen.

#include <QDate>
#include <QDialog>
#include <QDomElement>
#include <QList>
#include <QRect>
#include <QSize>
#include <QStringList>
#include <QTime>

#include <functional>

class QPushButton;
class QScrollArea;

class TSmartWindow : public QDialog
{
    Q_OBJECT
public:
    enum class Kind {
        Panel, GroupBox, Edit, Label, Memo, CheckBox, ComboBox, DateTimePicker,
        CSpinEdit, RadioGroup, RadioButton, Image, Button
    };

    // Frame of a window with a dialog border, included in the laid-out
    // window sizes but not in the client area.
    static constexpr int kFrameWidth = 6;
    static constexpr int kFrameHeight = 29;

    explicit TSmartWindow(QWidget *owner = nullptr);
    ~TSmartWindow() override;

    // Builds the window; false (and nothing built) when form has no child.
    // Throws EConvertError when a window element LEFT, TOP, BUTTONS, WIDTH or
    // HEIGHT is not a decimal integer (the controls are built by then).
    bool Load(const QDomElement &form, const QDomElement &values);

    // Handler of the "Ok" button: writes the values back, result 1.
    void OkButtonClick();
    // Run by "Ok" once the values are written back, before the window
    // closes: false keeps it open as it is (a window whose values go to the
    // server closes only once they are saved). None: "Ok" just closes.
    void SetOkCheck(std::function<bool()> check) { m_okCheck = std::move(check); }

    // Stores value as the text of the values element's child name (the
    // first one), appending the child when there is none.
    void SetItemValue(const QString &name, const QString &value);

    struct Control
    {
        QWidget *widget = nullptr;
        Kind kind = Kind::Button;
        // An input control that took its value from a child of the values
        // element, and the value text its state gave once every control was
        // built: "Ok" leaves that child as it is while the control still
        // gives this text (the user left it as shown).
        bool fromValues = false;
        QString shown;
    };
    // Every control and button, in creation order.
    const QList<Control> &Controls() const { return m_controls; }
    // NAME of every leaf control built, in creation order.
    const QStringList &Names() const { return m_names; }
    QDomElement Values() const { return m_values; }
    QPushButton *OkButton() const { return m_okButton; }
    QPushButton *CancelButton() const { return m_cancelButton; }
    // Window size as laid out, frame included.
    QSize WindowSize() const { return m_windowSize; }
    bool HasDialogFrame() const { return m_dialogFrame; }
    int MinLeft() const { return m_minLeft; }
    int MaxRight() const { return m_maxRight; }
    int MaxBottom() const { return m_maxBottom; }

    // The value text of one control's state as "Ok" writes it when the
    // control was changed; empty for the kinds that write nothing.
    static QString ControlValue(const Control &control);
    // Whether "Ok" writes the control's value: an input control with a name
    // that was changed, or that had no value to keep.
    static bool Writes(const Control &control);

    // A date and time text as any client writes one: date null when it is
    // none, time null when the text holds a date alone.
    struct DateValue
    {
        QDate date;
        QTime time;
    };
    static DateValue ReadDate(const QString &text);
    // A date as the picker writes it: the program language's short date
    // format, then a blank and its long time format unless time is null or
    // midnight.
    static QString DateText(const QDate &date, const QTime &time);

    // After Load, for a window that edits data: from then on it can be
    // resized and maximised, never below its laid-out size. Growing wider
    // widens the text boxes and spreads the columns in proportion; growing
    // higher moves the buttons down and lengthens the lowest memo.
    void MakeResizable();

public slots:
    // Close box and Escape end the modal showing with 2, like cancel.
    void reject() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool ParseForm(const QDomElement &form);
    void CreateControls();
    void BuildControl(const QString &kind, const QByteArray &text, QWidget *parent);
    void SyncItems();
    void ApplyWindowProperties(const QDomElement &form);
    void ApplyFrame();
    // MakeResizable: spreads the width gained among the controls of parent.
    void SpreadRow(QWidget *parent, int dx, QList<QRect> &placed) const;
    void ShowError(const QString &caption, const QString &message);
    // MakeResizable: lays the controls out for a client area of that size.
    void Relayout(QSize client);
    // Moves the controls into a scroll area filling the window, for a
    // window held smaller than the client area they were laid out for.
    void ScrollControls();

    int m_minLeft = 100000;
    int m_maxRight = 150;
    int m_maxBottom = 0;
    QList<Control> m_controls;
    QList<QByteArray> m_descriptions;
    QStringList m_names;
    QDomElement m_values;

    QPushButton *m_okButton = nullptr;
    QPushButton *m_cancelButton = nullptr;
    QSize m_windowSize;
    bool m_dialogFrame = false;
    // MakeResizable: the client size and every control's geometry as laid
    // out.
    QSize m_designClient;
    QList<QRect> m_designGeometry;
    // The client area the controls were laid out for (empty before Load),
    // and once the window has been held smaller, the scroll area and the
    // widget in it that hold the controls.
    QSize m_laidOut;
    QScrollArea *m_scroll = nullptr;
    QWidget *m_contents = nullptr;
    std::function<bool()> m_okCheck;
    bool m_checking = false;
};
