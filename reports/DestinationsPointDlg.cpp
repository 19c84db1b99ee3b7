#include "reports/DestinationsPointDlg.h"

#include "common/ClientStartup.h"
#include "common/Exception.h"
#include "common/Translator.h"
#include "common/WinRegistry.h"
#include "common/ui/ColumnFit.h"
#include "common/ui/DialogFocus.h"
#include "common/ui/ScreenFit.h"
#include "common/ui/TypedText.h"
#include "mapui/NavigationServerSettings.h"
#include "libwin/MapPath.h"
#include "libwin/MapPushpinDatabase.h"
#include "mapui/SharedPushpinFile.h"
#include "mapui/VclMapControlBar.h"
#include "mapui/VclMapFramePanel.h"
#include "offline/FilterDlg.h"
#include "platform/CodePage.h"
#include "platform/Prompt.h"
#include "records/CSObjectData.h"
#include "records/DeviceInputs.h"
#include "records/GeoCoord.h"
#include "reports/ReportTexts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QFile>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QShowEvent>
#include <QStyle>
#include <QStringList>
#include <QTabWidget>
#include <QTimer>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

TDestinationForm *DestinationForm = nullptr;

namespace {

constexpr const char *kForm = "DestinationForm";
// The rules' pages at least this wide (wider when the input names need it);
// the map takes the rest of the width.
constexpr int kLeftPanelWidth = 507;
// The smallest size of the editor: the map's share of its width is the
// least the rules' pages leave the map.
constexpr int kMinWidth = 814;
constexpr int kMinHeight = 591;
constexpr int kMapShare = kMinWidth - kLeftPanelWidth;
// The rules' pages never narrower than this (they scroll).
constexpr int kLeftPanelLeast = 250;
// The design widths of the point grid's columns.
constexpr std::array<int, 6> kGridWidths = {30, 81, 180, 181, 43, 65};

// How wide the rules' pages are in an editor width pixels wide, beside the
// map: whole (rulesWhole) while the map keeps its design share; then the map
// grows to its strip's least width and to its strip's whole width; then the
// pages grow to show the point grid's columns whole (rulesWide); the map
// takes the rest. On a narrow screen the pages give way and scroll.
int RulesSideWidth(int width, int rulesWhole, int rulesWide, int mapLeast, int mapWhole)
{
    int side = std::min(rulesWhole, width - std::min(kMapShare, mapLeast));
    side = std::max(side, std::min(rulesWhole, width - mapLeast));
    side = std::max(side, std::min(rulesWide, width - mapWhole));
    return std::max(side, std::min(rulesWhole, kLeftPanelLeast));
}

// The navigation and geocoding server of this deployment (port fixed).

TDestinationForm::MapPanelFactory &mapPanelFactory()
{
    static TDestinationForm::MapPanelFactory factory;
    return factory;
}

QString caption(const char *component, const QString &design)
{
    return ReportTexts::Caption(kForm, component, design);
}

QString text(const char *name, const QString &polish)
{
    return ReportTexts::Text(kForm, name, polish);
}

// Applies a typing filter to an edit, keeping the caret where the user was.
void applyFilter(QLineEdit *edit, AlarmRulesDocument::Filtered (*filter)(const QString &, int))
{
    const AlarmRulesDocument::Filtered f = filter(edit->text(), edit->cursorPosition());
    if (f.text == edit->text())
        return;
    edit->setText(f.text);
    edit->setCursorPosition(f.caret);
}

// An input's name beside its row's buttons: on one line where the page
// has room for it, broken at its blanks where it has not (the units' own
// names run long, "Błąd czujnika przyśpieszeń", and the rules' pages share
// a small screen with the map), never cut and never scrolled out of sight.
class InputName : public QLabel
{
public:
    InputName(const QString &text, QWidget *parent) : QLabel(text, parent) { setWordWrap(true); }

    // What the page asks for where it has room: the name on one line (a
    // wrapping label's own hint breaks a long name anyway).
    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        const int line = std::max(metrics.horizontalAdvance(text()),
                                  metrics.boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX),
                                                       Qt::AlignLeft | Qt::TextWordWrap, text())
                                      .width());
        const QMargins m = contentsMargins();
        const int width = line + m.left() + m.right() + 2 * margin();
        return QSize(width, heightForWidth(width));
    }
};

// The input rows in three columns, each headed by its label, the rows of
// one line level with each other. Where the page is narrower than the rows
// want, the room comes from the widest column first (its long names then
// break at their blanks), down to what each column least needs; a grid
// would take it from every column alike and break short names too.
class InputRowsLayout : public QLayout
{
public:
    explicit InputRowsLayout(QWidget *parent) : QLayout(parent) {}
    ~InputRowsLayout() override
    {
        for (const Cell &cell : m_cells)
            delete cell.item;
    }

    void addWidgetAt(QWidget *widget, int row, int column)
    {
        addChildWidget(widget);
        m_cells.push_back(Cell{new QWidgetItem(widget), row, column});
        m_rows = std::max(m_rows, row + 1);
        m_columns = std::max(m_columns, column + 1);
        invalidate();
    }

    void addItem(QLayoutItem *item) override { m_cells.push_back(Cell{item, m_rows++, 0}); }
    int count() const override { return int(m_cells.size()); }
    QLayoutItem *itemAt(int index) const override
    {
        return index >= 0 && index < count() ? m_cells[size_t(index)].item : nullptr;
    }
    QLayoutItem *takeAt(int index) override
    {
        if (index < 0 || index >= count())
            return nullptr;
        QLayoutItem *item = m_cells[size_t(index)].item;
        m_cells.erase(m_cells.begin() + index);
        invalidate();
        return item;
    }
    Qt::Orientations expandingDirections() const override { return Qt::Horizontal; }
    bool hasHeightForWidth() const override { return true; }

    QSize sizeHint() const override { return sized(hints()); }
    QSize minimumSize() const override
    {
        const std::vector<int> widths = leasts();
        QSize size = framed(sum(widths), 0);
        int height = 0;
        for (int r = 0; r < m_rows; ++r) {
            int row = 0;
            for (const Cell &cell : m_cells)
                if (cell.row == r && !cell.item->isEmpty())
                    row = std::max(row, cell.item->minimumSize().height());
            height += row;
        }
        return QSize(size.width(), size.height() + height);
    }
    int heightForWidth(int width) const override
    {
        const std::vector<int> widths = columnWidths(width);
        return framed(0, sum(rowHeights(widths))).height();
    }

    void setGeometry(const QRect &rect) override
    {
        QLayout::setGeometry(rect);
        const std::vector<int> widths = columnWidths(rect.width());
        const std::vector<int> heights = rowHeights(widths);
        const QRect inside = rect.marginsRemoved(contentsMargins());
        std::vector<int> left(size_t(m_columns), inside.left());
        for (int c = 1; c < m_columns; ++c)
            left[size_t(c)] = left[size_t(c - 1)] + widths[size_t(c - 1)] + gap();
        std::vector<int> top(size_t(m_rows), inside.top());
        for (int r = 1; r < m_rows; ++r)
            top[size_t(r)] = top[size_t(r - 1)] + heights[size_t(r - 1)];
        // Each at the top of its cell, as high as it needs at its width.
        for (const Cell &cell : m_cells) {
            const int width = widths[size_t(cell.column)];
            cell.item->setGeometry(
                QRect(left[size_t(cell.column)], top[size_t(cell.row)], width, itemHeight(cell, width)));
        }
    }

private:
    struct Cell
    {
        QLayoutItem *item;
        int row;
        int column;
    };

