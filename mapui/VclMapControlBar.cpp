#include "mapui/VclMapControlBar.h"

#include "common/Translator.h"
#include "libwin/MapGDIDrawing.h"
#include "records/GeoCoord.h"

#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPixmap>
#include <QResizeEvent>
#include <QToolButton>

#include <algorithm>

namespace {

struct ButtonText
{
    const char *key;
    const char *hint;
};

const ButtonText kButtonTexts[TMapControlBar::ButtonNum] = {
    {"ZoomIn", "Powiększ"},
    {"ZoomOut", "Pomniejsz"},
    {"MaxZoomIn", "Powiększ maksymalnie"},
    {"MaxZoomOut", "Pomniejsz maksymalnie"},
    {"ShowText", "Pokaż/ukryj teksty"},
    {"Find", "Szukaj"},
    {"DetailMap", "Plan szczegółowy"},
    {"MainMap", "Plan główny"},
    {"FollowObject", "Śledzenie obiektu"},
    {"ShowScale", "Pokaż/ukryj skalę"},
    {"ShowTrace", "Ślad"},
    {"UserObject", "Obiekty użytkownika"},
    {"Photo", "Zdjęcie"},
    {"Map", "Mapa"},
    {"Calibration", "Kalibracja"},
    {"MapSelection", "Wybór mapy"},
    {"Navigation", "Wybór trasy"},
};

// The glyph bitmaps hold the normal image and the disabled one side by side
// when they are wider than 1.5 times their height.
QIcon GlyphIcon(int n)
{
    const QImage image = MapLoadPictureResource(QStringLiteral("mtb_%1").arg(n));
    if (image.isNull())
        return QIcon();
    QIcon icon;
    if (image.width() * 2 > image.height() * 3) {
        const int w = image.width() / 2;
        icon.addPixmap(QPixmap::fromImage(image.copy(0, 0, w, image.height())), QIcon::Normal);
        icon.addPixmap(QPixmap::fromImage(image.copy(w, 0, w, image.height())), QIcon::Disabled);
    } else {
        icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

} // namespace

QIcon MapControlBarGlyph(int n)
{
    return GlyphIcon(n);
}

TMapControlBar::TMapControlBar(QWidget *owner) : QFrame(owner)
{
    for (int n = 0; n < ButtonNum; ++n)
        hints[size_t(n)] = Translate(QStringLiteral("Libmap*VclMapControlBar*MenuHint*") +
                                         QString::fromLatin1(kButtonTexts[n].key),
                                     QString::fromUtf8(kButtonTexts[n].hint));
    setFrameShape(QFrame::StyledPanel);
    ReturnButtons = TMapControlBarBtns::All();
    for (int n : {mcbShowText, mcbFollowObject, mcbShowScale, mcbShowTrace})
        ReturnButtons >> n;
    for (int n = 0; n <= mcbUserObject; ++n)
        VisibleButtons << n;
    setAutoFillBackground(true);
    resize(ButtonSize * ButtonNum, ButtonSize);
    InitButtons();
}

TMapControlBar::~TMapControlBar() = default;

void TMapControlBar::InitButtons()
{
    int x = 0;
    for (int n = 0; n < ButtonNum; ++n) {
        auto *b = new QToolButton(this);
        b->setVisible(VisibleButtons.Contains(n));
        b->setEnabled(true);
        b->setGeometry(x, 0, ButtonSize, ButtonSize);
        x += ButtonSize;
        b->setToolTip(hints[size_t(n)]);
        b->setIcon(GlyphIcon(n));
        b->setIconSize(QSize(21, 21));
        b->setAutoRaise(true);
        // Each button alone in its group: a click toggles its pressed state.
        b->setCheckable(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, b] { OnClickHandler(b); });
        buttons[size_t(n)] = b;
    }
}

void TMapControlBar::OnClickHandler(QToolButton *sender)
{
    int n = 0;
    while (n < ButtonNum && buttons[size_t(n)] != sender)
        ++n;
    if (n == ButtonNum)
        return;
    // Undo the toggle of the click itself, so these buttons spring back.
    if (ReturnButtons.Contains(n))
        sender->setChecked(!sender->isChecked());
    if (OnMapNavClick)
        OnMapNavClick(this, TMapControlBarBtn(n));
}

void TMapControlBar::SetVisibleButtons(const TMapControlBarBtns &set)
{
    VisibleButtons = set;
    for (int n = 0; n < ButtonNum; ++n)
        buttons[size_t(n)]->setVisible(VisibleButtons.Contains(n));
    int w = width(), h = height();
    SetSize(w, h);
    if (w != width() || h != height())
        resize(w, h);
    update();
}

void TMapControlBar::SetEnabled(bool on)
{
    for (QToolButton *b : buttons)
        b->setEnabled(on);
    setEnabled(on);
}

QToolButton *TMapControlBar::operator[](TMapControlBarBtn button) const
{
    return VisibleButtons.Contains(button) ? buttons[size_t(button)] : nullptr;
}

void TMapControlBar::Down(TMapControlBarBtn button, bool down)
{
    if (QToolButton *b = (*this)[button])
        b->setChecked(down);
}

bool TMapControlBar::Down(TMapControlBarBtn button) const
{
    const QToolButton *b = (*this)[button];
    return b && b->isChecked();
}

void TMapControlBar::Enable(TMapControlBarBtn button, bool on)
{
    if (QToolButton *b = (*this)[button])
        b->setEnabled(on);
}

bool TMapControlBar::Enable(TMapControlBarBtn button) const
{
    const QToolButton *b = (*this)[button];
    return b && b->isEnabled();
}

void TMapControlBar::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    if (m_inLayout)
        return;
    int w = event->size().width(), h = event->size().height();
    SetSize(w, h);
    if (w != width() || h != height()) {
        m_inLayout = true;
        resize(w, h);
        m_inLayout = false;
    }
}

