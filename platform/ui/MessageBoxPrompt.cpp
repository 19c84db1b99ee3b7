#include "platform/ui/MessageBoxPrompt.h"

#include "platform/ui/TitleBar.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLayout>
#include <QMargins>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSize>
#include <QTextBoundaryFinder>
#include <QTextDocument>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace MessageBoxPrompt {

QString Breakable(const QString &text, const QFontMetrics &fm, int limit)
{
    QString out;
    out.reserve(text.size());
    const auto broken = [&](const QString &run) {
        // Its names, each with the slash that ends it; a line may end after
        // each, and inside one still too wide, between any two characters.
        qsizetype from = 0;
        while (from < run.size()) {
            qsizetype end = from;
            while (end < run.size() && run.at(end) != QLatin1Char('/') && run.at(end) != QLatin1Char('\\'))
                ++end;
            end = std::min(end + 1, run.size());
            const QString part = run.mid(from, end - from);
            if (fm.horizontalAdvance(part) <= limit) {
                out += part;
            } else {
                QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, part);
                qsizetype at = 0;
                for (qsizetype next = graphemes.toNextBoundary(); next > 0; next = graphemes.toNextBoundary()) {
                    if (at > 0)
                        out += Break;
                    out += part.mid(at, next - at);
                    at = next;
                }
            }
            if (end < run.size())
                out += Break;
            from = end;
        }
    };
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace() && text.at(i) != Break)
            continue;
        const QString run = text.mid(from, i - from);
        if (fm.horizontalAdvance(run) <= limit)
            out += run;
        else
            broken(run);
        if (i < text.size())
            out += text.at(i);
        from = i + 1;
    }
    return out;
}

namespace {

QMessageBox::Icon iconOf(Prompt::Icon icon)
{
    switch (icon) {
    case Prompt::Icon::None: return QMessageBox::NoIcon;
    case Prompt::Icon::Information: return QMessageBox::Information;
    case Prompt::Icon::Warning: return QMessageBox::Warning;
    case Prompt::Icon::Error: return QMessageBox::Critical;
    case Prompt::Icon::Question: return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

QMessageBox::StandardButtons buttonsOf(Prompt::Buttons buttons)
{
    switch (buttons) {
    case Prompt::Buttons::Ok: return QMessageBox::Ok;
    case Prompt::Buttons::YesNo: return QMessageBox::Yes | QMessageBox::No;
    case Prompt::Buttons::YesNoCancel: return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case Prompt::Buttons::OkCancel: return QMessageBox::Ok | QMessageBox::Cancel;
    }
    return QMessageBox::Ok;
}

QMessageBox::StandardButton buttonOf(Prompt::Answer answer)
{
    switch (answer) {
    case Prompt::Answer::Ok: return QMessageBox::Ok;
    case Prompt::Answer::Cancel: return QMessageBox::Cancel;
    case Prompt::Answer::Yes: return QMessageBox::Yes;
    case Prompt::Answer::No: return QMessageBox::No;
    }
    return QMessageBox::NoButton;
}

Prepare &prepared()
{
    static Prepare prepare;
    return prepare;
}

// The window the box stands over: the request's owner's, else the active
// one.
QWidget *OwnerOf(const Prompt::Request &request)
{
    if (auto *owner = qobject_cast<QWidget *>(request.owner))
        return owner->window();
    return QApplication::activeWindow();
}

// The room a box over owner has for its own area: the work area of the
// screen of the window it stands over (or of its own) less the frame, the
// owner's where it has one, else a title bar and thin borders, and a few
// pixels more on each side: a box that fills the area with the frame
// assumed would be moved to its side, not centred, where the window
// manager's frame is thinner.
QSize RoomOf(const QMessageBox &box, const QWidget *owner)
{
    const QScreen *screen = nullptr;
    if (owner)
        screen = QGuiApplication::screenAt(owner->geometry().center());
    if (!screen)
        screen = owner ? owner->screen() : box.screen();
    if (!screen)
        return QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    QMargins frame;
    if (const QWindow *handle = owner ? owner->windowHandle() : nullptr; handle && owner->isVisible())
        frame = handle->frameMargins();
    const int bar = TitleBar::BarHeight(box);
    frame.setTop(std::max(frame.top(), bar));
    frame.setLeft(std::max(frame.left(), 4));
    frame.setRight(std::max(frame.right(), 4));
    frame.setBottom(std::max(frame.bottom(), 8));
    return screen->availableGeometry().size().shrunkBy(frame + QMargins(4, 4, 4, 4)).expandedTo(QSize(1, 1));
}

// A text of a box, as it is shown: with the places where a line may end
// though no blank is there (Breakable), and the width it takes.
struct TextShape
{
    QString shown;
    int width = 0;
};

// Whether the label shows its text as plain text (a break put into rich
// text could fall inside its markup).
bool IsPlain(const QLabel &label)
{
    return label.textFormat() == Qt::PlainText
           || (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text()));
}

// The widest run of the text that no line may end inside: between blanks
// and breaks.
int LongestRun(const QString &text, const QFontMetrics &fm)
{
    int longest = 0;
    qsizetype from = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && !text.at(i).isSpace() && text.at(i) != Break)
            continue;
        longest = std::max(longest, fm.horizontalAdvance(text.mid(from, i - from)));
        from = i + 1;
    }
    return longest;
}