    int gap() const
    {
        const int set = spacing();
        if (set >= 0)
            return set;
        const QWidget *owner = parentWidget();
        const int styled = owner ? owner->style()->pixelMetric(QStyle::PM_LayoutHorizontalSpacing, nullptr, owner) : -1;
        return styled >= 0 ? styled : 6;
    }

    static int sum(const std::vector<int> &values)
    {
        int total = 0;
        for (int v : values)
            total += v;
        return total;
    }

    // The columns' widths with the gaps between them and the margins.
    QSize framed(int columns, int rows) const
    {
        const QMargins m = contentsMargins();
        return QSize(columns + std::max(0, m_columns - 1) * gap() + m.left() + m.right(), rows + m.top() + m.bottom());
    }

    QSize sized(const std::vector<int> &widths) const { return framed(sum(widths), sum(rowHeights(widths))); }

    std::vector<int> perColumn(QSize (QLayoutItem::*measure)() const) const
    {
        std::vector<int> widths(size_t(m_columns), 0);
        for (const Cell &cell : m_cells)
            if (!cell.item->isEmpty())
                widths[size_t(cell.column)] = std::max(widths[size_t(cell.column)], (cell.item->*measure)().width());
        return widths;
    }
    std::vector<int> hints() const
    {
        std::vector<int> widths = perColumn(&QLayoutItem::sizeHint);
        const std::vector<int> least = leasts();
        for (size_t c = 0; c < widths.size(); ++c)
            widths[c] = std::max(widths[c], least[c]);
        return widths;
    }
    std::vector<int> leasts() const { return perColumn(&QLayoutItem::minimumSize); }

    // The columns' widths in a layout width wide: each its hint where there
    // is room, the room beyond shared out alike; short of room, the widest
    // are cut down to one level first, none below its least.
    std::vector<int> columnWidths(int width) const
    {
        const QMargins m = contentsMargins();
        const int room = width - m.left() - m.right() - std::max(0, m_columns - 1) * gap();
        std::vector<int> widths = hints();
        const std::vector<int> least = leasts();
        const int wanted = sum(widths);
        if (m_columns == 0)
            return widths;
        if (room >= wanted) {
            const int extra = room - wanted;
            for (int c = 0; c < m_columns; ++c)
                widths[size_t(c)] += extra / m_columns + (c < extra % m_columns ? 1 : 0);
            return widths;
        }
        const auto levelled = [&](int level) {
            int total = 0;
            for (int c = 0; c < m_columns; ++c)
                total += std::max(least[size_t(c)], std::min(widths[size_t(c)], level));
            return total;
        };
        // The highest level at which the columns fit.
        int low = 0;
        int high = *std::max_element(widths.begin(), widths.end());
        while (low < high) {
            const int mid = low + (high - low + 1) / 2;
            if (levelled(mid) <= room)
                low = mid;
            else
                high = mid - 1;
        }
        int spare = room - levelled(low);
        for (int c = 0; c < m_columns; ++c) {
            int &w = widths[size_t(c)];
            const int hint = w;
            w = std::max(least[size_t(c)], std::min(hint, low));
            // What the level leaves, a pixel each to the columns it cut.
            if (spare > 0 && w < hint) {
                ++w;
                --spare;
            }
        }
        return widths;
    }

    int itemHeight(const Cell &cell, int width) const
    {
        QLayoutItem *item = cell.item;
        if (item->isEmpty())
            return 0;
        const int hinted = item->sizeHint().height();
        if (!item->hasHeightForWidth())
            return hinted;
        return std::max(item->heightForWidth(width), item->minimumSize().height());
    }

    std::vector<int> rowHeights(const std::vector<int> &widths) const
    {
        std::vector<int> heights(size_t(m_rows), 0);
        for (const Cell &cell : m_cells)
            heights[size_t(cell.row)] =
                std::max(heights[size_t(cell.row)], itemHeight(cell, widths[size_t(cell.column)]));
        return heights;
    }

    std::vector<Cell> m_cells;
    int m_rows = 0;
    int m_columns = 0;
};

MapText mapText(const QString &text)
{
    const QByteArray bytes = QFile::encodeName(text);
    return MapText(bytes.constData(), int(bytes.size()));
}

} // namespace

void TDestinationForm::SetMapPanelFactory(MapPanelFactory factory)
{
    mapPanelFactory() = std::move(factory);
}

TDestinationForm::TDestinationForm(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("DestinationForm"));
    setWindowTitle(ReportTexts::WindowCaption(kForm, QStringLiteral("Alarmy i ostrzeżenia")));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setMinimumSize(kMinWidth, kMinHeight);
    resize(877, 582);

    // Bottom: Ok, Domyślne, Anuluj, centred.
    BottomPanel = new QWidget(this);
    BottomPanel->setFixedHeight(39);
    ButtonPanel = new QWidget(BottomPanel);
    OkButton = new QPushButton(caption("OkButton", QStringLiteral("Ok")), ButtonPanel);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    SetDefaultButton = new QPushButton(caption("SetDefaultButton", QStringLiteral("Domyślne")), ButtonPanel);
    SetDefaultButton->setObjectName(QStringLiteral("SetDefaultButton"));
    CancelButton = new QPushButton(caption("CancelButton", QStringLiteral("Anuluj")), ButtonPanel);
    CancelButton->setObjectName(QStringLiteral("CancelButton"));
    for (QPushButton *b : {OkButton, SetDefaultButton, CancelButton})
        b->setAutoDefault(false);
    auto *buttons = new QHBoxLayout(ButtonPanel);
    buttons->setContentsMargins(4, 4, 4, 4);
    buttons->addWidget(OkButton);
    buttons->addWidget(SetDefaultButton);
    buttons->addWidget(CancelButton);
    // The design's width, or what longer captions need.
    ButtonPanel->setFixedSize(std::max(270, ButtonPanel->sizeHint().width()), 37);

    // As wide as its texts (the input names are the units' own, "Błąd
    // czujnika przyśpieszeń", or the object's) where the screen has room:
    // ArrangeSides sets its width.
    LeftPanel = new QWidget(this);
    AlarmConfigPageControl = new QTabWidget(LeftPanel);
    auto *left = new QVBoxLayout(LeftPanel);
    left->setContentsMargins(0, 0, 0, 0);
    left->addWidget(AlarmConfigPageControl);
    GeneralTabSheet = new QWidget;
    DestTabSheet = new QWidget;
    AlarmConfigPageControl->addTab(GeneralTabSheet, caption("GeneralTabSheet", QStringLiteral("Ogólnie")));
    AlarmConfigPageControl->addTab(DestTabSheet, caption("DestTabSheet", QStringLiteral("Punkty docelowe")));
    BuildGeneralPage();
    BuildPointsPage();

    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(LeftPanel, 0, 0);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(0, 1);
    layout->addWidget(BottomPanel, 1, 0, 1, 2);

    connect(OkButton, &QPushButton::clicked, this, [this] { OkButtonClick(); });
    connect(SetDefaultButton, &QPushButton::clicked, this, [this] { SetDefaultButtonClick(); });
    connect(CancelButton, &QPushButton::clicked, this, [this] { done(2); });

    for (int i = 0; i < AlarmRules::InputCount; ++i)
        LabelBit[size_t(i)]->setText(DeviceInputs::GetInputName(i));
    // Within the screen it opens on (ScreenFit), as wide as its title.
    FitWidth();
    AlarmConfigPageControl->setCurrentWidget(GeneralTabSheet);
    // Every showing starts at the first input row with "Ok" for Enter;
    // "Usuń" and "Domyślne" stay a click's doing even while they have the
    // focus.
    DialogFocus::ResetOnEveryShowing(this, NonRadioButtonBit[0], OkButton, {DeleteButton, SetDefaultButton});
    // Centred on the screen, its frame in the work area, at every opening.
    ScreenFit::CentreAtEveryShowing(this);
}