void TMapControlBar::SetSize(int &width, int &height)
{
    const int k = std::max(1, VisibleButtons.Count());
    if (m_align == alLeft || m_align == alRight) {
        int top = 0;
        for (int n = 0; n < ButtonNum; ++n) {
            if (!VisibleButtons.Contains(n))
                continue;
            buttons[size_t(n)]->setGeometry(0, top, width, m_extent);
            top += m_extent + 2;
        }
        return;
    }
    width = std::max(width, k * ButtonSize);
    height = std::max(height, ButtonSize);
    m_extent = width / k;
    const int m = k * m_extent;
    if (m_align == alNone)
        width = m;
    TMapBarCellWidths widths(k, m_extent, width - m);
    int x = 0;
    for (int n = 0; n < ButtonNum; ++n) {
        QToolButton *b = buttons[size_t(n)];
        if (!VisibleButtons.Contains(n)) {
            b->setGeometry(width + 1, 0, m_extent, height);
            continue;
        }
        const int w = widths.Next();
        b->setGeometry(x, 0, w, height);
        x += w;
    }
}

// ---------------------------------------------------------------- TMapInfoPanel

namespace {
QLineEdit *ReadOnlyEdit(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setReadOnly(true);
    e->setFocusPolicy(Qt::NoFocus);
    e->setFrame(false);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, parent->palette().color(QPalette::Window));
    e->setPalette(p);
    return e;
}
} // namespace

