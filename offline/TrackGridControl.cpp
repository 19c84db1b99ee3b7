#include "offline/TrackGridControl.h"

#include "common/FileFailure.h"
#include "common/SXMLParcer.h"
#include "common/TextUtil.h"
#include "common/Translator.h"
#include "common/ReportStylesheets.h"
#include "common/ui/ColumnFit.h"
#include "common/ui/DocumentRenderer.h"
#include "platform/Prompt.h"
#include "platform/PrivateTempFolder.h"
#include "records/TrackDatabase.h"

#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTimer>

#include <cerrno>
#include <cmath>
#include <exception>
#include <iterator>

namespace {

constexpr int kColumns = 10;
constexpr int kDesignWidths[kColumns] = {20, 20, 76, 142, 325, 54, 64, 56, 58, 57};
constexpr int kPlaceMinWidth = 70;

QString driveWord()
{
    return Translate(QStringLiteral("OrvelClient*TrackGridControl*Drive"), QStringLiteral("jazda"));
}
QString toPlaceHeader()
{
    return Translate(QStringLiteral("OrvelClient*TrackGridControl*ToPlace"), QStringLiteral("Do miejsce:"));
}
QString totalTitle()
{
    return Translate(QStringLiteral("OrvelClient*TrackGridControl*Total"), QStringLiteral("Łącznie"));
}


QString fixed(double v, int decimals)
{
    return QString::number(v, 'f', decimals);
}

// The stop mark drawn before a place name: a blue road sign with a white P.
const QPixmap &parkingPicture()
{
    static const QPixmap picture = [] {
        QPixmap p(32, 32);
        p.fill(Qt::transparent);
        QPainter painter(&p);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(QColor(0, 84, 166));
        painter.setPen(QPen(Qt::white, 2));
        painter.drawRoundedRect(QRectF(1, 1, 30, 30), 5, 5);
        QFont f = painter.font();
        f.setBold(true);
        f.setPixelSize(24);
        painter.setFont(f);
        painter.drawText(QRect(0, 0, 32, 32), Qt::AlignCenter, QStringLiteral("P"));
        return p;
    }();
    return picture;
}

// Draws the cells of the trip grid: cream even rows, bold places and fuel,
// a red drain cell, red private drivers and the stop mark before places.
class TrackGridPainter : public QStyledItemDelegate
{
public:
    TrackGridPainter(TrackGridControl *control, QObject *parent) : QStyledItemDelegate(parent), m_control(control) {}

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const int r = index.row();
        const int c = index.column();
        const QTableWidget *grid = m_control->Grid();
        const QString text = index.data(Qt::DisplayRole).toString();

        QColor brush = Qt::white;
        QColor font = Qt::black;
        bool bold = false;
        bool italic = false;
        if (r % 2 == 0 || r == grid->rowCount() - 1)
            brush = QColor(0xFF, 0xFB, 0xF0);
        if (r != 0) {
            switch (c) {
            case 4:
                if (text != driveWord())
                    bold = true;
                else
                    italic = true;
                break;
            case 3: italic = true; break;
            case 5:
                if (r % 2 == 1) {
                    italic = true;
                    font = QColor(0xC0, 0xC0, 0xC0);
                }
                break;
            case 8: bold = true; break;
            case 9:
                bold = true;
                if (!text.isEmpty()) {
                    font = Qt::white;
                    brush = Qt::red;
                }
                break;
            default: break;
            }
        }
        if (option.state & QStyle::State_Selected) {
            font = Qt::white;
            brush = Qt::blue;
        }
        if (r == 0)
            brush = QApplication::palette().color(QPalette::Button);
        if (!m_control->HasTrips()) {
            QStyledItemDelegate::paint(painter, option, index);
            return;
        }
        if (c == 2 && m_control->IsPrivateDriveRow(r))
            font = Qt::red;