TDestinationForm::~TDestinationForm() = default;

int TDestinationForm::RulesWhole() const
{
    // The pages' frame and tab bar around the wider page.
    const int general = GeneralTabSheet->sizeHint().width();
    const int points = DestTabSheet->sizeHint().width();
    const int frame = std::max(0, AlarmConfigPageControl->sizeHint().width() - std::max(general, points));
    // The point grid scrolls; the row of buttons and edits below it does not.
    return std::max(kLeftPanelWidth, frame + std::max(general, DestBottomPanel->sizeHint().width()));
}

int TDestinationForm::RulesWide() const
{
    // The point grid's columns whole, its size hint following them.
    return std::max(RulesWhole(), AlarmConfigPageControl->sizeHint().width());
}

int TDestinationForm::MapLeast() const
{
    return m_mapPanel ? m_mapPanel->minimumSizeHint().width() : m_stripLeast;
}

void TDestinationForm::FitWidth()
{
    // The rules' pages as wide as their texts, and beside them the map with
    // its info strip whole (the centre read-out, the scale and its longest
    // bar); at the smallest size the map keeps the design's share. Neither
    // more than the screen has (ScreenFit): the pages then scroll.
    //
    // The pages' needs as their texts are now, also before a showing.
    ScreenFit::Remeasure(LeftPanel);
    const TMapInfoPanel strip;
    m_stripWhole = strip.WholeWidth();
    m_stripLeast = strip.minimumSizeHint().width();
    const int left = RulesWhole();
    setMinimumSize(std::max(kMinWidth, left + kMapShare), kMinHeight);
    ScreenFit::Keep(this);
    // Widened from the size it is to have, never narrowed below it: a size
    // a smaller screen cut (ScreenFit cuts it at every showing) stays the
    // window's for a larger one.
    if (!isMaximized() && !isFullScreen()) {
        const QSize wanted = ScreenFit::Wanted(*this);
        const int width = std::max(wanted.width(), std::min(ScreenFit::Room(*this).width(), left + m_stripWhole));
        if (width > wanted.width())
            ScreenFit::Fit(this, QSize(width, wanted.height()));
    }
    ArrangeSides();
}

void TDestinationForm::ArrangeSides()
{
    const int side = RulesSideWidth(width(), RulesWhole(), RulesWide(), MapLeast(), m_stripWhole);
    if (LeftPanel->minimumWidth() != side || LeftPanel->maximumWidth() != side)
        LeftPanel->setFixedWidth(side);
}

void TDestinationForm::FitGridColumns()
{
    // Each column as wide as its heading and cells (the points' names whole),
    // at least its design width; a column the user sized keeps that size.
    ColumnFit::Options options;
    options.whole = true;
    m_userWidths->Fit(StringGrid, std::vector<int>(kGridWidths.begin(), kGridWidths.end()), options);
    StringGrid->updateGeometry();
    ArrangeSides();
}

void TDestinationForm::BuildGeneralPage()
{
    // The page scrolls when the screen is too small for it.
    auto *contents = new QWidget;
    DigitalInputsGroupBox =
        new QGroupBox(caption("DigitalInputsGroupBox", QStringLiteral("Wejścia cyfrowe")), contents);
    auto *inputs = new InputRowsLayout(DigitalInputsGroupBox);
    static const char *const headerNames[3] = {"DigitalInputs1Label", "DigitalInputs2Label", "DigitalInputs3Label"};
    for (int column = 0; column < 3; ++column) {
        DigitalInputsLabels[size_t(column)] =
            new QLabel(caption(headerNames[column], QStringLiteral("Wył./Alarm/Ostrz.")), DigitalInputsGroupBox);
        inputs->addWidgetAt(DigitalInputsLabels[size_t(column)], 0, column);
    }
    for (int i = 0; i < AlarmRules::InputCount; ++i) {
        auto *row = new QWidget(DigitalInputsGroupBox);
        auto *rowLayout = new QHBoxLayout(row);
        rowLayout->setContentsMargins(0, 0, 0, 0);
        rowLayout->setSpacing(2);
        auto *group = new QButtonGroup(row);
        QRadioButton *none = new QRadioButton(row);
        QRadioButton *alarm = new QRadioButton(row);
        QRadioButton *warning = new QRadioButton(row);
        none->setObjectName(QStringLiteral("NonRadioButtonBit%1").arg(i));
        alarm->setObjectName(QStringLiteral("AlarmRadioButtonBit%1").arg(i));
        warning->setObjectName(QStringLiteral("WarningRadioButtonBit%1").arg(i));
        for (QRadioButton *b : {none, alarm, warning}) {
            group->addButton(b);
            rowLayout->addWidget(b);
        }
        none->setChecked(true);
        const QByteArray labelName = "LabelBit" + QByteArray::number(i);
        QLabel *label = new InputName(caption(labelName.constData(), QString::number(i)), row);
        rowLayout->addWidget(label, 1);
        NonRadioButtonBit[size_t(i)] = none;
        AlarmRadioButtonBit[size_t(i)] = alarm;
        WarningRadioButtonBit[size_t(i)] = warning;
        LabelBit[size_t(i)] = label;
        m_available[size_t(i)] = true;
        inputs->addWidgetAt(row, 1 + i % 8, i / 8);
        // As the form was designed: inputs 6, 14 and 22 start disabled.
        if (i == 6 || i == 14 || i == 22)
            for (QRadioButton *b : {none, alarm, warning})
                b->setEnabled(false);
    }

    SpeedGroupBox = new QGroupBox(caption("SpeedGroupBox", QStringLiteral("Prędkość")), contents);
    SpeedLabel = new QLabel(caption("SpeedLabel", QStringLiteral("Prędkość maksymalna")), SpeedGroupBox);
    MaxSpeed = new QLineEdit(SpeedGroupBox);
    MaxSpeed->setObjectName(QStringLiteral("MaxSpeed"));
    SpeedAlarmWarningOffLabel =
        new QLabel(caption("SpeedAlarmWarningOffLabel", QStringLiteral("Wył./Alarm/Ostrz.")), SpeedGroupBox);
    NonSpeedRadioButton = new QRadioButton(SpeedGroupBox);
    AlarmSpeedRadioButton = new QRadioButton(SpeedGroupBox);
    WarningSpeedRadioButton = new QRadioButton(SpeedGroupBox);
    NonSpeedRadioButton->setObjectName(QStringLiteral("NonSpeedRadioButton"));
    AlarmSpeedRadioButton->setObjectName(QStringLiteral("AlarmSpeedRadioButton"));
    WarningSpeedRadioButton->setObjectName(QStringLiteral("WarningSpeedRadioButton"));
    NonSpeedRadioButton->setChecked(true);
    auto *speed = new QGridLayout(SpeedGroupBox);
    speed->addWidget(SpeedLabel, 0, 0);
    speed->addWidget(SpeedAlarmWarningOffLabel, 0, 1, 1, 3);
    speed->addWidget(MaxSpeed, 1, 0);
    speed->addWidget(NonSpeedRadioButton, 1, 1);
    speed->addWidget(AlarmSpeedRadioButton, 1, 2);
    speed->addWidget(WarningSpeedRadioButton, 1, 3);

    SmsEmailGroupBox = new QGroupBox(caption("SmsEmailGroupBox", QStringLiteral("Powiadamianie")), contents);
    AlarmLabel = new QLabel(caption("AlarmLabel", QStringLiteral("Alarm")), SmsEmailGroupBox);
    WarningLabel = new QLabel(caption("WarningLabel", QStringLiteral("Ostrz.")), SmsEmailGroupBox);
    SmsLabel = new QLabel(caption("SmsLabel", QStringLiteral("SMS:")), SmsEmailGroupBox);
    EmailLabel = new QLabel(caption("EmailLabel", QStringLiteral("Email:")), SmsEmailGroupBox);
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(SmsEmailGroupBox);
        e->setObjectName(QLatin1String(name));
        return e;
    };
    auto check = [this](const char *name) {
        auto *c = new QCheckBox(SmsEmailGroupBox);
        c->setObjectName(QLatin1String(name));
        return c;
    };
    SMS1 = edit("SMS1");
    SMS2 = edit("SMS2");
    Email1 = edit("Email1");
    Email2 = edit("Email2");
    AlarmSMS1 = check("AlarmSMS1");
    WarningSMS1 = check("WarningSMS1");
    AlarmSMS2 = check("AlarmSMS2");
    WarningSMS2 = check("WarningSMS2");
    AlarmEmail1 = check("AlarmEmail1");
    WarningEmail1 = check("WarningEmail1");
    AlarmEmail2 = check("AlarmEmail2");
    WarningEmail2 = check("WarningEmail2");
    auto *sms = new QGridLayout(SmsEmailGroupBox);
    sms->addWidget(AlarmLabel, 0, 2);
    sms->addWidget(WarningLabel, 0, 3);
    sms->addWidget(SmsLabel, 1, 0);
    sms->addWidget(SMS1, 1, 1);
    sms->addWidget(AlarmSMS1, 1, 2);
    sms->addWidget(WarningSMS1, 1, 3);
    sms->addWidget(SMS2, 2, 1);
    sms->addWidget(AlarmSMS2, 2, 2);
    sms->addWidget(WarningSMS2, 2, 3);
    sms->addWidget(EmailLabel, 3, 0);
    sms->addWidget(Email1, 3, 1);
    sms->addWidget(AlarmEmail1, 3, 2);
    sms->addWidget(WarningEmail1, 3, 3);
    sms->addWidget(Email2, 4, 1);
    sms->addWidget(AlarmEmail2, 4, 2);
    sms->addWidget(WarningEmail2, 4, 3);
    // The e-mail recipients are kept and written but not shown.
    for (QWidget *w : std::initializer_list<QWidget *>{EmailLabel, Email1, Email2, AlarmEmail1, WarningEmail1,
                                                       AlarmEmail2, WarningEmail2})
        w->hide();

    auto *groups = new QVBoxLayout(contents);
    groups->addWidget(DigitalInputsGroupBox);
    groups->addWidget(SpeedGroupBox);
    groups->addWidget(SmsEmailGroupBox);
    groups->addStretch(1);
    auto *page = new QVBoxLayout(GeneralTabSheet);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(ScreenFit::Scrolled(contents));

    connect(MaxSpeed, &QLineEdit::textChanged, this, [this] { MaxSpeedChange(); });
    connect(SMS1, &QLineEdit::textEdited, this, [this] { SMS1Change(); });
    connect(SMS2, &QLineEdit::textEdited, this, [this] { SMS2Change(); });
    connect(AlarmSpeedRadioButton, &QRadioButton::clicked, this, [this] { AlarmSpeedRadioButtonClick(); });
    connect(WarningSpeedRadioButton, &QRadioButton::clicked, this, [this] { WarningSpeedRadioButtonClick(); });
}