TMapInfoPanel::TMapInfoPanel(QWidget *owner) : QFrame(owner)
{
    // The read-outs are laid out left to right; heights follow the font so
    // the texts stay legible (the widths are the strip's own).
    m_fieldHeight = fontMetrics().height() + 4;
    m_place = ReadOnlyEdit(this);
    QFont bold = m_place->font();
    bold.setBold(true);
    m_place->setFont(bold);
    m_distanceLabel = new QLabel(Translate(QStringLiteral("Libmap*Info*Distance"), QStringLiteral("Odl:")), this);
    m_distanceLabel->adjustSize();
    m_distance = ReadOnlyEdit(this);
    m_centerLabel = new QLabel(Translate(QStringLiteral("Libmap*Info*Center"), QString::fromUtf8("Środek:")), this);
    m_centerLabel->adjustSize();
    m_center = ReadOnlyEdit(this);
    m_scaleLabel = new QLabel(this);
    m_scaleBar = new QFrame(this);
    m_scaleBar->setAutoFillBackground(true);
    QPalette p = m_scaleBar->palette();
    p.setBrush(QPalette::Window, QBrush(Qt::black, Qt::DiagCrossPattern));
    m_scaleBar->setPalette(p);
    m_scaleBar->resize(0, 4);
    layoutFields();
    setMinimumHeight(m_fieldHeight + 7);
}

void TMapInfoPanel::layoutFields()
{
    const int h = m_fieldHeight;
    // A frameless line edit draws its text 2 pixels in from either side.
    constexpr int textMargins = 2 * 2 + 2;
    const QFontMetrics place(m_place->font());
    const int needed = place.horizontalAdvance(m_placeText) + textMargins;
    const int scaleWidth = std::max(m_scaleLabel->sizeHint().width(), m_scaleBar->width());
    const int others = 5 + m_distanceLabel->width() + 5 + 80 + 5 + m_centerLabel->width() + 5 + 200 + 5 + scaleWidth;
    const int room = width() - 1 - others;
    const int placeWidth = std::max(140, std::min(needed, room));
    const bool whole = needed <= placeWidth;
    m_place->setText(whole ? m_placeText
                           : place.elidedText(m_placeText, Qt::ElideRight, placeWidth - textMargins));
    m_place->setToolTip(whole ? QString() : m_placeText);
    // The name from its start, whatever the edit scrolled to before.
    m_place->setCursorPosition(0);
    m_place->setGeometry(1, 1, placeWidth, h);
    m_distanceLabel->move(m_place->geometry().right() + 1 + 5, 3);
    m_distance->setGeometry(m_distanceLabel->geometry().right() + 1 + 5, 1, 80, h);
    m_centerLabel->move(m_distance->geometry().right() + 1 + 5, 3);
    m_center->setGeometry(m_centerLabel->geometry().right() + 1 + 5, 1, 200, h);
    m_scaleLabel->move(m_center->geometry().right() + 1 + 5, 1);
    m_scaleBar->move(m_center->geometry().right() + 1 + 5, h + 1);
}

void TMapInfoPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutFields();
}

int TMapInfoPanel::WholeWidth() const
{
    int right = m_scaleBar->x() + LongestScaleBar;
    const QWidget *const readOuts[] = {m_place, m_distanceLabel, m_distance, m_centerLabel, m_center, m_scaleLabel};
    for (const QWidget *w : readOuts)
        right = std::max(right, w->x() + w->width());
    return right + 1;
}

QString TMapInfoPanel::MetresText(int metres)
{
    if (metres < 1000)
        return QString::number(metres) + QStringLiteral(" m.");
    return QLocale::system().toString(metres / 1000.0, 'g', 15) + QStringLiteral(" km.");
}

void TMapInfoPanel::SetDistance(int metres)
{
    m_distance->setText(metres == 0 ? QString() : MetresText(metres));
}

void TMapInfoPanel::SetScaleInfo(int metres, int pixels)
{
    m_scaleLabel->setText(MetresText(metres));
    m_scaleLabel->adjustSize();
    m_scaleBar->resize(std::max(0, pixels), 4);
}

void TMapInfoPanel::SetCenter(MapPoint point)
{
    m_center->setText(GeoCoord::FormatLatitude(point) + QStringLiteral("; ") + GeoCoord::FormatLongitude(point));
}

void TMapInfoPanel::SetPlace(const QString &text)
{
    if (text == m_placeText)
        return;
    m_placeText = text;
    layoutFields();
}