        painter->save();
        const QRect cell = option.rect;
        int textLeft = cell.left() + 2;
        painter->fillRect(cell, brush);
        if (c == 4 && r != 0 && text != driveWord() && text != toPlaceHeader() && text != totalTitle()) {
            const int side = cell.height() - 2;
            painter->drawPixmap(QRect(cell.left() + 1, cell.top() + 1, side, side), parkingPicture());
            textLeft += cell.height() + 1;
        }
        QFont f = option.font;
        f.setBold(bold);
        f.setItalic(italic);
        painter->setFont(f);
        painter->setPen(font);
        const QRect clip = cell.adjusted(textLeft - cell.left(), 1, -1, -1);
        painter->setClipRect(clip);
        painter->drawText(clip, Qt::AlignLeft | Qt::AlignVCenter, text);
        painter->restore();
    }

private:
    TrackGridControl *m_control;
};

// The stylesheet's arrow picture copied beside the report, as a new file
// made exclusively (never through a link at the name).
void CopyPicture(const QString &source, const QString &target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return;
    QFile out;
    if (PrivateTempFolder::CreateFile(out, target))
        out.write(in.readAll());
}

} // namespace

TrackGridControl::TrackGridControl(QTableWidget *grid) : QObject(grid), m_grid(grid)
{
    m_grid->setItemDelegate(new TrackGridPainter(this, this));
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->viewport()->installEventFilter(this);
    // The columns the user sizes keep their widths through the fits.
    m_userWidths = new ColumnFit::UserWidths(m_grid->horizontalHeader());
    // A double click on a border gives the column its texts' width and
    // hands it back to the fits (UserWidths, connected first); the fit
    // follows at once, so that the place column takes up the room left
    // again instead of a blank at the grid's right until its next resize.
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionHandleDoubleClicked, this, [this] { FitColumns(); });
    connect(m_grid, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (row == previousRow)
            return;
        // Making a row current is the grid's click.
        m_rowJustChanged = true;
        GridClick();
    });
    connect(m_grid, &QTableWidget::cellClicked, this, [this](int, int) {
        // The view does not scroll the row a click makes current: one half
        // hidden at the grid's edge is brought wholly into view, once a
        // second click of a double click can no longer land on another row.
        QTimer::singleShot(QApplication::doubleClickInterval(), this,
                           [this] { m_grid->scrollTo(m_grid->currentIndex()); });
        // A click that changed the row was sent already.
        if (!m_rowJustChanged)
            GridClick();
        m_rowJustChanged = false;
    });
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, [this](int, int) { GridDblClick(); });
}

TrackGridControl::~TrackGridControl() = default;

void TrackGridControl::DesignGrid(QTableWidget *grid)
{
    grid->setColumnCount(kColumns);
    grid->setRowCount(2);
    grid->horizontalHeader()->setVisible(false);
    grid->verticalHeader()->setVisible(false);
    grid->verticalHeader()->setDefaultSectionSize(18);
    grid->verticalHeader()->setMinimumSectionSize(18);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setShowGrid(true);
    grid->horizontalHeader()->setSectionsMovable(true);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    for (int c = 0; c < kColumns; ++c)
        grid->setColumnWidth(c, kDesignWidths[c]);
}

bool TrackGridControl::HasTrips() const
{
    return m_source.tracks && m_source.tracks->GetTripCount() > 0;
}

bool TrackGridControl::IsPrivateDriveRow(int row) const
{
    if (!HasTrips() || row < 0 || size_t(row) >= m_rowTrips.size())
        return false;
    const int trip = m_rowTrips[size_t(row)];
    return trip >= 0 && trip < m_source.tracks->GetTripCount() && m_source.tracks->GetTrip(trip).IsPrivateDrive();
}

int TrackGridControl::TripOfRow(int row, int rowCount)
{
    if (row < 2 || row >= rowCount - 2)
        return -1;
    return (row - 2) / 2;
}

void TrackGridControl::setText(int row, int column, const QString &text)
{
    QTableWidgetItem *item = m_grid->item(row, column);
    if (!item)
        m_grid->setItem(row, column, new QTableWidgetItem(text));
    else
        item->setText(text);
}

QString TrackGridControl::text(int row, int column) const
{
    const QTableWidgetItem *item = m_grid->item(row, column);
    return item ? item->text() : QString();
}

void TrackGridControl::makeCurrent(int row)
{
    m_grid->setCurrentCell(row, m_grid->currentColumn() < 0 ? 0 : m_grid->currentColumn());
    m_rowJustChanged = false;
}