void TDestinationForm::BuildPointsPage()
{
    // The page scrolls when the screen is too small for its buttons and
    // edits; the grid scrolls on its own.
    auto *contents = new QWidget;
    DestTopPanel = new QWidget(contents);
    DestTopPanel->setAccessibleName(caption("DestTopPanel", QString()));
    StringGrid = new QTableWidget(DestTopPanel);
    StringGrid->setObjectName(QStringLiteral("StringGrid"));
    StringGrid->setColumnCount(6);
    StringGrid->verticalHeader()->hide();
    StringGrid->verticalHeader()->setDefaultSectionSize(20);
    StringGrid->setWordWrap(false); // texts are clipped to their cell
    StringGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    StringGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    StringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    StringGrid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Its size hint is its columns' width: the pages grow to it where the
    // window has room.
    StringGrid->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    for (int c = 0; c < 6; ++c)
        StringGrid->setColumnWidth(c, kGridWidths[size_t(c)]);
    QPalette p = StringGrid->palette();
    p.setColor(QPalette::Highlight, QColor(0, 0, 255));
    p.setColor(QPalette::HighlightedText, Qt::white);
    StringGrid->setPalette(p);
    auto *top = new QVBoxLayout(DestTopPanel);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(StringGrid);

    DestBottomPanel = new QWidget(contents);
    DestBottomPanel->setFixedHeight(65);
    AddButton = new QPushButton(caption("AddButton", QStringLiteral("Dodaj")), DestBottomPanel);
    DeleteButton = new QPushButton(caption("DeleteButton", QStringLiteral("Usuń")), DestBottomPanel);
    ChangeButton = new QPushButton(caption("ChangeButton", QStringLiteral("Zmień")), DestBottomPanel);
    AddButton->setObjectName(QStringLiteral("AddButton"));
    DeleteButton->setObjectName(QStringLiteral("DeleteButton"));
    ChangeButton->setObjectName(QStringLiteral("ChangeButton"));
    for (QPushButton *b : {AddButton, DeleteButton, ChangeButton})
        b->setAutoDefault(false);
    DistEdit = new QLineEdit(QStringLiteral("10"), DestBottomPanel);
    DistEdit->setObjectName(QStringLiteral("DistEdit"));
    DistEdit->setToolTip(Translate(QStringLiteral("OrvelClient*DestinationForm*DistEdit*Hint"),
                                   QStringLiteral("Wielkosc strefy w km.")));
    DestPointTypeBox = new QComboBox(DestBottomPanel);
    DestPointTypeBox->setObjectName(QStringLiteral("DestPointTypeBox"));
    DestPointTypeBox->setToolTip(Translate(
        QStringLiteral("OrvelClient*DestinationForm*DestPointTypeBox*Hint"),
        QStringLiteral("Wyjazd  - ostrzezenie generowane przy wyjezdzie, Wjazd - ostrzezenie generowany przy wjezdzie")));
    DestPointTypeBox->addItem(text("DestPointTypeBox*Out", QStringLiteral("Wyjazd")));
    DestPointTypeBox->addItem(text("DestPointTypeBox*In", QStringLiteral("Wjazd")));
    DestPointTypeBox->setCurrentIndex(-1);
    KmLabel = new QLabel(caption("KmLabel", QStringLiteral("km.")), DestBottomPanel);
    PointName = new QLabel(caption("PointName", QStringLiteral("Nazwa:")), DestBottomPanel);
    PointNameEdit = new QLineEdit(DestBottomPanel);
    PointNameEdit->setObjectName(QStringLiteral("PointNameEdit"));
    TypedText::Guard(PointNameEdit);
    PointAlarmBox = new QComboBox(DestBottomPanel);
    PointAlarmBox->setObjectName(QStringLiteral("PointAlarmBox"));
    PointAlarmBox->addItem(text("PointAlarmBox*Alarm", QStringLiteral("Alarm")));
    PointAlarmBox->addItem(text("PointAlarmBox*Warning", QStringLiteral("Ostrzeżenie")));
    PointAlarmBox->addItem(text("PointAlarmBox*None", QStringLiteral("Brak")));
    PointAlarmBox->setCurrentIndex(-1);
    auto *bottom = new QGridLayout(DestBottomPanel);
    bottom->setContentsMargins(4, 2, 4, 2);
    bottom->setVerticalSpacing(2);
    bottom->addWidget(AddButton, 0, 0);
    bottom->addWidget(DeleteButton, 0, 1);
    bottom->addWidget(ChangeButton, 0, 2);
    bottom->addWidget(DistEdit, 0, 3);
    bottom->addWidget(DestPointTypeBox, 0, 4);
    bottom->addWidget(KmLabel, 0, 5);
    bottom->addWidget(PointName, 1, 0);
    bottom->addWidget(PointNameEdit, 1, 1, 1, 3);
    bottom->addWidget(PointAlarmBox, 1, 4, 1, 2);

    auto *parts = new QVBoxLayout(contents);
    parts->setContentsMargins(0, 0, 0, 0);
    parts->addWidget(DestTopPanel, 1);
    parts->addWidget(DestBottomPanel);
    auto *page = new QVBoxLayout(DestTabSheet);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(ScreenFit::Scrolled(contents));

    connect(AddButton, &QPushButton::clicked, this, [this] { AddButtonClick(); });
    connect(ChangeButton, &QPushButton::clicked, this, [this] { ChangeButtonClick(); });
    connect(DeleteButton, &QPushButton::clicked, this, [this] { DeleteButtonClick(); });
    connect(StringGrid, &QTableWidget::cellClicked, this, [this] { StringGridClick(); });
    connect(StringGrid, &QTableWidget::currentCellChanged, this, [this] { StringGridClick(); });
    // A column the user sizes keeps its width through later fits.
    m_userWidths = new ColumnFit::UserWidths(StringGrid->horizontalHeader());
    RefreshPointList();
}

