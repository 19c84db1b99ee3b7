#include "common/ui/SmartWindow.h"

#include "common/Exception.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/XmlDocument.h"
#include "common/ui/CSpinEdit.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/SmartWindowComponent.h"
#include "common/ui/TypedText.h"
#include "platform/Prompt.h"

#include <QButtonGroup>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QDateTime>
#include <QDomDocument>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRect>
#include <QScrollArea>
#include <QSet>
#include <QTextStream>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>

namespace {

using Kind = TSmartWindow::Kind;

// Control kinds in the order the builder tries them.
struct KindName
{
    const char *element;
    Kind kind;
};
constexpr KindName kKinds[] = {
    {"PANEL", Kind::Panel},         {"GROUPBOX", Kind::GroupBox},
    {"EDIT", Kind::Edit},           {"LABEL", Kind::Label},
    {"MEMO", Kind::Memo},           {"CHECKBOX", Kind::CheckBox},
    {"COMBOBOX", Kind::ComboBox},   {"DATETIMEPICKER", Kind::DateTimePicker},
    {"CSPINEDIT", Kind::CSpinEdit}, {"RADIOGROUP", Kind::RadioGroup},
    {"RADIOBUTTON", Kind::RadioButton}, {"IMAGE", Kind::Image},
};

bool kindOf(const QString &element, Kind &kind)
{
    for (const KindName &k : kKinds) {
        if (element == QLatin1String(k.element)) {
            kind = k.kind;
            return true;
        }
    }
    return false;
}

bool isContainer(Kind k) { return k == Kind::Panel || k == Kind::GroupBox; }

// An input control: one with a value "Ok" can write back (not a container,
// a text, a picture or a button).
bool isInput(Kind k)
{
    switch (k) {
    case Kind::Panel:
    case Kind::GroupBox:
    case Kind::Label:
    case Kind::Image:
    case Kind::Button:
        return false;
    default:
        return true;
    }
}

QByteArray nodeText(const QDomNode &node)
{
    QString s;
    QTextStream ts(&s);
    node.save(ts, -1);
    return s.toUtf8();
}

// A plain raised panel with its caption drawn in its middle.
class SmartPanel : public QFrame
{
public:
    explicit SmartPanel(QWidget *parent) : QFrame(parent)
    {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setLineWidth(1);
    }
    void setCaption(const QString &caption)
    {
        m_caption = caption;
        update();
    }
    QString caption() const { return m_caption; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QFrame::paintEvent(event);
        if (m_caption.isEmpty())
            return;
        QPainter p(this);
        p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
        p.drawText(contentsRect(), Qt::AlignCenter, m_caption);
    }

private:
    QString m_caption;
};

// A framed group of radio buttons built from a list; no entry selected until
// one is chosen.
class SmartRadioGroup : public QGroupBox
{
public:
    explicit SmartRadioGroup(QWidget *parent) : QGroupBox(parent), m_group(new QButtonGroup(this))
    {
        m_group->setExclusive(true);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 2, 8, 2);
        layout->setSpacing(0);
    }
    void setItems(const QStringList &items)
    {
        for (const QString &text : items) {
            auto *button = new QRadioButton(text, this);
            m_group->addButton(button, int(m_group->buttons().size()));
            layout()->addWidget(button);
        }
    }
    void setItemIndex(int index)
    {
        const int count = int(m_group->buttons().size());
        if (index < 0 || count == 0)
            return; // nothing selected
        m_group->button(qMin(index, count - 1))->setChecked(true);
    }
    int itemIndex() const { return m_group->checkedId(); }

private:
    QButtonGroup *m_group;
};