void TrackGridControl::Refresh()
{
    static const char *const headers[kColumns - 2][2] = {
        {"Driver", "Kierowca"}, {"ToTime", "Do czas:"},  {"ToPlace", "Do miejsce:"},
        {"Time", "Czas"},       {"Distance", "Dystans"}, {"VAvg", "V. średnie"},
        {"Filling", "Tankowanie"}, {"Empting", "Ubytek paliwa"}};
    if (m_provider)
        m_source = m_provider();
    // A refill sends no selection (the counter stays raised until the rows
    // are in place): the rows it makes current, or that move as rows go,
    // are not the user's choice. The data module tells the views the
    // followed record after its build.
    ++m_counter;
    // Every cell is written anew: a cell this fill does not name is empty,
    // not a leftover of an earlier period's trips (which the trip report
    // would carry too). The row tables start over the same way.
    m_grid->clearContents();
    m_rowTimes.clear();
    m_rowTrips.clear();
    m_grid->setColumnCount(kColumns);
    if (m_grid->rowCount() < 1)
        m_grid->setRowCount(1);
    setText(0, 0, QString());
    setText(0, 1, QString());
    for (int c = 2; c < kColumns; ++c)
        setText(0, c,
                Translate(QStringLiteral("OrvelClient*TrackGridControl*") + QLatin1String(headers[c - 2][0]),
                          QString::fromUtf8(headers[c - 2][1])));

    const TrackDatabase *db = m_source.tracks;
    const int n = db ? db->GetTripCount() : 0;
    if (n == 0) {
        m_grid->setRowCount(2);
        makeCurrent(1);
        --m_counter;
        m_baseWidths.assign(std::begin(kDesignWidths), std::end(kDesignWidths));
        m_baseWidths[4] = kPlaceMinWidth;
        FitColumns();
        WriteTraceReport();
        return;
    }
    const double corr = m_source.correctionDays;
    const int rows = 2 * n + 4;
    m_grid->setRowCount(rows);
    m_rowTimes.assign(size_t(rows), 0.0);
    m_rowTrips.assign(size_t(rows), 0);

    // Times to the whole second their durations are counted from
    // (TextUtil::WholeSecondTime): each row's time less the one before is
    // the duration shown.
    setText(1, 3, TextUtil::DateTimeToStr(TextUtil::WholeSecondTime(db->GetTripStart(0, corr))));
    setText(1, 4, db->GetTrip(0).startPlace);
    setText(1, 5, QString());
    setText(1, 6, QString());
    setText(1, 7, QString());
    m_rowTimes[0] = 0;

    for (int i = 0; i < n; ++i) {
        const IbTrackRecord &trip = db->GetTrip(i);
        const int stop = 2 * i + 1;
        const double start = db->GetTripStart(i, corr);
        const double end = db->GetTripEnd(i, corr);
        setText(stop, 3, TextUtil::DateTimeToStr(TextUtil::WholeSecondTime(start)));
        if (trip.fuelFilled > 0)
            setText(stop, 8, fixed(trip.fuelFilled, 1) + QStringLiteral(" l."));
        if (trip.fuelDrained > 0)
            setText(stop, 9, fixed(trip.fuelDrained, 1) + QStringLiteral(" l."));
        if (i > 0)
            setText(stop, 5, TextUtil::DurationTextBetween(db->GetTripEnd(i - 1, corr), start));

        const int row = 2 * i + 2;
        m_rowTrips[size_t(row)] = i;
        setText(row, 2, m_source.driverName ? m_source.driverName(trip.driverId)
                                            : QStringLiteral("ID-") + QString::number(trip.driverId));
        setText(row, 3, TextUtil::DateTimeToStr(TextUtil::WholeSecondTime(end)));
        setText(row, 4, driveWord());
        setText(row, 5, TextUtil::DurationText(trip.driveSeconds));
        setText(row, 6, fixed(trip.distance, 3) + QStringLiteral(" km"));
        setText(row, 7, trip.driveSeconds > 0 ? fixed(trip.distance / (trip.driveSeconds / 3600.0), 1) + QStringLiteral(" km/h")
                                               : QString());
        setText(row + 1, 4, trip.endPlace);
        m_rowTimes[size_t(2 * i + 1)] = start;
        m_rowTimes[size_t(2 * i + 2)] = end;
    }
    setText(2 * n + 1, 4, db->GetTrip(n - 1).endPlace);

    const int totals = 2 * n + 2;
    setText(totals, 4, totalTitle());
    setText(totals, 5, TextUtil::DaysDurationText(db->GetDriveSeconds() / 86400.0));
    setText(totals, 6, fixed(db->GetDistance(), 3) + QStringLiteral(" km"));
    if (db->GetFilled() > 0)
        setText(totals, 8, fixed(db->GetFilled(), 1));
    if (db->GetDrained() > 0)
        setText(totals, 9, fixed(db->GetDrained(), 1));

    setText(totals + 1, 4,
            Translate(QStringLiteral("OrvelClient*TrackGridControl*TotalBreakTime"), QStringLiteral("Łącznie czas postoju")));
    // The period less the drive time, made whole seconds once.
    setText(totals + 1, 5,
            TextUtil::DaysDurationText(TextUtil::WholeSecondTime(m_source.periodTo)
                                       - TextUtil::WholeSecondTime(m_source.periodFrom)
                                       - db->GetDriveSeconds() / 86400.0));

    makeCurrent(2);
    --m_counter;

    // Columns 5 to 9 start from the width of a sample text, columns 0 to 3
    // from their design widths; the place column takes what the others
    // leave, at least 70 pixels, as the window's resize has it.
    static const char *const samples[] = {"999 h 99 min 67 sec", "9999.999 km.", "999.9 km/h ", "999.9 l ", "999.9 l"};
    const QFontMetrics fm(m_grid->font());
    m_baseWidths.assign(std::begin(kDesignWidths), std::end(kDesignWidths));
    m_baseWidths[4] = kPlaceMinWidth;
    for (int c = 5; c < kColumns; ++c)
        m_baseWidths[size_t(c)] = fm.horizontalAdvance(QString::fromLatin1(samples[c - 5])) + 5;
    FitColumns();

    WriteTraceReport();
}

