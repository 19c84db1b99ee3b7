// A history window's charts draw only where there is something to draw
// into: opening the window, going through its chart pages and its buttons,
// resizing it down to its least size and up again, hiding and showing its
// panels, rebuilding and closing it, Qt says nothing of a painter (a chart
// replotted into a paint buffer of no size warns of an inactive painter).
#include "mapui/VclMapControlBar.h"
#include "offline/CSOfflineDlg.h"
#include "offline/ItineraryData.h"
#include "records/PrvOrvelProperties.h"
#include "tests/offline/BuiltHistoryWindow.h"
#include "tests/offline/ChartFixture.h"
#include "tests/offline/RecordBlock.h"
#include "tests/support/TestEnv.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QStringList>
#include <QTabWidget>

#include <memory>

namespace {

// Every message Qt gives while one lives.
class QtMessages
{
public:
    QtMessages()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&QtMessages::Take);
    }
    ~QtMessages()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QtMessages(const QtMessages &) = delete;
    QtMessages &operator=(const QtMessages &) = delete;

    // The messages that speak of painting.
    QStringList Painting() const
    {
        QStringList out;
        for (const QString &m : m_all)
            if (m.contains(QLatin1String("paint"), Qt::CaseInsensitive) || m.contains(QLatin1String("QCP")))
                out << m;
        return out;
    }

private:
    static void Take(QtMsgType, const QMessageLogContext &, const QString &text)
    {
        if (s_current)
            s_current->m_all << text;
    }

    static inline QtMessages *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_all;
};

void Settle()
{
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();
}

} // namespace

TEST(ChartPainting, AHistoryWindowsLifePrintsNoPainterWarning)
{
    TestEnv::RegistrySandbox registry;
    // Records two minutes apart with the engine and ignition on from the
    // fifth, two drivers, and two trips.
    HistoryWindowData d;
    for (int i = 0; i < 40; ++i) {
        RecordBlock::Rec r{.id = 100 + i, .local = RecordBlock::kStart + i * RecordBlock::kStep, .speed = 2 * i,
                           .lon = 19000000 + 100 * i, .lat = 52000000};
        r.inputs = i >= 4 ? 0x60 : 0;
        r.driver = i < 20 ? 5 : 6;
        r.temp = 20 + i % 3;
        d.records.push_back(r);
    }
    d.trips = ChartFixture::tripAnswer({
        ChartFixture::Seg{370, 380, ChartFixture::kEngine, 5, 0, 0, 7, "Baza", "Klient"},
        ChartFixture::Seg{391, 399, ChartFixture::kEngine, 4, 0, 0, 7, "Klient", "Baza"},
    });
    d.from = RecordBlock::kStart;
    d.to = RecordBlock::kStart + 2.0 / 24;
    d.object = QStringLiteral("Bus");

    QtMessages messages;
    std::unique_ptr<TCSOfflineForm> window = OpenBuiltHistoryWindow(QSize(1200, 800), d);
    Settle();
    const QStringList opened = messages.Painting();

    // Every chart page in turn, and the chart buttons on each.
    for (int page = 0; page < window->GraphPageControl->count(); ++page) {
        window->GraphPageControl->setCurrentIndex(page);
        Settle();
        window->GraphZoomInButtonClick();
        window->GraphScrollLeftButtonClick();
        window->GraphUndoZoomButtonClick();
        Settle();
    }
    const QStringList paged = messages.Painting().mid(opened.size());

    // Resized down to the least size, a sliver, and up again; the panels
    // hidden (the map alone) and shown again; rebuilt.
    for (const QSize size : {window->minimumSize(), QSize(700, 450), QSize(1600, 1000), QSize(1200, 800)}) {
        window->resize(size);
        Settle();
    }
    window->SetPanelsVisible(false, false, true, false, false);
    Settle();
    window->SetPanelsVisible(true, true, true, true, true);
    Settle();
    window->Module()->LoadData(d.object);
    Settle();
    const QStringList resized = messages.Painting().mid(opened.size() + paged.size());

    window->close();
    Settle();
    window.reset();
    Settle();
    const QStringList closed = messages.Painting().mid(opened.size() + paged.size() + resized.size());

    EXPECT_EQ(opened.size(), 0) << "opening: " << opened.join(QStringLiteral(" | ")).left(300).toStdString();
    EXPECT_EQ(paged.size(), 0) << "paging: " << paged.join(QStringLiteral(" | ")).left(300).toStdString();
    EXPECT_EQ(resized.size(), 0) << "resizing: " << resized.join(QStringLiteral(" | ")).left(300).toStdString();
    EXPECT_EQ(closed.size(), 0) << "closing: " << closed.join(QStringLiteral(" | ")).left(300).toStdString();
}