// Date field with a drop-down calendar. It keeps the value it was given as
// it came: the time of day read with it (midnight when none), and, for a
// value that holds no date it can show (empty, or no date at all), the text
// itself, shown as the field's text while its date is the lowest one.
class SmartDatePicker : public QDateEdit
{
    // The field's lowest date, which stands for "no date": the value is then
    // the text read, shown as it is (a blank for an empty one).
    static inline const QDate kNoDate = QDate(100, 1, 1);

public:
    explicit SmartDatePicker(QWidget *parent) : QDateEdit(parent)
    {
        setCalendarPopup(true);
        setDisplayFormat(TextUtil::ShortDateFormat());
        setMinimumDate(kNoDate);
        ShowAsRead(QString());
        // A calendar opened on a field without a date starts at this month.
        if (QWidget *calendar = calendarWidget())
            calendar->installEventFilter(this);
    }

    // Shows the value read; false when it holds no date (it is then kept
    // as read).
    bool Load(const QString &value)
    {
        m_read = value;
        const TSmartWindow::DateValue read = TSmartWindow::ReadDate(value);
        m_time = read.time.isValid() ? read.time : QTime(0, 0);
        if (!read.date.isValid() || read.date <= kNoDate) {
            ShowAsRead(value);
            return value.trimmed().isEmpty();
        }
        setDate(read.date);
        return true;
    }

    QString value() const
    {
        if (date() <= kNoDate)
            return m_read;
        return TSmartWindow::DateText(date(), m_time);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && date() <= kNoDate) {
            if (auto *calendar = qobject_cast<QCalendarWidget *>(watched)) {
                const QDate today = QDate::currentDate();
                calendar->setCurrentPage(today.year(), today.month());
            }
        }
        return QDateEdit::eventFilter(watched, event);
    }

private:
    void ShowAsRead(const QString &text)
    {
        setSpecialValueText(text.trimmed().isEmpty() ? QStringLiteral(" ") : text);
        setDate(kNoDate);
    }

    QString m_read;
    QTime m_time = QTime(0, 0);
};

} // namespace

TSmartWindow::TSmartWindow(QWidget *owner) : QDialog(owner)
{
    // State before loading: no frame, a small client area, placement left
    // to the system.
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setWindowTitle(Translate(QStringLiteral("Libdlg*SmartWindow*Caption"), QStringLiteral("SmartWindow")));
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    resize(164, 65);
    m_minLeft = 100000;
    m_maxRight = 150;
    m_maxBottom = 0;
    // As wide as its title needs, within its screen's room.
    ScreenFit::Keep(this);
}

TSmartWindow::~TSmartWindow() = default;

bool TSmartWindow::Load(const QDomElement &form, const QDomElement &values)
{
    m_values = values;
    if (!ParseForm(form))
        return false;
    CreateControls();
    for (Control &control : m_controls)
        control.shown = ControlValue(control);
    SyncItems();
    ApplyWindowProperties(form);
    return true;
}

bool TSmartWindow::ParseForm(const QDomElement &form)
{
    m_descriptions.clear();
    if (form.isNull() || !form.hasChildNodes())
        return false;
    // A FORM of blanks only is an empty one: the server's documents keep
    // such blanks as the element's text (ServerXml::Load), which are no
    // description.
    const QDomNode first = form.firstChild();
    if (first.nextSibling().isNull() && first.isText() && !first.isCDATASection()) {
        const QString text = first.nodeValue();
        if (std::all_of(text.cbegin(), text.cend(),
                        [](QChar c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }))
            return false;
    }
    for (QDomNode n = form.firstChild(); !n.isNull(); n = n.nextSibling())
        m_descriptions << nodeText(n);
    return true;
}

void TSmartWindow::CreateControls()
{
    for (const QByteArray &text : std::as_const(m_descriptions)) {
        try {
            // Each description is read once; one that is no document (a
            // comment, stray text) is reported once.
            const QDomDocument doc = XmlDocument::Parse(text);
            const QString element = doc.documentElement().tagName();
            Kind kind;
            if (kindOf(element, kind))
                BuildControl(element, text, this);
        } catch (const Exception &e) {
            ShowError(QStringLiteral("XML ERROR"), e.Message());
        }
    }
}