void TrackGridControl::FitColumns()
{
    if (m_baseWidths.empty())
        return;
    ColumnFit::Options options;
    // The painter draws places and fuel bold, its text 2 pixels in and
    // clipped 1 pixel before the cell's right edge; a stop's place has the
    // parking picture (a square of the row height) before it.
    options.bold = true;
    options.padding = 2 + 1 + 4;
    options.extra.assign(kColumns, 0);
    options.extra[4] = m_grid->verticalHeader()->defaultSectionSize() + 1;
    options.stretch = 4;
    m_userWidths->Fit(m_grid, m_baseWidths, options);
    m_fittedWidth = m_grid->viewport()->width();
}

bool TrackGridControl::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_grid->viewport() && event->type() == QEvent::Resize
        && m_grid->viewport()->width() != m_fittedWidth)
        FitColumns();
    return QObject::eventFilter(watched, event);
}

void TrackGridControl::SelectAt(double dateTime, int64_t)
{
    ++m_counter;
    for (size_t r = 1; r < m_rowTimes.size(); ++r) {
        if (dateTime <= m_rowTimes[r]) {
            makeCurrent(int(r));
            break;
        }
    }
    --m_counter;
}

void TrackGridControl::GridClick()
{
    const int row = m_grid->currentRow();
    if (row < 1 || size_t(row - 1) >= m_rowTimes.size())
        return;
    if (m_counter > 0 || !m_hub)
        return;
    ++m_counter;
    try {
        m_hub->Select(this, m_rowTimes[size_t(row - 1)], -1);
    } catch (const std::exception &e) {
        Prompt::message(Prompt::Icon::Warning, QStringLiteral("Exception"),
                        QStringLiteral("Exception: ") + QString::fromLocal8Bit(e.what())
                            + QStringLiteral("\roffline\\TrackGridControl:76"));
    }
    --m_counter;
}

void TrackGridControl::GridDblClick()
{
    if (m_source.showTripView)
        m_source.showTripView();
}