// ---------------------------------------------------------------- map

void TDestinationForm::SetupMapPanel()
{
    // A panel whose map is open stays; one that could not open its map is
    // replaced (and freed) so that the next loading tries again.
    if (m_mapPanel && m_mapPanel->GetMapName().Length() > 0)
        return;
    delete m_mapPanel;
    m_mapPanel = nullptr;

    const QString key = ClientStartup::ClientKey;
    if (mapPanelFactory()) {
        m_mapPanel = mapPanelFactory()(this);
    } else {
        auto *panel = TMapFramePanel::Create(this);
        panel->SetVisiblePointStyle("RED_CAR", true);
        switch (WinRegistry::ReadInteger(key, QStringLiteral("MapControlAlign"), 1)) {
        case 2: panel->SetButtonsAlign(Qt::LeftEdge); break;
        case 3: panel->SetButtonsAlign(Qt::RightEdge); break;
        case 4: panel->SetButtonsAlign(Qt::BottomEdge); break;
        default: break;
        }
        if (WinRegistry::ReadInteger(key, QStringLiteral("MapVisibleBars"), 1) == 0)
            panel->SetVisibleBars(0);
        panel->SetTracePointType(WinRegistry::ReadInteger(key, QStringLiteral("MapTracePointType"), 0));
        // The same map as the main window's, with the same defaults.
        const QString mapFile = WinRegistry::ReadString(key, QStringLiteral("MapFile"), QStringLiteral("warszawa.map"));
        const QString mapDir = WinRegistry::ReadString(key, QStringLiteral("MapDir"), QStringLiteral("maps"));
        // The push-pins are the shared database, read only when no window
        // has read them yet.
        LoadSharedPushpinFile(WinRegistry::ReadString(key, QStringLiteral("PushpinFile"), QString()));
        panel->RegistryKey = mapText(key);
        panel->DisableDisplay();
        panel->SetMapPath(MapPathText(mapDir));
        panel->SetMainMap(MapPathText(mapFile));
        panel->DisplayTrace(true);
        panel->LogTrace(true);
        panel->SetViolateObjectType(3);
        const MapPoint centre(WinRegistry::ReadInteger(key, QStringLiteral("DefaultCenterX"), 19946110),
                              WinRegistry::ReadInteger(key, QStringLiteral("DefaultCenterY"), 52131942));
        const int scale = WinRegistry::ReadInteger(key, QStringLiteral("DefaultScale"), 2);
        if (WinRegistry::ReadBool(key, QStringLiteral("ServerGeocoder"), false)) {
            // The main window's server (NavigationServerHost, NavigationServerPort).
            const NavigationServerSettings navigation = NavigationServerSettings::Read(key);
            panel->SetGeodecodeServer(navigation.Host, navigation.Port);
        }
        panel->SetCenterGps(centre, true);
        panel->SetScale(scale);
        panel->Refresh();
        panel->EnableDisplay();
        m_mapPanel = panel;
    }
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(m_mapPanel, 0, 1);
    m_mapPanel->show();
    // The map's least width is the new panel's.
    ArrangeSides();
    // A fresh panel shows the points being edited too.
    if (!m_points.isEmpty())
        RefreshPointList();
}

void TDestinationForm::setRowCount(int pointRows)
{
    StringGrid->setRowCount(pointRows < 1 ? 1 : pointRows);
}

void TDestinationForm::setGridRow(int row, const PointDesc &point, int number)
{
    const MapPoint position(point.x, point.y);
    const QString cells[6] = {
        QString::number(number),
        point.name,
        m_mapPanel ? m_mapPanel->GetPointDesc(position) : QString(),
        GeoCoord::FormatPointText(position),
        DestinationPoints::DistanceText(point.D),
        DestinationPoints::KindText(point),
    };
    for (int c = 0; c < 6; ++c) {
        auto *item = new QTableWidgetItem(cells[c]);
        item->setTextAlignment(Qt::AlignLeft | Qt::AlignTop);
        QFont f = item->font();
        if (c == 0) {
            item->setBackground(palette().color(QPalette::Button));
        } else if (c == 1) {
            f.setBold(true);
        } else if (c == 2) {
            f.setItalic(true);
        } else if (c == 4) {
            item->setForeground(Qt::white);
            item->setBackground(point.D > 0 ? QColor(0, 128, 0) : QColor(255, 0, 0));
        } else if (c == 5 && point.kind != 'N') {
            item->setForeground(Qt::white);
            item->setBackground(point.kind == 'W' ? QColor(255, 255, 0) : QColor(255, 0, 0));
        }
        item->setFont(f);
        StringGrid->setItem(row - 1, c, item);
    }
}

void TDestinationForm::RefreshPointList()
{
    if (m_mapPanel)
        m_mapPanel->ClearTrace();
    StringGrid->setHorizontalHeaderLabels({QString(), text("PointName", QStringLiteral("Nazwa")),
                                           text("PointDesc", QStringLiteral("Opis punktu")),
                                           text("Position", QStringLiteral("Pozycja")),
                                           text("Distance", QStringLiteral("Odległość")),
                                           text("PointType", QStringLiteral("Typ"))});
    const int currentRow = StringGrid->currentRow();
    StringGrid->blockSignals(true);
    StringGrid->clearContents();
    setRowCount(int(m_points.size()));
    for (int i = 0; i < m_points.size(); ++i) {
        setGridRow(i + 1, m_points[i], i + 1);
        if (m_mapPanel)
            m_mapPanel->AddPointToTrace(MapPoint(m_points[i].x, m_points[i].y), MapText(""), 0);
    }
    if (m_points.isEmpty()) {
        // The blank row of an empty list holds no point: nothing in it can
        // be selected, and no row is current.
        for (int c = 0; c < 6; ++c) {
            auto *item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled);
            StringGrid->setItem(0, c, item);
        }
        clearGridRow();
    } else if (currentRow >= 0 && currentRow < StringGrid->rowCount()) {
        StringGrid->setCurrentCell(currentRow, 0);
    }
    StringGrid->blockSignals(false);
    FitGridColumns();
    if (m_mapPanel)
        m_mapPanel->MapRefresh();
    StringGridClick();
}