void TSmartWindow::BuildControl(const QString &kindName, const QByteArray &text, QWidget *parent)
{
    Kind kind = Kind::Button;
    kindOf(kindName, kind);
    TSmartWindowComponent c(text, m_values, kindName);

    QWidget *w = nullptr;
    switch (kind) {
    case Kind::Panel: w = new SmartPanel(parent); break;
    case Kind::GroupBox: w = new QGroupBox(parent); break;
    // The values of the text boxes go back into a document (the server's
    // object data and input texts): they keep what a document holds.
    case Kind::Edit: w = new QLineEdit(parent); TypedText::Guard(static_cast<QLineEdit *>(w)); break;
    case Kind::Label: w = new QLabel(parent); break;
    case Kind::Memo: w = new QPlainTextEdit(parent); TypedText::Guard(static_cast<QPlainTextEdit *>(w)); break;
    case Kind::CheckBox: w = new QCheckBox(parent); break;
    case Kind::ComboBox: w = new QComboBox(parent); break;
    case Kind::DateTimePicker: w = new SmartDatePicker(parent); break;
    case Kind::CSpinEdit: w = new CSpinEdit(parent); break;
    case Kind::RadioGroup: w = new SmartRadioGroup(parent); break;
    case Kind::RadioButton: w = new QRadioButton(parent); break;
    case Kind::Image: w = new QLabel(parent); break;
    case Kind::Button: return;
    }
    const qsizetype index = m_controls.size();
    m_controls.append({w, kind, false, QString()});
    w->setGeometry(c.left, c.top, c.width, c.height);
    // A value the control cannot show: the control is built without it, and
    // the value stays as read until the user sets another.
    QString unreadable;

    // Gives the control its name; a name that cannot name a control, or that
    // another control of the same parent has, fails after the control exists.
    auto setName = [&](const QString &name) {
        if (name.isEmpty())
            return;
        bool valid = name.at(0).unicode() < 128 && !name.at(0).isDigit();
        for (QChar ch : name)
            valid = valid && ch.unicode() < 128 && (ch.isLetterOrNumber() || ch == QLatin1Char('_'));
        if (!valid)
            throw Exception(QStringLiteral("'%1' is not a valid control name").arg(name));
        for (const Control &other : std::as_const(m_controls)) {
            if (other.widget != w && other.widget->parentWidget() == parent && other.widget->objectName() == name)
                throw Exception(QStringLiteral("A control named %1 already exists").arg(name));
        }
        w->setObjectName(name);
    };

    switch (kind) {
    case Kind::Panel: {
        auto *panel = static_cast<SmartPanel *>(w);
        panel->setEnabled(c.enabled);
        panel->setCaption(c.caption);
        panel->setVisible(c.visible);
        break;
    }
    case Kind::GroupBox: {
        auto *box = static_cast<QGroupBox *>(w);
        box->setEnabled(c.enabled);
        setName(c.name);
        box->setTitle(c.caption);
        box->setVisible(c.visible);
        break;
    }
    case Kind::Edit: {
        auto *edit = static_cast<QLineEdit *>(w);
        edit->setEnabled(c.enabled);
        edit->setReadOnly(c.readOnly);
        setName(c.name);
        if (c.readOnly) {
            QPalette pal = edit->palette();
            pal.setColor(QPalette::Base, pal.color(QPalette::Button));
            edit->setPalette(pal);
        }
        if (!c.passwordChar.isNull()) {
            edit->setEchoMode(QLineEdit::Password);
            edit->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: %1; }")
                                    .arg(c.passwordChar.unicode()));
        }
        edit->setText(c.value);
        edit->setCursorPosition(0);
        edit->setVisible(c.visible);
        break;
    }
    case Kind::Label: {
        auto *label = static_cast<QLabel *>(w);
        label->setEnabled(c.enabled);
        label->setText(c.value.isEmpty() ? c.caption : c.value);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // A label given no size takes the size of its text. One given less
        // than its text needs in the program's font is shown whole all the
        // same; the window is still laid out from the size it was given.
        const QSize hint = label->sizeHint();
        if (c.width <= 0)
            c.width = hint.width();
        if (c.height <= 0)
            c.height = hint.height();
        label->resize(qMax(c.width, hint.width()), qMax(c.height, hint.height()));
        label->setVisible(c.visible);
        break;
    }
    case Kind::Memo: {
        auto *memo = static_cast<QPlainTextEdit *>(w);
        memo->setEnabled(c.enabled);
        setName(c.name);
        QString text = c.value;
        text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
        memo->setPlainText(text);
        memo->setReadOnly(c.readOnly);
        memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        memo->setVisible(c.visible);
        break;
    }
    case Kind::CheckBox:
    case Kind::RadioButton: {
        auto *button = static_cast<QAbstractButton *>(w);
        button->setEnabled(c.enabled);
        setName(c.name);
        button->setText(c.caption);
        if (c.value == QLatin1String("true"))
            button->setChecked(true);
        button->setVisible(c.visible);
        break;
    }
    case Kind::ComboBox: {
        auto *combo = static_cast<QComboBox *>(w);
        combo->setEnabled(c.enabled);
        setName(c.name);
        combo->setEditable(true);
        TypedText::Guard(combo);
        combo->setInsertPolicy(QComboBox::NoInsert);
        combo->addItems(TSmartWindowComponent::Lines(c.items));
        // The list does not choose the text: it stays the value (a value of
        // exactly "0" shows a single blank).
        combo->setCurrentIndex(-1);
        combo->setEditText(c.value == QLatin1String("0") ? QStringLiteral(" ") : c.value);
        combo->setVisible(c.visible);
        break;
    }
    case Kind::DateTimePicker: {
        auto *picker = static_cast<SmartDatePicker *>(w);
        picker->setEnabled(c.enabled);
        setName(c.name);
        if (!picker->Load(c.value))
            unreadable = QStringLiteral("'%1' is not a valid date").arg(c.value);
        picker->setVisible(c.visible);
        break;
    }
    case Kind::CSpinEdit: {
        auto *spin = static_cast<CSpinEdit *>(w);
        spin->setEnabled(c.enabled);
        setName(c.name);
        spin->setSingleStep(c.increment);
        spin->SetLimits(c.minimum, c.maximum);
        spin->setReadOnly(c.readOnly);
        const QString v = TSmartWindowComponent::TrimControl(c.value);
        try {
            spin->SetValue(v.isEmpty() ? 0 : TSmartWindowComponent::ReadTruncatedNumber(v));
        } catch (const EConvertError &e) {
            unreadable = e.Message();
        }
        spin->setVisible(c.visible);
        break;
    }
    case Kind::RadioGroup: {
        auto *group = static_cast<SmartRadioGroup *>(w);
        group->setEnabled(c.enabled);
        setName(c.name);
        group->setTitle(c.name);
        group->setItems(TSmartWindowComponent::Lines(c.items));
        const QString v = TSmartWindowComponent::TrimControl(c.value);
        try {
            if (!v.isEmpty())
                group->setItemIndex(TSmartWindowComponent::ReadInteger(v));
        } catch (const EConvertError &e) {
            unreadable = e.Message();
        }
        group->setVisible(c.visible);
        break;
    }
    case Kind::Image: {
        auto *image = static_cast<QLabel *>(w);
        setName(c.name);
        image->setVisible(c.visible);
        image->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (!c.picture.isNull())
            image->setPixmap(QPixmap::fromImage(c.picture));
        break;
    }
    case Kind::Button:
        break;
    }

    // What it shows is taken once every control is built (Load): a later
    // one may change it, as a radio button unticks the others of its parent.
    if (!isContainer(kind))
        m_controls[index].fromValues = !m_values.isNull() && TSmartWindowComponent::IsXmlName(c.name)
                                       && !m_values.firstChildElement(c.name).isNull();
    if (!unreadable.isEmpty())
        ShowError(QStringLiteral("XML ERROR"),
                  unreadable + QLatin1Char('\n')
                      + Translate(QStringLiteral("Libdlg*SmartWindow*ValueKept"),
                                  QStringLiteral("Pole zachowa tę wartość bez zmian, dopóki jej nie zmienisz.")));

    // Extents, in the control's own coordinates (relative to its parent).
    m_maxRight = qMax(m_maxRight, c.left + c.width);
    m_maxBottom = qMax(m_maxBottom, c.top + c.height);
    if (!isContainer(kind) || parent == this)
        m_minLeft = qMin(m_minLeft, c.left);
    if (!isContainer(kind)) {
        m_names << c.name;
        return;
    }

    // Children of a container: the first failing one ends the container.
    QDomDocument doc;
    doc.setContent(text);
    try {
        for (QDomElement child = doc.documentElement().firstChildElement(); !child.isNull();
             child = child.nextSiblingElement()) {
            Kind childKind;
            if (kindOf(child.tagName(), childKind))
                BuildControl(child.tagName(), nodeText(child), w);
        }
    } catch (const Exception &e) {
        ShowError(kind == Kind::Panel ? QStringLiteral("ERROR") : QStringLiteral("XML ERROR"), e.Message());
    }
}