// The text at the width the box gives its texts: as wide as its longest
// line, or as 500 px and its longest run where that is less (the width at
// which a message box wraps a long text), up to the room; its long names
// broken within that.
TextShape ShapeOf(const QLabel &label, int roomWidth)
{
    const QFontMetrics fm(label.font());
    const QMargins margins = label.contentsMargins();
    const int around = margins.left() + margins.right() + 2;
    const int room = std::max(1, roomWidth - around);
    const int limit = std::min(500, room);
    TextShape shape;
    shape.shown = IsPlain(label) ? Breakable(label.text(), fm, limit) : label.text();
    int longestLine = 0;
    for (const QString &line : label.text().split(QLatin1Char('\n')))
        longestLine = std::max(longestLine, fm.horizontalAdvance(line));
    shape.width = std::min({longestLine, std::max(LongestRun(shape.shown, fm), limit), room}) + around;
    return shape;
}

// A text of the box in a label of its own, in the place of the box's label,
// which the box keeps hidden: the box wraps its own labels by turns as it
// sizes itself, and its layout would keep their measures of before; this
// one is always wrapped, at its blanks and breaks, and keeps the width of
// its shape.
class ShapedText : public QLabel
{
public:
    // Held: at least as wide as the shape; else free to be narrower (in a
    // scroll area, beside its bar).
    ShapedText(const QLabel &from, const TextShape &shape, bool held = true)
        : m_width(shape.width), m_held(held)
    {
        setText(shape.shown);
        setObjectName(from.objectName() + QStringLiteral("_shown"));
        setTextFormat(from.textFormat());
        setTextInteractionFlags(from.textInteractionFlags());
        setOpenExternalLinks(from.openExternalLinks());
        setContentsMargins(from.contentsMargins());
        setAlignment(from.alignment());
        setWordWrap(true);
    }

    QSize sizeHint() const override { return QSize(m_width, heightForWidth(m_width)); }
    QSize minimumSizeHint() const override { return m_held ? sizeHint() : QLabel::minimumSizeHint(); }

private:
    int m_width;
    bool m_held;
};