int TDestinationForm::CurrentGridRow() const
{
    const int row = StringGrid->currentRow();
    return row < 0 ? 0 : row + 1;
}

void TDestinationForm::SetCurrentGridRow(int row)
{
    StringGrid->setCurrentCell(row - 1, 0);
}

void TDestinationForm::clearGridRow()
{
    StringGrid->setCurrentIndex(QModelIndex());
    StringGrid->clearSelection();
}

void TDestinationForm::startEditing()
{
    AlarmConfigPageControl->setCurrentWidget(GeneralTabSheet);
    // No point is chosen: the point fields start as a new point's.
    StringGrid->blockSignals(true);
    clearGridRow();
    StringGrid->blockSignals(false);
    DistEdit->setText(QStringLiteral("10"));
    DestPointTypeBox->setCurrentIndex(-1);
    PointNameEdit->clear();
    PointAlarmBox->setCurrentIndex(-1);
}

void TDestinationForm::StringGridClick()
{
    const PointDesc *point = DestinationPoints(m_points).AtRow(CurrentGridRow());
    if (!point)
        return;
    m_shownPointRow = CurrentGridRow();
    if (m_mapPanel) {
        m_mapPanel->SetCenterGps(MapPoint(point->x, point->y), true);
        m_shownPointCentre = m_mapPanel->GetCenterGps();
    }
    const DestinationPoints::Fields f = DestinationPoints::FieldsOf(*point);
    DistEdit->setText(f.distanceKm);
    DestPointTypeBox->setCurrentIndex(f.zoneIndex);
    PointNameEdit->setText(f.name);
    PointAlarmBox->setCurrentIndex(f.kindIndex);
}

DestinationPoints::Fields TDestinationForm::pointFields() const
{
    DestinationPoints::Fields f;
    f.distanceKm = DistEdit->text();
    f.zoneIndex = DestPointTypeBox->currentIndex();
    f.kindIndex = PointAlarmBox->currentIndex();
    f.name = PointNameEdit->text();
    return f;
}

void TDestinationForm::showPointError(const QString &message)
{
    Prompt::message(Prompt::Icon::None, QStringLiteral("Błąd"), message);
}

void TDestinationForm::AddButtonClick()
{
    const MapPoint centre = m_mapPanel ? m_mapPanel->GetCenterGps() : MapPoint(0, 0);
    // A distance that is not a number adds nothing: a point of size 0 would
    // silently become an entry zone the user never asked for.
    if (auto error = DestinationPoints(m_points).Add(centre, pointFields())) {
        showPointError(*error);
        return;
    }
    const PointDesc &point = m_points.last();
    setRowCount(int(m_points.size()));
    setGridRow(int(m_points.size()), point, int(m_points.size()));
    FitGridColumns();
    if (m_mapPanel) {
        m_mapPanel->AddPointToTrace(MapPoint(point.x, point.y), MapText(""), 0);
        // Drawn now, not at the next move of the map.
        m_mapPanel->MapRefresh();
    }
}

void TDestinationForm::ChangeButtonClick()
{
    // The map centred on the point shows its place only as near as the view
    // goes: a point whose map the user has not moved since keeps its own.
    const int row = CurrentGridRow();
    MapPoint place = m_mapPanel ? m_mapPanel->GetCenterGps() : MapPoint(0, 0);
    if (const PointDesc *point = DestinationPoints(m_points).AtRow(row);
        point && row == m_shownPointRow && place == m_shownPointCentre)
        place = MapPoint(point->x, point->y);
    if (auto error = DestinationPoints(m_points).Change(row, place, pointFields())) {
        showPointError(*error);
        return;
    }
    RefreshPointList();
}

void TDestinationForm::DeleteButtonClick()
{
    if (m_points.isEmpty())
        return;
    DestinationPoints(m_points).Delete(CurrentGridRow());
    RefreshPointList();
}

// ---------------------------------------------------------------- input rows

void TDestinationForm::setRowMode(int input, RuleMode mode)
{
    QRadioButton *b = mode == RuleMode::Alarm     ? AlarmRadioButtonBit[size_t(input)]
                      : mode == RuleMode::Warning ? WarningRadioButtonBit[size_t(input)]
                                                  : NonRadioButtonBit[size_t(input)];
    b->setChecked(true);
}

AlarmRules TDestinationForm::Rules() const
{
    AlarmRules rules;
    for (int i = 0; i < AlarmRules::InputCount; ++i) {
        const size_t n = size_t(i);
        rules.inputs[n] = AlarmRadioButtonBit[n]->isChecked()     ? RuleMode::Alarm
                          : WarningRadioButtonBit[n]->isChecked() ? RuleMode::Warning
                                                                   : RuleMode::None;
        rules.available[n] = m_available[n];
    }
    rules.inputsWritten = DigitalInputsGroupBox->isEnabled();
    rules.speedMode = AlarmSpeedRadioButton->isChecked()     ? RuleMode::Alarm
                      : WarningSpeedRadioButton->isChecked() ? RuleMode::Warning
                                                             : RuleMode::None;
    rules.speedLimit = MaxSpeed->text();
    rules.points = m_points;
    rules.email[0] = {Email1->text(), AlarmEmail1->isChecked(), WarningEmail1->isChecked()};
    rules.email[1] = {Email2->text(), AlarmEmail2->isChecked(), WarningEmail2->isChecked()};
    rules.sms[0] = {SMS1->text(), AlarmSMS1->isChecked(), WarningSMS1->isChecked()};
    rules.sms[1] = {SMS2->text(), AlarmSMS2->isChecked(), WarningSMS2->isChecked()};
    rules.defaults = m_defaults;
    return rules;
}

void TDestinationForm::rulesToControls(const AlarmRules &rules)
{
    for (int i = 0; i < AlarmRules::InputCount; ++i)
        setRowMode(i, rules.inputs[size_t(i)]);
    m_loadingControls = true;
    MaxSpeed->setText(rules.speedLimit);
    m_loadingControls = false;
    (rules.speedMode == RuleMode::Alarm     ? AlarmSpeedRadioButton
     : rules.speedMode == RuleMode::Warning ? WarningSpeedRadioButton
                                            : NonSpeedRadioButton)
        ->setChecked(true);
    m_points = rules.points;
    const struct
    {
        QLineEdit *edit;
        QCheckBox *alarm;
        QCheckBox *warning;
        const Recipient &r;
    } recipients[] = {
        {Email1, AlarmEmail1, WarningEmail1, rules.email[0]},
        {Email2, AlarmEmail2, WarningEmail2, rules.email[1]},
        {SMS1, AlarmSMS1, WarningSMS1, rules.sms[0]},
        {SMS2, AlarmSMS2, WarningSMS2, rules.sms[1]},
    };
    for (const auto &row : recipients) {
        row.edit->setText(row.r.destination);
        row.alarm->setChecked(row.r.alarm);
        row.warning->setChecked(row.r.warning);
    }
    m_loadedEmail = {rules.email[0].destination, rules.email[1].destination};
}