void TSmartWindow::SyncItems()
{
    if (m_names.isEmpty() || m_values.isNull())
        return;
    QDomNode n = m_values.firstChild();
    while (!n.isNull()) {
        const QDomNode next = n.nextSibling();
        if (!n.isElement() || !m_names.contains(n.toElement().tagName()))
            m_values.removeChild(n);
        n = next;
    }
}

void TSmartWindow::ApplyWindowProperties(const QDomElement &form)
{
    // A window element counts when its untrimmed text is not empty.
    auto present = [&](const char *tag, QString &text) {
        const QDomElement e = form.firstChildElement(QLatin1String(tag));
        if (e.isNull() || e.text().isEmpty())
            return false;
        text = e.text();
        return true;
    };
    auto integer = [](const QString &text) {
        return TSmartWindowComponent::ReadInteger(TSmartWindowComponent::TrimControl(text));
    };
    auto coordinate = [&](const QString &text) { return TSmartWindowComponent::ClampCoordinate(integer(text)); };
    auto size = [&](const QString &text) { return TSmartWindowComponent::ClampSize(integer(text)); };

    QString t;
    setWindowTitle(form.firstChildElement(QStringLiteral("CAPTION")).text());
    QPoint pos(10, 10);
    if (present("LEFT", t))
        pos.setX(coordinate(t));
    if (present("TOP", t))
        pos.setY(coordinate(t));
    int buttons = 2;
    if (present("BUTTONS", t))
        buttons = integer(t);
    QString autoSize;
    present("AUTOSIZE", autoSize);

    // Buttons and size from the extents.
    const int w = m_minLeft == 100000 ? m_maxRight + 20 : m_maxRight + m_minLeft + 6;
    const int buttonTop = m_maxBottom + 14;
    int h = m_maxBottom + 80;
    if (buttons == 0) {
        h = m_maxBottom + 45;
    } else {
        m_okButton = new QPushButton(QStringLiteral("Ok"), this);
        m_okButton->setObjectName(QStringLiteral("OkButton"));
        m_okButton->setGeometry(buttons == 1 ? w / 2 - 35 : w / 2 - 75, buttonTop, 70, 25);
        connect(m_okButton, &QPushButton::clicked, this, &TSmartWindow::OkButtonClick);
        m_controls.append({m_okButton, Kind::Button, false, QString()});
        if (buttons != 1) {
            m_cancelButton = new QPushButton(Translate(QStringLiteral("Libdlg*Cancel"), QStringLiteral("Anuluj")), this);
            m_cancelButton->setObjectName(QStringLiteral("CancelButton"));
            m_cancelButton->setGeometry(w / 2 + 5, buttonTop, 70, 25);
            connect(m_cancelButton, &QPushButton::clicked, this, [this] { done(2); });
            m_controls.append({m_cancelButton, Kind::Button, false, QString()});
        }
    }
    m_windowSize = QSize(w, h);
    bool fitToControls = autoSize == QLatin1String("true");
    if (autoSize == QLatin1String("user")) {
        QSize user(100, 100);
        if (present("WIDTH", t))
            user.setWidth(size(t));
        if (present("HEIGHT", t))
            user.setHeight(size(t));
        m_windowSize = user;
    }

    QString border;
    m_dialogFrame = !present("BORDERSTYLE", border) || border == QLatin1String("bsDialog");
    if (fitToControls) {
        const QRect r = childrenRect();
        const QSize frame = m_dialogFrame ? QSize(kFrameWidth, kFrameHeight) : QSize(0, 0);
        m_windowSize = QSize(r.right() + 1, r.bottom() + 1) + frame;
    }
    ApplyFrame();

    QString position;
    const bool centre = !present("POSITION", position) || position == QLatin1String("poScreenCenter");
    if (centre) {
        // In the middle of the screen it opens on, its frame as the window
        // system gives it, at every showing; a window larger than the
        // screen's area is cut to it when shown, and is centred as cut.
        ScreenFit::CentreAtEveryShowing(this);
    } else {
        // Placement left to the window system.
        move(pos);
        setAttribute(Qt::WA_Moved, false);
    }
}

