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
#include <cmath>
#include <limits>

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
    TakeSize(w, h);
    // The least room follows the buttons shown (a layout keeps the last it
    // was told).
    updateGeometry();
    update();
}

void TMapControlBar::SetAlign(int align)
{
    const bool wasSide = IsSide();
    m_align = align;
    if (IsSide()) {
        // Turned to a side, the buttons stack at their own size, not at the
        // length the last layout along the top or bottom gave them (a bar
        // 1200 px wide gave its twelve buttons 100 px each). The height a
        // top bar was held to is given up; until its layout gives it one,
        // the bar is as high as its buttons in one column (a bar still a
        // button high would wrap them into a column each).
        m_extent = ButtonSize;
        setMinimumHeight(0);
        setMaximumHeight(QWIDGETSIZE_MAX);
        const int k = std::max(1, VisibleButtons.Count());
        int w = SideWidth, h = std::max(height(), k * m_extent + (k - 1) * 2);
        SetSize(w, h);
        TakeSize(w, h);
    } else if (wasSide) {
        // Along the top or the bottom the width is the layout's again.
        setMinimumWidth(0);
        setMaximumWidth(QWIDGETSIZE_MAX);
    }
    updateGeometry();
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
    TakeSize(w, h);
}

void TMapControlBar::TakeSize(int w, int h)
{
    if (m_inLayout)
        return;
    m_inLayout = true;
    if (IsSide()) {
        // The columns' width, which the layout holding the bar keeps to; a
        // new width lays it out again, at the same height.
        if (minimumWidth() != w || maximumWidth() != w)
            setFixedWidth(w);
        if (h != height())
            resize(w, h);
    } else if (w != width() || h != height()) {
        resize(w, h);
    }
    m_inLayout = false;
}

int TMapControlBar::SideColumns(int height) const
{
    const int k = std::max(1, VisibleButtons.Count());
    // The buttons one column holds, each the extent high, 2 pixels apart.
    const int rows = std::max(1, (height + 2) / (m_extent + 2));
    return (k + rows - 1) / rows;
}