// ---------------------------------------------------------------- documents

void TDestinationForm::load(int objectId, const QByteArray &answer, const DeviceVariant *variant, MapPoint centre,
                            int scale, const ObjectDesc &object, bool inputs)
{
    // An input the object's configuration leaves unnamed shows its default
    // name, as the record filter lists it.
    for (int i = 0; i < AlarmRules::InputCount; ++i)
        LabelBit[size_t(i)]->setText(FilterDlg::ShownInputName(object, unsigned(i)));
    SetupMapPanel();
    m_mapPanel->SetCenterGps(centre, true);
    m_mapPanel->SetVisiblePoint(object.Rec.GetPosition());
    m_mapPanel->SetVisiblePointStyle("GREEN_CAR_00_S", false);
    m_mapPanel->SetVisiblePointEnabled(false);
    m_mapPanel->SetIsVisiblePoint(true);
    m_mapPanel->SetScale(scale);

    // The company's rules have no input rows: the group is off before the
    // loaded rules are taken as the state to compare with on closing.
    DigitalInputsGroupBox->setEnabled(inputs);
    AlarmRules rules = Rules();
    rules.available = m_available;
    const AlarmRulesDocument::ReadResult result = AlarmRulesDocument::Read(rules, answer, objectId, variant);
    if (variant) {
        m_available = rules.available;
        for (int i = 0; i < AlarmRules::InputCount; ++i) {
            const bool available = rules.available[size_t(i)];
            for (QWidget *w : std::initializer_list<QWidget *>{NonRadioButtonBit[size_t(i)],
                                                               AlarmRadioButtonBit[size_t(i)],
                                                               WarningRadioButtonBit[size_t(i)], LabelBit[size_t(i)]})
                w->setEnabled(available);
            LabelBit[size_t(i)]->setText(available
                                             ? FilterDlg::ShownInputName(ObjectDataStore.GetObject(objectId), unsigned(i))
                                             : text("Unavaliable", QStringLiteral("Nie dostępne")));
        }
    }
    rulesToControls(rules);
    // The names just shown may need a wider page.
    FitWidth();
    m_unreadable = result.outcome == AlarmRulesDocument::ReadOutcome::Unreadable;
    m_whole = result.whole;
    m_stoppedAt = result.stoppedAt;
    m_warnNotWhole = !m_whole;
    RefreshPointList();
    // Untouched is what the controls show now (a box may hold less than the
    // document did: that part then goes back as read).
    m_source = result.source;
    m_source.loaded = Rules();
    m_source.loaded.defaults = false;
}

void TDestinationForm::LoadConfig(int objectId, const QByteArray &configAnswer, const DeviceVariant &variant,
                                  MapPoint mapCentre, int mapScale, const ObjectDesc &object)
{
    load(objectId, configAnswer, &variant, mapCentre, mapScale, object, true);
}

void TDestinationForm::LoadConfig(int objectId, const QString &configAnswer, const DeviceVariant &variant,
                                  MapPoint mapCentre, int mapScale, const ObjectDesc &object)
{
    load(objectId, configAnswer.toUtf8(), &variant, mapCentre, mapScale, object, true);
}

void TDestinationForm::LoadCompanyConfig(const QByteArray &configAnswer, MapPoint mapCentre, int mapScale)
{
    const ObjectDesc company;
    load(-1, configAnswer, nullptr, mapCentre, mapScale, company, false);
}

void TDestinationForm::LoadCompanyConfig(const QString &configAnswer, MapPoint mapCentre, int mapScale)
{
    LoadCompanyConfig(configAnswer.toUtf8(), mapCentre, mapScale);
}

void TDestinationForm::GetConfig(QString &config) const
{
    config = CodePage::fromCp1250(AlarmRulesDocument::Write(Rules(), m_source).toUtf8());
}

bool TDestinationForm::RulesChanged() const
{
    return AlarmRulesDocument::Changed(Rules(), m_source);
}

// ---------------------------------------------------------------- handlers

void TDestinationForm::MaxSpeedChange()
{
    // A limit read from the server is shown as it is: the typing filter
    // would take the '-' off a negative one, and an OK that changed nothing
    // would then send it back changed.
    if (m_loadingControls) {
        m_speedText = MaxSpeed->text();
        return;
    }
    // The user types digits only; a negative limit read from the server
    // keeps its sign while the user edits its digits.
    const QString typed = MaxSpeed->text();
    const int sign = m_speedText.startsWith(QLatin1Char('-')) && typed.startsWith(QLatin1Char('-')) ? 1 : 0;
    const AlarmRulesDocument::Filtered digits =
        AlarmRulesDocument::FilterDigits(typed.mid(sign), std::max(0, MaxSpeed->cursorPosition() - sign));
    const QString filtered = digits.text.isEmpty() ? QString() : typed.left(sign) + digits.text;
    if (filtered != typed) {
        MaxSpeed->setText(filtered);
        MaxSpeed->setCursorPosition(digits.text.isEmpty() ? 0 : digits.caret + sign);
    }
    const QString limit = MaxSpeed->text();
    if (limit.isEmpty() || AlarmRulesDocument::SpeedLimitReadable(limit)) {
        m_speedText = limit;
        return;
    }
    // More than the rules' reader takes back: the box keeps the limit it had.
    const int caret = std::min(MaxSpeed->cursorPosition(), int(m_speedText.size()));
    MaxSpeed->setText(m_speedText);
    MaxSpeed->setCursorPosition(caret);
    tellSpeedTooLarge();
}

void TDestinationForm::SMS1Change()
{
    applyFilter(SMS1, &AlarmRulesDocument::FilterPhone);
}

void TDestinationForm::SMS2Change()
{
    applyFilter(SMS2, &AlarmRulesDocument::FilterPhone);
}

void TDestinationForm::AlarmSpeedRadioButtonClick()
{
    if (MaxSpeed->text().isEmpty())
        MaxSpeed->setText(QStringLiteral("120"));
}

void TDestinationForm::WarningSpeedRadioButtonClick()
{
    AlarmSpeedRadioButtonClick();
}

bool TDestinationForm::typedEmailsValid()
{
    const QLineEdit *edits[2] = {Email1, Email2};
    for (int i = 0; i < 2; ++i) {
        const QString address = edits[i]->text();
        if (address.isEmpty() || address == m_loadedEmail[size_t(i)] || AlarmRulesDocument::IsValidEmail(address))
            continue;
        Prompt::message(Prompt::Icon::Warning, text("Alert", QStringLiteral("Uwaga")),
                        text("BadEmail", QStringLiteral("Nieprawidłowy adres e-mail: %1")).arg(address));
        return false;
    }
    return true;
}

void TDestinationForm::OkButtonClick()
{
    const AlarmRules rules = Rules();
    // A limit the reader would refuse ends the reading of every rule after
    // it; the box keeps such limits out, and so does OK.
    const bool missing = AlarmRulesDocument::SpeedLimitMissing(rules);
    if (missing
        || (rules.speedMode != RuleMode::None && !AlarmRulesDocument::SpeedLimitReadable(rules.speedLimit))) {
        if (missing)
            Prompt::message(Prompt::Icon::Warning, text("Alert", QStringLiteral("Uwaga")),
                            text("NoSpeedLimit", QStringLiteral("Podaj prędkość maksymalną.")));
        else
            tellSpeedTooLarge();
        AlarmConfigPageControl->setCurrentWidget(GeneralTabSheet);
        MaxSpeed->setFocus();
        return;
    }
    if (!typedEmailsValid())
        return;
    done(QDialog::Accepted);
}