void TSmartWindow::ApplyFrame()
{
    QSize client = m_windowSize;
    if (m_dialogFrame) {
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                       | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint);
        client -= QSize(kFrameWidth, kFrameHeight);
    } else {
        setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    }
    client = client.expandedTo(QSize(1, 1));
    m_laidOut = client;
    setFixedSize(client);
}

void TSmartWindow::MakeResizable()
{
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint
                   | Qt::CustomizeWindowHint);
    m_designClient = size();
    setMinimumSize(m_designClient);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    m_designGeometry.clear();
    for (const Control &control : std::as_const(m_controls))
        m_designGeometry.append(control.widget->geometry());
}

void TSmartWindow::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    // Held smaller than the client area its controls were laid out for
    // (cut to its screen's room): from now on they scroll.
    if (!m_scroll && !m_laidOut.isEmpty() && (width() < m_laidOut.width() || height() < m_laidOut.height()))
        ScrollControls();
    if (m_scroll) {
        // The contents follow the area and are laid out as they are resized.
        m_scroll->setGeometry(rect());
        return;
    }
    Relayout(size());
}

bool TSmartWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_contents && event->type() == QEvent::Resize)
        Relayout(m_contents->size());
    return QDialog::eventFilter(watched, event);
}

void TSmartWindow::ScrollControls()
{
    // The controls keep their places, now in the scroll area's contents,
    // which are never smaller than the area they were laid out for nor
    // than the shown controls reach.
    m_contents = new QWidget;
    m_contents->setObjectName(QStringLiteral("SmartWindowContents"));
    QSize extent = m_laidOut;
    for (QWidget *child : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow())
            continue;
        const bool hidden = child->isHidden();
        const QRect geometry = child->geometry();
        child->setParent(m_contents);
        child->setGeometry(geometry);
        if (!hidden) {
            child->show();
            extent = extent.expandedTo(QSize(geometry.right() + 1, geometry.bottom() + 1));
        }
    }
    m_contents->setMinimumSize(extent.boundedTo(QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX)));
    m_scroll = ScreenFit::Scrolled(m_contents, this);
    m_scroll->setObjectName(QStringLiteral("SmartWindowScroll"));
    m_scroll->setGeometry(rect());
    m_scroll->show();
    m_contents->installEventFilter(this);
}