QString TrackGridControl::StylesheetFolder()
{
    return ReportStylesheets::FolderFromSettings(QStringLiteral("PL"));
}

QByteArray TrackGridControl::TraceReportText(const QString &folder) const
{
    const QString drive = driveWord();
    // Place names and drivers come from the server and the user: escaped as
    // every element text of the summary report, so "&" or "<" cannot break
    // the document.
    QString doc = QStringLiteral("<TRACE>");
    for (int r = 1; r < m_grid->rowCount(); ++r) {
        doc += QStringLiteral("<ROW><DRIVER>") + XMLParcer::EscapeText(text(r, 2)) + QStringLiteral("</DRIVER>");
        doc += QStringLiteral("<TO_TIME>") + text(r, 3) + QStringLiteral("</TO_TIME>");
        doc += QStringLiteral("<PLACE>") + XMLParcer::EscapeText(text(r, 4)) + QStringLiteral("</PLACE>");
        doc += QStringLiteral("<TIME>") + text(r, 5) + QStringLiteral("</TIME>");
        doc += QStringLiteral("<DISTANCE>") + text(r, 6) + QStringLiteral("</DISTANCE>");
        doc += QStringLiteral("<V_AVG>") + text(r, 7) + QStringLiteral("</V_AVG>");
        doc += QStringLiteral("<FILLINGS>") + text(r, 8) + QStringLiteral("</FILLINGS>");
        doc += QStringLiteral("<EMPTINGS>") + text(r, 9) + QStringLiteral("</EMPTINGS>");
        doc += QStringLiteral("<DRIVE>") + (text(r, 4) == drive ? QStringLiteral("1") : QStringLiteral("0"))
            + QStringLiteral("</DRIVE></ROW>");
    }
    doc += QStringLiteral("</TRACE>");
    // Written as text, as the summary report is: line breaks are CR LF.
    QByteArray out = "<?xml version=\"1.0\" encoding =\"utf-8\"?>\r\n";
    out += "<?xml-stylesheet type=\"text/xsl\" href=\"";
    out += folder.toUtf8();
    out += "\\report03.xsl\"?>";
    out += doc.toUtf8();
    out += "\r\n";
    return out;
}

bool TrackGridControl::WriteTraceReport()
{
    // The message, then the file (or the folder) and the system's reason.
    const auto cannotCreate = [](const QString &path, const QString &reason) {
        Prompt::message(Prompt::Icon::Warning, QString(),
                        FileFailure::WithReason(Translate(QStringLiteral("OrvelClient*TrackGridControl*CannotCreateFile"),
                                                          QStringLiteral("Nie można utworzyć pliku!")),
                                                FileFailure::FailureText(path, false, reason)));
        return false;
    };
    if (!m_hub)
        return false;
    // No free temporary name (no private folder could be made): the hub
    // tries again at the next refill.
    const QString fileName = m_hub->GetTraceFileName();
    if (fileName.isEmpty())
        return cannotCreate(QDir::tempPath(), qt_error_string(ENOENT));
    const QString folder = StylesheetFolder();
    // The arrow picture of the stylesheet goes beside the report, where the
    // page finds it; the language folder is found whatever the letter case
    // of LanguageName. A failed copy is not an error.
    const QString source = DocumentRenderer::ResolveLocalPath(folder + QStringLiteral("\\arrow.gif"), QString());
    const QString target = QFileInfo(fileName).absolutePath() + QStringLiteral("/arrow.gif");
    if (QFileInfo(source).isFile() && QFileInfo(source).absoluteFilePath() != QFileInfo(target).absoluteFilePath())
        CopyPicture(source, target);
    // Made anew each time, never written through whatever lies at the name.
    QFile file;
    if (!PrivateTempFolder::CreateFile(file, fileName)) {
        const int error = errno;
        return cannotCreate(fileName, qt_error_string(error));
    }
    const QByteArray bytes = TraceReportText(folder);
    QString reason;
    const bool written = PrivateTempFolder::WriteAll(file, bytes, &reason);
    file.close();
    // A report cut short (a full disk) is told as one that was not made.
    return written || cannotCreate(fileName, reason);
}