void TDestinationForm::tellSpeedTooLarge()
{
    Prompt::message(Prompt::Icon::Warning, text("Alert", QStringLiteral("Uwaga")),
                    text("SpeedTooLarge", QStringLiteral("Prędkość maksymalna nie może być większa niż %1."))
                        .arg(std::numeric_limits<int32_t>::max()));
}

void TDestinationForm::SetDefaultButtonClick()
{
    m_defaults = true;
    done(QDialog::Accepted);
    // Kept open (the rules were not saved, or the user chose to stay): the
    // next OK sends what the editor shows.
    if (!m_closed)
        m_defaults = false;
}

namespace {

// A question over the editor whose answer "Nie" is the default: nothing is
// written or lost by a key pressed unread.
Prompt::Request questionOver(QWidget *owner)
{
    Prompt::Request question;
    question.icon = Prompt::Icon::Question;
    question.buttons = Prompt::Buttons::YesNo;
    question.defaultAnswer = Prompt::Answer::No;
    question.caption = text("Alert", QStringLiteral("Uwaga"));
    question.owner = owner;
    return question;
}

} // namespace

bool TDestinationForm::mayWrite()
{
    Prompt::Request question = questionOver(this);
    // The writing keeps what it did not change; it names what of the
    // server's rules it cannot keep. The empty rules of "Domyślne" keep
    // nothing of them: every part is named (over empty rules none, and the
    // editor closes at once).
    QStringList lost = m_unreadable ? QStringList() : AlarmRulesDocument::Losses(Rules(), m_source);
    // Rules that could not be read are replaced whole, unseen; so are rules
    // read in part of which "Domyślne" finds nothing to name.
    if (m_unreadable || (m_defaults && !m_whole && lost.isEmpty())) {
        question.text = m_unreadable
                            ? text("SendUnreadRules",
                                   QStringLiteral("Zapisane na serwerze reguły nie zostały odczytane. Czy mimo to "
                                                  "zastąpić je regułami z tego okna?"))
                            : text("SendPartlyReadRules",
                                   QStringLiteral("Zapisane na serwerze reguły zostały odczytane tylko w części. Czy "
                                                  "mimo to zastąpić je wszystkie regułami z tego okna?"));
        return Prompt::show(question) == Prompt::Answer::Yes;
    }
    if (m_whole && lost.isEmpty())
        return true;
    // The parts that go are listed in the box's detail, which scrolls where
    // they are many; the sentence leading to them and the question stay in
    // view above it.
    for (QString &part : lost)
        part.prepend(QStringLiteral("- "));
    question.detail = lost.join(QLatin1Char('\n'));
    if (m_defaults && m_whole) {
        question.text = text("SendDefaultsLosingParts",
                             QStringLiteral("Reguły domyślne zastąpią reguły zapisane na serwerze i usuną z nich:"
                                            "\n\nCzy mimo to zapisać reguły domyślne?"));
    } else if (m_defaults) {
        question.text = text("SendDefaultsOverPartlyReadRules",
                             QStringLiteral("Zapisane na serwerze reguły zostały odczytane tylko w części: odczyt "
                                            "przerwał element %1. Reguły domyślne zastąpią je wszystkie i usuną z "
                                            "nich:\n\nCzy mimo to zapisać reguły domyślne?"))
                            .arg(m_stoppedAt);
    } else if (m_whole) {
        question.text = text("SendRulesLosingParts",
                             QStringLiteral("Zapis zmian usunie z reguł zapisanych na serwerze te części, których to "
                                            "okno nie może pokazać:\n\nCzy mimo to zapisać zmiany?"));
    } else {
        const QString losing =
            lost.isEmpty() ? QString()
                           : QStringLiteral("\n\n")
                                 + text("PartlyReadRulesLosingParts",
                                        QStringLiteral("Zapis usunie jednak z serwera te części reguł, których to okno "
                                                       "nie może pokazać:"));
        question.text = text("SendPartlyReadRulesKeepingRest",
                             QStringLiteral("Zapisane na serwerze reguły zostały odczytane tylko w części: odczyt "
                                            "przerwał element %1. To, czego nie odczytano, zostanie zapisane z "
                                            "powrotem tak, jak przyszło z serwera.%2\n\nCzy zapisać zmiany?"))
                            .arg(m_stoppedAt, losing);
    }
    return Prompt::show(question) == Prompt::Answer::Yes;
}

bool TDestinationForm::FormCloseQuery(int result)
{
    // Nothing to lose, nothing to write, when the rules are still as loaded.
    if (!RulesChanged())
        return true;
    if (result == QDialog::Accepted)
        return mayWrite();
    Prompt::Request question = questionOver(this);
    question.text = text("CloseDestionations", QStringLiteral("Dane nie zapisane. Czy mimo to zamknąć?"));
    return Prompt::show(question) == Prompt::Answer::Yes;
}

void TDestinationForm::done(int result)
{
    m_closed = false;
    // A second OK or Cancel while the rules are on their way waits for them.
    if (m_saving)
        return;
    if (!FormCloseQuery(result))
        return;
    // Rules as loaded are not sent: the server keeps its own, whole.
    if (result == QDialog::Accepted && m_saver && RulesChanged()) {
        QString rules;
        GetConfig(rules);
        m_saving = true;
        const bool saved = m_saver(rules);
        m_saving = false;
        // Not saved: the saver has told why; every edit stays for another OK.
        if (!saved)
            return;
    }
    m_closed = true;
    QDialog::done(result);
}

void TDestinationForm::FormActivate()
{
    m_defaults = false;
    SetupMapPanel();
    if (m_warnNotWhole) {
        m_warnNotWhole = false;
        const QString message =
            m_unreadable ? text("UnreadableRules", QStringLiteral("Nie można odczytać reguł zapisanych na serwerze. "
                                                                  "Okno pokazuje reguły domyślne."))
                         : text("PartlyReadRules",
                                QStringLiteral("Reguły zapisane na serwerze zostały odczytane tylko w części: dalsza "
                                               "ich część jest uszkodzona. Okno pokazuje to, co odczytano."));
        // After the window is up, and over it: at the editor's first
        // showing the window manager may not have made it the active
        // window yet, and a box over the window that is (the main window)
        // would raise that one over the editor.
        QTimer::singleShot(0, this, [this, message] {
            Prompt::Request told;
            told.icon = Prompt::Icon::Warning;
            told.caption = text("Alert", QStringLiteral("Uwaga"));
            told.text = message;
            told.owner = this;
            Prompt::show(told);
        });
    }
}

void TDestinationForm::FormResize()
{
    ButtonPanel->move((BottomPanel->width() - ButtonPanel->width()) / 2, 1);
}

void TDestinationForm::setVisible(bool visible)
{
    // Before the Show event, so that the focus goes to the page on top.
    if (visible && !isVisible())
        startEditing();
    QDialog::setVisible(visible);
}

void TDestinationForm::showEvent(QShowEvent *event)
{
    // On the screen it opens on, before Qt centres it there at its size.
    if (!event->spontaneous())
        FitWidth();
    QDialog::showEvent(event);
    // Each showing is one activation of the editor.
    if (!event->spontaneous())
        FormActivate();
    FormResize();
}

void TDestinationForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    ArrangeSides();
    FormResize();
}

bool TDestinationForm::event(QEvent *event)
{
    // What the pages or the map need has changed (a text, the map's strip).
    if (event->type() == QEvent::LayoutRequest)
        ArrangeSides();
    return QDialog::event(event);
}