void TSmartWindow::Relayout(QSize client)
{
    if (m_designGeometry.size() != m_controls.size() || m_designClient.isEmpty())
        return;
    QWidget *surface = m_contents ? m_contents : static_cast<QWidget *>(this);
    const int dx = client.width() - m_designClient.width();
    const int dy = client.height() - m_designClient.height();
    QList<QRect> placed = m_designGeometry;
    SpreadRow(surface, dx, placed);

    // Higher: the lowest memo of the window takes the height gained and what
    // lies below it moves down; the buttons keep to the bottom, centred.
    int lowestMemo = -1;
    for (qsizetype i = 0; i < m_controls.size(); ++i)
        if (m_controls[i].kind == Kind::Memo && m_controls[i].widget->parentWidget() == surface
            && (lowestMemo < 0 || m_designGeometry[i].bottom() > m_designGeometry[lowestMemo].bottom()))
            lowestMemo = int(i);
    for (qsizetype i = 0; i < m_controls.size(); ++i) {
        const Control &control = m_controls[i];
        QRect &r = placed[i];
        if (control.kind == Kind::Button) {
            const int offset = m_designGeometry[i].center().x() - m_designClient.width() / 2;
            r.moveTo(client.width() / 2 + offset - r.width() / 2, r.top() + dy);
        } else if (lowestMemo >= 0 && control.widget->parentWidget() == surface) {
            if (i == lowestMemo)
                r.setHeight(r.height() + dy);
            else if (m_designGeometry[i].top() > m_designGeometry[lowestMemo].bottom())
                r.translate(0, dy);
        }
        control.widget->setGeometry(r);
    }
}