// A text of the box larger than the room it has: the text (ShapedText) in a
// frameless scroll area as wide as the text's shape and its bar, up to the
// room, and as high as the text at a width, up to that room, at least
// three lines; what it lacks scrolls, down only: nothing of it is wider
// than the area.
class TextScroller : public QScrollArea
{
public:
    TextScroller(const QLabel &from, const TextShape &shape, QSize room)
        : m_text(new ShapedText(from, shape, false)),
          m_roomHeight(std::max(room.height(), 3 * from.fontMetrics().lineSpacing()))
    {
        setObjectName(from.objectName() + QStringLiteral("_scroller"));
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setHorizontalScrollBarPolicy(IsPlain(from) ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
        setBackgroundRole(QPalette::Window);
        viewport()->setAutoFillBackground(false);
        setWidget(m_text);
        m_width = shape.width;
        if (m_text->heightForWidth(m_width) > m_roomHeight)
            m_width = std::min(m_width + verticalScrollBar()->sizeHint().width(), std::max(room.width(), shape.width));
    }

    QSize sizeHint() const override { return QSize(m_width, heightForWidth(m_width)); }
    QSize minimumSizeHint() const override
    {
        return QSize(m_width, std::min(m_roomHeight, 3 * fontMetrics().lineSpacing()));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        int height = m_text->heightForWidth(width);
        if (height > m_roomHeight)
            height = m_text->heightForWidth(width - verticalScrollBar()->sizeHint().width());
        return std::min(height, m_roomHeight);
    }

private:
    ShapedText *m_text;
    int m_roomHeight;
    int m_width = 0;
};

// A message box sizes itself as it shows, and again whenever its layout
// changes: as wide as its texts and buttons need, its title counted alone
// (without the program's name the frame adds, the frame's icon and
// buttons). A short text under "Błąd" gives a box whose title bar shows
// "B…". The row of buttons, which spans the box, is kept as wide as the
// title bar needs, so that the box's own sizing leaves its title whole,
// as far as the box's room goes.
void KeepTitleWhole(QMessageBox &box, QSize room)
{
    auto *buttons = box.findChild<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
    const QLayout *layout = box.layout();
    if (!buttons || !layout)
        return;
    const QMargins around = layout->contentsMargins() + box.contentsMargins();
    buttons->setMinimumWidth(
        std::max(0, std::min(TitleBar::Needed(box), room.width()) - around.left() - around.right()));
}

// Puts shown in the place of label in the box's grid; the label stays the
// box's (its text is the box's text), hidden.
void ShowInstead(QGridLayout &grid, QLabel &label, QWidget *shown)
{
    const int at = grid.indexOf(&label);
    if (at < 0)
        return;
    int row = 0, column = 0, rows = 1, columns = 1;
    grid.getItemPosition(at, &row, &column, &rows, &columns);
    const Qt::Alignment alignment = grid.itemAt(at)->alignment();
    delete grid.takeAt(at);
    label.hide();
    grid.addWidget(shown, row, column, rows, columns, alignment);
}

// A box larger than its room (a long text: a server's answer, a file's
// path of one long word; a small screen) would run past the foot of the
// screen, its buttons out of reach, or past its side. Its texts are shown
// wrapped within the room, a long name (a path) broken after its slashes,
// and anywhere where a part of it is still too wide; where the text needs
// more height than the room less the rest of the box, the text scrolls.
// A box with a detail keeps its text (the question) whole in view above
// it, and the detail takes the room that is left, scrolling where that is
// too little.
void KeepWithinRoom(QMessageBox &box, QSize room)
{
    auto *text = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *detail = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel"));
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid || !text || grid->indexOf(text) < 0)
        return;
    if (detail && (detail->text().isEmpty() || grid->indexOf(detail) < 0))
        detail = nullptr;
    // The rest: the margins, the row of buttons and the space above it,
    // the icon's width beside the text.
    const QMargins around = grid->contentsMargins() + box.contentsMargins();
    const auto *buttons = box.findChild<QDialogButtonBox *>(QString(), Qt::FindDirectChildrenOnly);
    const auto *icon = box.findChild<QLabel *>(QStringLiteral("qt_msgboxex_icon_label"));
    const int spacing = std::max(0, grid->verticalSpacing()) + std::max(0, grid->horizontalSpacing());
    const int line = text->fontMetrics().lineSpacing();
    const QSize textRoom(
        room.width() - around.left() - around.right() - (icon && !icon->isHidden() ? icon->sizeHint().width() : 0)
            - 2 * spacing,
        room.height() - around.top() - around.bottom() - (buttons ? buttons->sizeHint().height() : 0) - 2 * spacing
            - line);
    if (textRoom.width() <= 0 || textRoom.height() <= 0)
        return;
    const TextShape textShape = ShapeOf(*text, textRoom.width());
    if (!detail) {
        // What the text needs wrapped at words, as the box wraps a long one.
        const bool wrapped = text->wordWrap();
        text->setWordWrap(true);
        const bool fits = text->minimumSizeHint().width() <= textRoom.width()
                          && text->heightForWidth(textRoom.width()) <= textRoom.height();
        text->setWordWrap(wrapped);
        if (fits && textShape.shown == text->text())
            return;
        auto *shown = new ShapedText(*text, textShape);
        if (shown->heightForWidth(textShape.width) <= textRoom.height()) {
            ShowInstead(*grid, *text, shown);
        } else {
            delete shown;
            ShowInstead(*grid, *text, new TextScroller(*text, textShape, textRoom));
        }
        return;
    }
    // The text, and the detail below it in the room that is left (at least
    // three lines of it in view: a text of many lines scrolls too).
    const TextShape detailShape = ShapeOf(*detail, textRoom.width());
    const int width = std::max(textShape.width, detailShape.width);
    const int least = 3 * line;
    auto *shownText = new ShapedText(*text, textShape);
    const int textHeight = shownText->heightForWidth(width);
    int detailRoom = textRoom.height() - textHeight - std::max(0, grid->verticalSpacing());
    if (detailRoom < least) {
        delete shownText;
        const int textPart = textRoom.height() - least - std::max(0, grid->verticalSpacing());
        ShowInstead(*grid, *text, new TextScroller(*text, textShape, QSize(textRoom.width(), textPart)));
        detailRoom = least;
    } else {
        ShowInstead(*grid, *text, shownText);
    }
    auto *shownDetail = new ShapedText(*detail, detailShape);
    if (shownDetail->heightForWidth(width) <= detailRoom) {
        ShowInstead(*grid, *detail, shownDetail);
    } else {
        delete shownDetail;
        ShowInstead(*grid, *detail, new TextScroller(*detail, detailShape, QSize(textRoom.width(), detailRoom)));
    }
}

