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
#include <QPalette>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QSize>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <utility>

namespace MessageBoxPrompt {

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

// The box's text in a frameless scroll area, for a text larger than the
// box's room. The box wraps its own label's text by turns as it sizes
// itself, and its layout would keep the area's measures of before; so the
// area shows the text in a label of its own, always wrapped at words, and
// its measures never change: as wide as the text's longest line, or as
// 500 px and the longest word where that is less, up to the room, and as
// high as the text at a width, up to the room less the rest of the box;
// what it lacks scrolls.
class TextScroller : public QScrollArea
{
public:
    TextScroller(const QLabel &text, QSize room) : m_room(room)
    {
        m_text = new QLabel(text.text());
        m_text->setTextFormat(text.textFormat());
        m_text->setTextInteractionFlags(text.textInteractionFlags());
        m_text->setOpenExternalLinks(text.openExternalLinks());
        m_text->setContentsMargins(text.contentsMargins());
        m_text->setAlignment(text.alignment());
        m_text->setWordWrap(true);
        setFrameShape(QFrame::NoFrame);
        setWidgetResizable(true);
        setBackgroundRole(QPalette::Window);
        viewport()->setAutoFillBackground(false);
        setWidget(m_text);
        const QFontMetrics fm(m_text->font());
        const QMargins margins = m_text->contentsMargins();
        int longestLine = 0;
        for (const QString &line : m_text->text().split(QLatin1Char('\n'))) {
            longestLine = std::max(longestLine, fm.horizontalAdvance(line));
            for (const QString &word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                m_longestWord = std::max(m_longestWord, fm.horizontalAdvance(word));
        }
        m_longestWord += margins.left() + margins.right() + 2;
        longestLine += margins.left() + margins.right() + 2;
        m_width = std::min({longestLine, std::max(m_longestWord, 500), m_room.width()});
    }

    QSize sizeHint() const override { return QSize(m_width, heightForWidth(m_width)); }
    QSize minimumSizeHint() const override
    {
        return QSize(m_width, std::min(m_room.height(), 3 * fontMetrics().lineSpacing()));
    }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override
    {
        // A word wider than the area (a path) keeps the text at its
        // width, with the bar to scroll it sideways below.
        int height = m_text->heightForWidth(std::max(width, m_longestWord));
        if (m_longestWord > width)
            height += horizontalScrollBar()->sizeHint().height();
        if (height > m_room.height())
            height = m_text->heightForWidth(std::max(m_longestWord, width - verticalScrollBar()->sizeHint().width()));
        return std::min(height, m_room.height());
    }

private:
    QLabel *m_text;
    QSize m_room;
    int m_longestWord = 0;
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

// A box larger than its room (a long text: a server's answer, a file's
// path of one long word; a small screen) would run past the foot of the
// screen, its buttons out of reach, or past its side: where the text needs
// more than the room less the rest of the box, the text scrolls.
void KeepWithinRoom(QMessageBox &box, QSize room)
{
    auto *text = box.findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    const int at = grid && text ? grid->indexOf(text) : -1;
    if (at < 0)
        return;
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
    // What the text needs wrapped at words, as the box wraps a long one.
    const bool wrapped = text->wordWrap();
    text->setWordWrap(true);
    const bool fits = text->minimumSizeHint().width() <= textRoom.width()
                      && text->heightForWidth(textRoom.width()) <= textRoom.height();
    text->setWordWrap(wrapped);
    if (fits)
        return;
    // In the label's place; the label stays the box's, hidden.
    int row = 0, column = 0, rows = 1, columns = 1;
    grid->getItemPosition(at, &row, &column, &rows, &columns);
    const Qt::Alignment alignment = grid->itemAt(at)->alignment();
    delete grid->takeAt(at);
    text->hide();
    grid->addWidget(new TextScroller(*text, textRoom), row, column, rows, columns, alignment);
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

} // namespace

Prompt::Answer show(const Prompt::Request &request)
{
    QWidget *owner = OwnerOf(request);
    if (request.modeless) {
        auto *box = new Box(iconOf(request.icon), request.caption, request.text, buttonsOf(request.buttons), owner);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->setWindowModality(Qt::NonModal);
        PrepareBox(*box, owner);
        box->show();
        return request.defaultAnswer;
    }
    Box box(iconOf(request.icon), request.caption, request.text, buttonsOf(request.buttons), owner);
    PrepareBox(box, owner);
    if (auto *b = qobject_cast<QPushButton *>(box.button(buttonOf(request.defaultAnswer))))
        box.setDefaultButton(b);
    switch (box.exec()) {
    case QMessageBox::Ok: return Prompt::Answer::Ok;
    case QMessageBox::Cancel: return Prompt::Answer::Cancel;
    case QMessageBox::Yes: return Prompt::Answer::Yes;
    case QMessageBox::No: return Prompt::Answer::No;
    default: return request.defaultAnswer;
    }
}

Prompt::Handler install(Prepare prepare)
{
    prepared() = std::move(prepare);
    return Prompt::setHandler(&show);
}

} // namespace MessageBoxPrompt