void TSmartWindow::SpreadRow(QWidget *parent, int dx, QList<QRect> &placed) const
{
    // Wider by dx: in every row (the controls of this parent that overlap a
    // control's height) the boxes that take text, and the frames around
    // controls, share dx in proportion to their widths; a control moves
    // right by the shares of the boxes left of it. Labels keep their width,
    // so a label stays by its box and the columns stay in order.
    const auto stretches = [](Kind kind) {
        switch (kind) {
        case Kind::Panel:
        case Kind::GroupBox:
        case Kind::Edit:
        case Kind::Memo:
        case Kind::ComboBox:
        case Kind::RadioGroup:
            return true;
        default:
            return false;
        }
    };
    QList<qsizetype> children;
    for (qsizetype i = 0; i < m_controls.size(); ++i)
        if (m_controls[i].kind != Kind::Button && m_controls[i].widget->parentWidget() == parent)
            children << i;
    for (qsizetype i : children) {
        const QRect &own = m_designGeometry[i];
        int rowWidth = 0;
        for (qsizetype j : children) {
            const QRect &other = m_designGeometry[j];
            if (stretches(m_controls[j].kind) && other.top() <= own.bottom() && other.bottom() >= own.top())
                rowWidth += other.width();
        }
        if (rowWidth <= 0 || dx <= 0)
            continue;
        int before = 0;
        for (qsizetype j : children) {
            const QRect &other = m_designGeometry[j];
            if (j != i && stretches(m_controls[j].kind) && other.top() <= own.bottom() && other.bottom() >= own.top()
                && other.right() < own.left())
                before += int(qint64(dx) * other.width() / rowWidth);
        }
        QRect &r = placed[i];
        r.translate(before, 0);
        if (stretches(m_controls[i].kind)) {
            const int extra = int(qint64(dx) * own.width() / rowWidth);
            r.setWidth(own.width() + extra);
            if (m_controls[i].kind == Kind::Panel || m_controls[i].kind == Kind::GroupBox)
                SpreadRow(m_controls[i].widget, extra, placed);
        }
    }
}

void TSmartWindow::OkButtonClick()
{
    // A second "Ok" while the values are on their way waits for them.
    if (m_checking)
        return;
    // A radio button the user chose unticks the others of its parent: they
    // are written too, also one that showed unticked a value it came with.
    QSet<const QWidget *> chosenRadioParents;
    for (const Control &control : std::as_const(m_controls))
        if (control.kind == Kind::RadioButton && ControlValue(control) != control.shown)
            chosenRadioParents.insert(control.widget->parentWidget());
    for (const Control &control : std::as_const(m_controls)) {
        if (!isInput(control.kind))
            continue;
        // An input control without a name has nowhere to be stored; the
        // others are still written, those the user left as shown excepted.
        const bool chosenWith = control.kind == Kind::RadioButton && !control.widget->objectName().isEmpty()
                                && chosenRadioParents.contains(control.widget->parentWidget());
        if (Writes(control) || chosenWith)
            SetItemValue(control.widget->objectName(), ControlValue(control));
    }
    // Not saved (the check has told why): the window stays as it is.
    if (m_okCheck) {
        m_checking = true;
        const bool saved = m_okCheck();
        m_checking = false;
        if (!saved)
            return;
    }
    done(1);
}