// The box, held within the width of its room. Qt sizes a box as it shows
// and whenever its layout changes (QMessageBox's own sizing): as wide as
// its texts need, and as its title (its width in the title font, and
// some), up to some 1000 px on a large screen and up to the whole screen
// on a small one. A long title then asks the window system for a window
// as wide as the screen, frame not counted, before the box is cut back to
// its room: the window manager is given a window wider than its screen,
// and where it has it then (moved to a side, up past the top) is not where
// the box was placed, nor always within the screen. So the title is left
// out of Qt's count as the box shows (KeepTitleWhole holds the box as wide
// as its title bar needs, within the room), and from then on the box keeps
// the width Qt gave it then, or what its layout needs where that grows,
// up to the room's width, its height following its texts' at that width:
// at a later layout (sized here, not by Qt's sizing again) and at any size
// it is given, by the window system too (a size it had before it showed,
// told late).
class Box : public QMessageBox
{
public:
    Box(QMessageBox::Icon icon, const QString &caption, const QString &text, QMessageBox::StandardButtons buttons,
        QWidget *owner)
        : QMessageBox(icon, caption, text, buttons, owner)
    {
    }

    // The width the box keeps within; none until it is set.
    void SetWidth(int width) { m_width = width; }

protected:
    void showEvent(QShowEvent *event) override
    {
        if (m_width <= 0 || event->spontaneous()) {
            QMessageBox::showEvent(event);
            return;
        }
        const QString title = windowTitle();
        setWindowTitle(QString());
        m_shown = -1;
        QMessageBox::showEvent(event);
        setWindowTitle(title);
        m_shown = width();
        Hold();
    }

    bool event(QEvent *event) override
    {
        // The layout has taken its new needs (QLayout::widgetEvent); the
        // box is sized here rather than by QMessageBox's own sizing.
        if (event->type() == QEvent::LayoutRequest && m_width > 0 && m_shown != 0 && isVisible()) {
            Hold();
            return QDialog::event(event);
        }
        return QMessageBox::event(event);
    }

    void resizeEvent(QResizeEvent *event) override
    {
        QMessageBox::resizeEvent(event);
        Hold();
    }

private:
    void Hold()
    {
        QLayout *grid = layout();
        if (m_width <= 0 || m_shown == 0 || m_holding || !grid)
            return;
        grid->activate();
        const int kept = m_shown > 0 ? m_shown : this->width();
        const int width = std::min(std::max(kept, grid->totalMinimumSize().width()), m_width);
        const int height =
            grid->hasHeightForWidth() ? grid->totalHeightForWidth(width) : grid->totalMinimumSize().height();
        if (QSize(width, height) == size() && minimumSize() == maximumSize())
            return;
        m_holding = true;
        setFixedSize(width, height);
        m_holding = false;
    }

    int m_width = 0;
    // The width Qt gave the box as it showed; none before, -1 while Qt
    // sizes it as it shows (each size it gives held within the room).
    int m_shown = 0;
    bool m_holding = false;
};

// Prepares a box made for a request: where it opens, its title whole and
// the box within the room of its screen.
void PrepareBox(Box &box, const QWidget *owner)
{
    if (prepared())
        prepared()(&box);
    const QSize room = RoomOf(box, owner);
    KeepTitleWhole(box, room);
    KeepWithinRoom(box, room);
    box.SetWidth(room.width());
}