void TMapControlBar::SetSize(int &width, int &height)
{
    const int k = std::max(1, VisibleButtons.Count());
    if (IsSide()) {
        // From the top down, 2 pixels apart, in as few columns as the height
        // holds them in; the columns filled evenly, one after the other.
        const int columns = SideColumns(height);
        const int rows = (k + columns - 1) / columns;
        width = columns * SideWidth;
        int shown = 0;
        for (int n = 0; n < ButtonNum; ++n) {
            if (!VisibleButtons.Contains(n))
                continue;
            buttons[size_t(n)]->setGeometry(shown / rows * SideWidth, shown % rows * (m_extent + 2), SideWidth,
                                            m_extent);
            ++shown;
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

QSize TMapControlBar::minimumSizeHint() const
{
    const int k = std::max(1, VisibleButtons.Count());
    // A side bar at its least: its buttons in two columns, each the extent
    // high and 2 pixels apart, as SetSize lays them out.
    if (IsSide()) {
        const int columns = std::min(k, int(LeastSideColumns));
        const int rows = (k + columns - 1) / columns;
        return QSize(columns * SideWidth, rows * m_extent + (rows - 1) * 2);
    }
    return QSize(k * ButtonSize, ButtonSize);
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

// A frameless line edit draws its text 2 pixels in from either side, and
// keeps one more for the cursor.
constexpr int kTextMargins = 2 * 2 + 2;
// The gap between two read-outs.
constexpr int kGap = 5;
// Kept after the scale where it ends its row, as between two read-outs:
// a bar reaching the strip's right edge would seem to run on under the
// window's border.
constexpr int kEndMargin = kGap;
// The height of a row of read-outs at the usual font.
constexpr int kRowHeight = 26;
// The read-outs' design widths; a text that needs more widens its read-out.
constexpr int kPlaceWidth = 140;
constexpr int kDistanceWidth = 80;
constexpr int kCenterWidth = 200;
const QChar kEllipsis(0x2026);

int TextNeed(const QLineEdit *edit, const QString &text)
{
    return QFontMetrics(edit->font()).horizontalAdvance(text) + kTextMargins;
}

// The text with every digit drawn as the font's widest one: the widest a
// number of that shape reads.
QString WidestDigits(const QFontMetrics &metrics, QString text)
{
    QChar widest(u'0');
    for (char16_t digit = u'1'; digit <= u'9'; ++digit)
        if (metrics.horizontalAdvance(QChar(digit)) > metrics.horizontalAdvance(widest))
            widest = QChar(digit);
    for (QChar &c : text)
        if (c.isDigit())
            c = widest;
    return text;
}
} // namespace

TMapInfoPanel::TMapInfoPanel(QWidget *owner) : QFrame(owner)
{
    m_place = ReadOnlyEdit(this);
    QFont bold = m_place->font();
    bold.setBold(true);
    m_place->setFont(bold);
    m_distanceLabel = new QLabel(Translate(QStringLiteral("Libmap*Info*Distance"), QStringLiteral("Odl:")), this);
    m_distance = ReadOnlyEdit(this);
    m_centerLabel = new QLabel(Translate(QStringLiteral("Libmap*Info*Center"), QString::fromUtf8("Środek:")), this);
    m_center = ReadOnlyEdit(this);
    m_scaleLabel = new QLabel(this);
    m_scaleBar = new QFrame(this);
    m_scaleBar->setAutoFillBackground(true);
    QPalette p = m_scaleBar->palette();
    p.setBrush(QPalette::Window, QBrush(Qt::black, Qt::DiagCrossPattern));
    m_scaleBar->setPalette(p);
    m_scaleBar->resize(0, 4);
    MeasureRows();
    ReadOutsChanged();
}

void TMapInfoPanel::MeasureRows()
{
    // The read-outs are laid out in rows whose height follows their fonts,
    // so that their texts stay whole (the widths are the strip's own).
    int text = 0;
    for (const QWidget *w : std::initializer_list<const QWidget *>{m_place, m_distance, m_center, m_scaleLabel})
        text = std::max(text, QFontMetrics(w->font()).height());
    m_fieldHeight = text + 4;
}

int TMapInfoPanel::RowHeight() const
{
    // The scale's text over its 4-pixel bar fills a row.
    return std::max(kRowHeight, m_fieldHeight + 7);
}

void TMapInfoPanel::MeasureWidest()
{
    // Measured again only when the fonts or the coordinate format changed:
    // a read-out changes at every mouse move while the user measures.
    const CoordinateFormat &format = CoordinateFormat::Global();
    if (m_widest.measured && m_widest.style == format.style && m_widest.signedForm == format.signedForm)
        return;
    m_widest.measured = true;
    m_widest.style = format.style;
    m_widest.signedForm = format.signedForm;
    // The distance: the most metres an int holds, in kilometres with three
    // decimals, or the fewest, in metres.
    const QFontMetrics distance(m_distance->font());
    m_widest.distance = 0;
    for (const int metres : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
        m_widest.distance = std::max(m_widest.distance, TextNeed(m_distance, WidestDigits(distance, MetresText(metres))));
    // The centre: two digits of latitude and three of longitude, in either
    // hemisphere (a sign or a letter), in the format of the moment.
    const QFontMetrics centre(m_center->font());
    m_widest.centre = 0;
    for (const int latitude : {-89999999, 89999999})
        for (const int longitude : {-179999999, 179999999})
            m_widest.centre = std::max(
                m_widest.centre,
                TextNeed(m_center, WidestDigits(centre, GeoCoord::FormatLatitude(latitude, format) + QStringLiteral("; ")
                                                            + GeoCoord::FormatLongitude(longitude, format))));
    // The scale: the longest step, the fraction of most digits before the
    // general form turns to an exponent, and an exponent.
    const QFontMetrics scale(m_scaleLabel->font());
    m_widest.scale = 0;
    for (const double metres : {1000000.0, 0.00025, 2.5e-300})
        m_widest.scale = std::max(m_widest.scale, scale.horizontalAdvance(WidestDigits(scale, MetresText(metres))));
}

int TMapInfoPanel::DistanceWidth() const
{
    return std::max(kDistanceWidth, TextNeed(m_distance, m_distance->text()));
}

int TMapInfoPanel::CenterWidth() const
{
    // Up to the widest centre on the globe: a centre beyond it (a damaged
    // map's area) is cut in its field, never given a row of its own.
    return std::max(kCenterWidth, std::min(CenterNeed(), m_widest.centre));
}

int TMapInfoPanel::CenterNeed() const
{
    return TextNeed(m_center, m_center->text());
}

int TMapInfoPanel::ScaleWidth() const
{
    return std::max(m_scaleLabel->sizeHint().width(), m_scaleBar->width());
}

int TMapInfoPanel::DistanceRoom() const
{
    return std::max(DistanceWidth(), m_widest.distance);
}

int TMapInfoPanel::CentreRoom() const
{
    return std::max(kCenterWidth, m_widest.centre);
}

int TMapInfoPanel::CentreLeast() const
{
    return m_widest.centre;
}

int TMapInfoPanel::ScaleRoom() const
{
    return std::max({m_scaleLabel->sizeHint().width(), m_widest.scale, int(LongestScaleBar)});
}

int TMapInfoPanel::DistanceGroup(int distanceWidth) const
{
    return m_distanceLabel->sizeHint().width() + kGap + distanceWidth;
}

int TMapInfoPanel::CentreGroup(int centreWidth) const
{
    return m_centerLabel->sizeHint().width() + kGap + centreWidth;
}

int TMapInfoPanel::AfterPlace(int scaleWidth) const
{
    return kGap + DistanceGroup(DistanceWidth()) + kGap + CentreGroup(CenterWidth()) + kGap + scaleWidth + kEndMargin;
}

int TMapInfoPanel::AfterPlaceRoom() const
{
    return kGap + DistanceGroup(DistanceRoom()) + kGap + CentreGroup(CentreRoom()) + kGap + ScaleRoom() + kEndMargin;
}

int TMapInfoPanel::LeastPlaceWidth() const
{
    return TextNeed(m_place, QString(kEllipsis));
}

int TMapInfoPanel::OneRowLeast() const
{
    return 1 + LeastPlaceWidth() + AfterPlaceRoom();
}

int TMapInfoPanel::CentreAndScaleWidth() const
{
    return std::max(1 + kPlaceWidth + kGap + DistanceGroup(DistanceRoom()),
                    1 + CentreGroup(CentreRoom()) + kGap + ScaleRoom() + kEndMargin);
}

TMapInfoPanel::Rows TMapInfoPanel::RowsFor(int width) const
{
    // Rooms that do not change with the texts decide, never the place name
    // nor what the other read-outs read: a map moved from town to town, or
    // a distance measured across it, keeps its strip's rows, and the map
    // below keeps its height.
    if (width >= OneRowLeast())
        return Rows::One;
    if (width >= std::max(CentreAndScaleWidth(), minimumSizeHint().width()))
        return Rows::CentreAndScale;
    return Rows::CentreBelow;
}

int TMapInfoPanel::RowCount() const
{
    return RowsFor(width()) == Rows::One ? 1 : 2;
}

void TMapInfoPanel::layoutFields()
{
    const Rows rows = RowsFor(width());
    const int height = (rows == Rows::One ? 1 : 2) * RowHeight();
    if (minimumHeight() != height || maximumHeight() != height)
        setFixedHeight(height);
    const int h = m_fieldHeight;
    const int below = RowHeight();
    // The place name gives up room first: the read-outs beside it keep
    // theirs, the scale as wide as its bar of the moment.
    int room = width() - 1 - kGap - DistanceGroup(DistanceWidth());
    if (rows == Rows::One)
        room = width() - 1 - AfterPlace(ScaleWidth());
    else if (rows == Rows::CentreBelow)
        room -= kGap + ScaleWidth() + kEndMargin;
    const int needed = TextNeed(m_place, m_placeText);
    const int placeWidth = std::max(LeastPlaceWidth(), std::min(std::max(kPlaceWidth, needed), room));
    const bool whole = needed <= placeWidth;
    const QFontMetrics place(m_place->font());
    m_place->setText(whole ? m_placeText
                           : place.elidedText(m_placeText, Qt::ElideRight, placeWidth - kTextMargins));
    m_place->setToolTip(whole ? QString() : m_placeText);
    // The name from its start, whatever the edit scrolled to before.
    m_place->setCursorPosition(0);
    m_place->setGeometry(1, 1, placeWidth, h);
    m_distanceLabel->adjustSize();
    m_distanceLabel->move(m_place->geometry().right() + 1 + kGap, 3);
    m_distance->setGeometry(m_distanceLabel->geometry().right() + 1 + kGap, 1, DistanceWidth(), h);
    m_distance->setCursorPosition(0);
    // The centre after the distance, or at the start of the second row; alone
    // there, as wide as the row has room for down to its text's need.
    int centreLeft = m_distance->geometry().right() + 1 + kGap;
    int centreTop = 0;
    int centreWidth = CenterWidth();
    if (rows != Rows::One) {
        centreLeft = 1;
        centreTop = below;
    }
    m_centerLabel->adjustSize();
    m_centerLabel->move(centreLeft, centreTop + 3);
    const int centreRead = m_centerLabel->geometry().right() + 1 + kGap;
    if (rows == Rows::CentreBelow)
        centreWidth = std::max(std::min(CenterNeed(), CentreLeast()), std::min(centreWidth, width() - centreRead));
    m_center->setGeometry(centreRead, centreTop + 1, centreWidth, h);
    m_center->setCursorPosition(0);
    m_center->setToolTip(CenterNeed() > centreWidth ? m_center->text() : QString());
    // The scale's text over its bar: after the centre, or after the distance
    // when the centre has the second row to itself.
    int scaleLeft = m_center->geometry().right() + 1 + kGap;
    int scaleTop = centreTop;
    if (rows == Rows::CentreBelow) {
        scaleLeft = m_distance->geometry().right() + 1 + kGap;
        scaleTop = 0;
    }
    m_scaleLabel->adjustSize();
    m_scaleLabel->move(scaleLeft, scaleTop + 1);
    m_scaleBar->move(scaleLeft, scaleTop + h + 1);
}

void TMapInfoPanel::ReadOutsChanged()
{
    MeasureWidest();
    layoutFields();
    // The windows that hold the strip make room for it again when what it
    // needs has changed (its font, its captions, the coordinate format).
    const QSize least = minimumSizeHint();
    if (least != m_leastSize) {
        m_leastSize = least;
        updateGeometry();
    }
    TellScaleBarRoom();
}

void TMapInfoPanel::TellScaleBarRoom()
{
    // The bar chosen anew sets the scale's read-out, which lays the strip
    // out again: a room changed by that is told by this loop, not by a call
    // inside the call.
    if (m_tellingRoom)
        return;
    m_tellingRoom = true;
    for (int told = 0; told < 3 && ScaleBarRoom() != m_toldRoom; ++told) {
        m_toldRoom = ScaleBarRoom();
        if (OnScaleBarRoomChange)
            OnScaleBarRoomChange();
    }
    m_tellingRoom = false;
}

void TMapInfoPanel::resizeEvent(QResizeEvent *event)
{
    QFrame::resizeEvent(event);
    layoutFields();
    TellScaleBarRoom();
}

void TMapInfoPanel::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    TellScaleBarRoom();
}

void TMapInfoPanel::changeEvent(QEvent *event)
{
    QFrame::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        // Its read-outs have taken the font already: their rows' height as
        // well as their widths are measured again.
        m_widest.measured = false;
        MeasureRows();
        ReadOutsChanged();
    }
}

int TMapInfoPanel::WholeWidth() const
{
    return 1 + std::max(kPlaceWidth, TextNeed(m_place, m_placeText)) + AfterPlaceRoom();
}

QSize TMapInfoPanel::minimumSizeHint() const
{
    // The place, the widest distance and the longest bar above; the widest
    // centre below.
    const int above = 1 + LeastPlaceWidth() + kGap + DistanceGroup(DistanceRoom()) + kGap + ScaleRoom() + kEndMargin;
    const int below = 1 + CentreGroup(CentreLeast());
    return QSize(std::max(above, below), 2 * RowHeight());
}

int TMapInfoPanel::ScaleBarRoom() const
{
    const int room = width() - minimumSizeHint().width() + ScaleRoom();
    return std::clamp(room, 0, int(LongestScaleBar));
}

namespace {
// General text with the program's decimal point, as every figure of the
// program has it whatever the system's or the language's separator, and no
// digit grouping: a grouping separator reads as a decimal one ("1,000 km."
// beside "1.5 km.").
QString GeneralNumber(double value)
{
    QLocale point = QLocale::c();
    point.setNumberOptions(QLocale::OmitGroupSeparator);
    return point.toString(value, 'g', 15);
}
} // namespace

QString TMapInfoPanel::MetresText(int metres)
{
    if (metres < 1000)
        return QString::number(metres) + QStringLiteral(" m.");
    return GeneralNumber(metres / 1000.0) + QStringLiteral(" km.");
}

QString TMapInfoPanel::MetresText(double metres)
{
    if (metres == std::trunc(metres) && std::abs(metres) <= std::numeric_limits<int>::max())
        return MetresText(int(metres));
    if (metres >= 1000)
        return GeneralNumber(metres / 1000.0) + QStringLiteral(" km.");
    return GeneralNumber(metres) + QStringLiteral(" m.");
}

void TMapInfoPanel::SetDistance(int metres)
{
    m_distance->setText(metres == 0 ? QString() : MetresText(metres));
    ReadOutsChanged();
}

void TMapInfoPanel::SetScaleInfo(int metres, int pixels)
{
    SetScaleInfo(double(metres), pixels);
}

void TMapInfoPanel::SetScaleInfo(double metres, int pixels)
{
    m_scaleLabel->setText(MetresText(metres));
    m_scaleBar->resize(std::max(0, pixels), 4);
    ReadOutsChanged();
}

void TMapInfoPanel::SetCenter(MapPoint point)
{
    m_center->setText(GeoCoord::FormatLatitude(point) + QStringLiteral("; ") + GeoCoord::FormatLongitude(point));
    ReadOutsChanged();
}

void TMapInfoPanel::SetPlace(const QString &text)
{
    if (text == m_placeText)
        return;
    m_placeText = text;
    ReadOutsChanged();
}