QString TSmartWindow::ControlValue(const Control &control)
{
    QWidget *w = control.widget;
    switch (control.kind) {
    case Kind::Edit:
        return static_cast<QLineEdit *>(w)->text();
    case Kind::Memo:
        return TypedText::MemoText(static_cast<QPlainTextEdit *>(w)).replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    case Kind::CheckBox:
    case Kind::RadioButton:
        return static_cast<QAbstractButton *>(w)->isChecked() ? QStringLiteral("true") : QStringLiteral("false");
    case Kind::ComboBox:
        return static_cast<QComboBox *>(w)->currentText();
    case Kind::DateTimePicker:
        return static_cast<SmartDatePicker *>(w)->value();
    case Kind::CSpinEdit:
        return QString::number(static_cast<CSpinEdit *>(w)->Value());
    case Kind::RadioGroup:
        return QString::number(static_cast<SmartRadioGroup *>(w)->itemIndex());
    default:
        return {};
    }
}

bool TSmartWindow::Writes(const Control &control)
{
    if (!isInput(control.kind) || control.widget->objectName().isEmpty())
        return false;
    return !control.fromValues || ControlValue(control) != control.shown;
}

TSmartWindow::DateValue TSmartWindow::ReadDate(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    // The program language's forms first (a text fitting two forms is read
    // as this client writes it), then those of the other clients, each read
    // in its own locale (its AM and PM texts), and the server's own
    // year-first dates.
    const QLocale locales[] = {QLocale(), QLocale(QLocale::Polish, QLocale::Poland),
                               QLocale(QLocale::English, QLocale::UnitedStates)};
    const QString yearFirst[] = {QStringLiteral("yyyy/MM/dd"), QStringLiteral("yyyy-MM-dd")};
    for (const QLocale &locale : locales) {
        const QString dates[] = {TextUtil::ShortDateFormat(locale), locale.dateFormat(QLocale::ShortFormat),
                                 yearFirst[0], yearFirst[1]};
        const QString times[] = {TextUtil::LongTimeFormat(locale), locale.timeFormat(QLocale::ShortFormat)};
        for (const QString &d : dates) {
            const QDate only = locale.toDate(trimmed, d);
            if (only.isValid())
                return {only, QTime()};
            for (const QString &t : times) {
                const QDateTime dt = locale.toDateTime(trimmed, d + QLatin1Char(' ') + t);
                if (dt.isValid())
                    return {dt.date(), dt.time()};
            }
        }
    }
    return {};
}

QString TSmartWindow::DateText(const QDate &date, const QTime &time)
{
    const QLocale locale;
    const QString day = locale.toString(date, TextUtil::ShortDateFormat());
    if (!time.isValid() || time == QTime(0, 0))
        return day;
    return day + QLatin1Char(' ') + locale.toString(time, TextUtil::LongTimeFormat(locale));
}

void TSmartWindow::SetItemValue(const QString &name, const QString &value)
{
    if (m_values.isNull() || !TSmartWindowComponent::IsXmlName(name))
        return;
    QDomElement child = m_values.firstChildElement(name);
    if (child.isNull()) {
        child = m_values.ownerDocument().createElement(name);
        m_values.appendChild(child);
    }
    while (child.hasChildNodes())
        child.removeChild(child.firstChild());
    child.appendChild(m_values.ownerDocument().createTextNode(value));
}

void TSmartWindow::reject()
{
    done(2);
}

void TSmartWindow::ShowError(const QString &caption, const QString &message)
{
    Prompt::message(Prompt::Icon::None, caption, message);
}