Prompt::Answer AnswerOf(int result, Prompt::Answer otherwise)
{
    switch (result) {
    case QMessageBox::Ok: return Prompt::Answer::Ok;
    case QMessageBox::Cancel: return Prompt::Answer::Cancel;
    case QMessageBox::Yes: return Prompt::Answer::Yes;
    case QMessageBox::No: return Prompt::Answer::No;
    default: return otherwise;
    }
}

// Whether a modal window other than the owner's own (the owner, or a
// window it was opened from) waits for the user: the owner takes no
// input until it has gone.
bool Blocked(const QWidget &owner)
{
    const QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return false;
    for (const QWidget *w = &owner; w; w = w->parentWidget())
        if (w == modal)
            return false;
    return true;
}

// A box that does not wait, shown once the window it stands over is up:
// on the screen, framed by the window manager, and taking input (no modal
// window before it); at once over a window that is not shown. Shown
// sooner (in the middle of that window's showing, whose first steps may
// run the program's events: a sign-in, a wait), the window manager takes
// it for a window of its own and stacks the owner, coming later, over it,
// with the keyboard; under a modal window it could not be answered. Once
// up it is raised above the owner and made the active window, so that it
// is seen and Return answers it.
class ShowWhenOwnerIsUp : public QObject
{
public:
    ShowWhenOwnerIsUp(QMessageBox &box, QWidget &owner) : QObject(&box), m_box(&box), m_owner(&owner)
    {
        owner.installEventFilter(this);
        Watch(owner.windowHandle());
        Try();
    }

    static void ShowRaised(QMessageBox &box)
    {
        box.show();
        box.raise();
        box.activateWindow();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::WinIdChange:
            if (watched == m_owner)
                Watch(m_owner->windowHandle());
            Later();
            break;
        case QEvent::Hide:
        case QEvent::Expose:
        case QEvent::WindowUnblocked:
        case QEvent::WindowActivate:
            Later();
            break;
        default:
            break;
        }
        return false;
    }

private:
    void Watch(QWindow *window)
    {
        if (window && window != m_window) {
            if (m_window)
                m_window->removeEventFilter(this);
            m_window = window;
            window->installEventFilter(this);
        }
    }

    // After the event: the window's own handling of it first.
    void Later() { QMetaObject::invokeMethod(this, &ShowWhenOwnerIsUp::Try, Qt::QueuedConnection); }

    void Try()
    {
        if (m_done || !m_owner || !m_box)
            return;
        // An owner that is not shown (hidden meanwhile) is not waited for.
        const QWindow *window = m_owner->windowHandle();
        if (m_owner->isVisible() && (!window || !window->isExposed() || Blocked(*m_owner)))
            return;
        m_done = true;
        m_owner->removeEventFilter(this);
        if (m_window)
            m_window->removeEventFilter(this);
        ShowRaised(*m_box);
        deleteLater();
    }

    QPointer<QMessageBox> m_box;
    QPointer<QWidget> m_owner;
    QPointer<QWindow> m_window;
    bool m_done = false;
};

// What a box takes of its request beside its icon, caption, text and
// buttons: the detail below the text, and the button Return presses.
void SetUp(QMessageBox &box, const Prompt::Request &request)
{
    if (!request.detail.isEmpty())
        box.setInformativeText(request.detail);
    if (auto *b = qobject_cast<QPushButton *>(box.button(buttonOf(request.defaultAnswer))))
        box.setDefaultButton(b);
}

} // namespace

Prompt::Answer show(const Prompt::Request &request)
{
    QWidget *owner = OwnerOf(request);
    if (request.modeless) {
        auto *box = new Box(iconOf(request.icon), request.caption, request.text, buttonsOf(request.buttons), owner);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        SetUp(*box, request);
        PrepareBox(*box, owner);
        if (request.closed)
            QObject::connect(box, &QDialog::finished, box,
                             [closed = request.closed, otherwise = request.defaultAnswer](int result) {
                                 closed(AnswerOf(result, otherwise));
                             });
        if (request.opened)
            request.opened(box);
        if (owner)
            new ShowWhenOwnerIsUp(*box, *owner);
        else
            ShowWhenOwnerIsUp::ShowRaised(*box);
        return request.defaultAnswer;
    }
    Box box(iconOf(request.icon), request.caption, request.text, buttonsOf(request.buttons), owner);
    SetUp(box, request);
    PrepareBox(box, owner);
    return AnswerOf(box.exec(), request.defaultAnswer);
}

Prompt::Handler install(Prepare prepare)
{
    prepared() = std::move(prepare);
    return Prompt::setHandler(&show);
}

} // namespace MessageBoxPrompt
