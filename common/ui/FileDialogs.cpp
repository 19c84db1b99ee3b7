#include "common/ui/FileDialogs.h"

#include "common/ui/ScreenFit.h"

#include <QDateTime>
#include <QEvent>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QScrollBar>
#include <QStyle>
#include <QTreeView>

#include <algorithm>

namespace FileDialogs {

namespace {

// The file-system model's columns of sizes, kinds of file and modification
// times.
constexpr int kSizeColumn = 1;
constexpr int kTypeColumn = 2;
constexpr int kDateColumn = 3;

// The file-system model as it is, but for the texts of its dates and file
// sizes, which it writes in the system's locale ("0 bytes").
class LocaleProxy : public QIdentityProxyModel
{
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role == Qt::DisplayRole && files) {
            const QModelIndex source = mapToSource(index);
            if (index.column() == kDateColumn)
                return DateText(files->lastModified(source));
            // A folder has no size shown.
            if (index.column() == kSizeColumn && !files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
        }
        return QIdentityProxyModel::data(index, role);
    }
};

// What the date column needs: its heading, and the widest date of the year
// (each month's short name once, at two-digit days and hours).
int DateColumnNeed(const QTreeView &view)
{
    const QHeaderView *header = view.header();
    const QStyle *style = view.style();
    const QString heading = view.model()->headerData(kDateColumn, Qt::Horizontal).toString();
    const int headingNeed = header->fontMetrics().horizontalAdvance(heading)
                            + 2 * style->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header)
                            + style->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, header);
    int widest = 0;
    for (int month = 1; month <= 12; ++month) {
        const QDateTime time(QDate(2000, month, 28), QTime(20, 48));
        widest = std::max(widest, view.fontMetrics().horizontalAdvance(DateText(time)));
    }
    // The item's text margins, as the view's delegate leaves them.
    const int cellNeed = widest + 2 * (style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 1) + 4;
    return std::max(headingNeed, cellNeed);
}

// Keeps the columns of a file dialog's detail view wide enough for their
// texts: the dates, the sizes and the kinds of file (Qt sizes the latter for
// "mp3Folder", which cuts "Zwykły plik tekstowy"). It fits them at the
// dialog's showing, when a folder has been read and whenever the view
// changes its size; what they take comes off the names' column where the
// view is too narrow for all, down to half the width that column had.
class DetailColumns : public QObject
{
public:
    static constexpr const char *kName = "DetailColumns";

    DetailColumns(QTreeView *view, const QFileSystemModel *files)
        : QObject(view), m_view(view), m_names(view->header()->sectionSize(0))
    {
        setObjectName(QLatin1String(kName));
        view->installEventFilter(this);
        // Once the view has its new rows.
        connect(files, &QFileSystemModel::directoryLoaded, this, &DetailColumns::Fit, Qt::QueuedConnection);
    }

    void Fit()
    {
        QHeaderView *header = m_view->header();
        const QAbstractItemView *cells = m_view; // the rows shown now
        for (const int c : {kSizeColumn, kTypeColumn, kDateColumn}) {
            if (c >= header->count() || header->isSectionHidden(c))
                continue;
            const int need = c == kDateColumn ? DateColumnNeed(*m_view)
                                              : std::max(header->sectionSizeHint(c), cells->sizeHintForColumn(c));
            if (header->sectionSize(c) < need)
                header->resizeSection(c, need);
        }
        int room = m_view->maximumViewportSize().width();
        if (m_view->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
            room -= m_view->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_view->verticalScrollBar());
        int total = 0;
        for (int c = 0; c < header->count(); ++c)
            if (!header->isSectionHidden(c))
                total += header->sectionSize(c);
        const int names = header->sectionSize(0);
        if (total > room && !header->isSectionHidden(0) && names > m_names / 2)
            header->resizeSection(0, std::max(m_names / 2, names - (total - room)));
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_view && event->type() == QEvent::Resize)
            Fit();
        return false;
    }

private:
    QTreeView *m_view;
    int m_names;
};

} // namespace

QString DateText(const QDateTime &time)
{
    return QLocale().toString(time, QStringLiteral("d MMM yyyy HH:mm"));
}

void KeepOnScreen(QFileDialog *dialog)
{
    if (!dialog)
        return;
    ScreenFit::Keep(dialog);
    ScreenFit::CentreOnOwnerAtEveryShowing(dialog);
}

void Prepare(QFileDialog *dialog)
{
    if (!dialog)
        return;
    // Qt's dialog: its detail view. A native dialog has none.
    auto *view = dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    auto *fit = static_cast<DetailColumns *>(
        view->findChild<QObject *>(QLatin1String(DetailColumns::kName), Qt::FindDirectChildrenOnly));
    if (!fit) {
        const auto *files = qobject_cast<const QFileSystemModel *>(view->model());
        if (!files || dialog->proxyModel())
            return;
        // A new model resets the view's columns: their widths are kept.
        QHeaderView *header = view->header();
        const QByteArray columns = header->saveState();
        dialog->setProxyModel(new LocaleProxy(dialog));
        header->restoreState(columns);
        fit = new DetailColumns(view, files);
    }
    fit->Fit();
}

} // namespace FileDialogs
