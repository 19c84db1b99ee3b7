// A window's saved splitter states (WindowPlacement::SavedSplit) and the
// fitting of a saved split to the room its splitter has
// (WindowPlacement::FitSplit). The input is the splitter's orientation, its
// number of panes, which of them are shown, the room, each pane's least
// size, then the state's bytes (as the registry value holds them, decoded).
// Checked: a state taken has that many panes, none below 0 but for Qt's -1
// of a pane never laid out, and all of them together no larger than a
// window can be; fitted, from the sizes taken or
// from any ints the state holds, the panes that take part (shown, saved
// above 0) fill the room exactly, each between 0 and its saved size in less
// room, and every other pane keeps its size; a real splitter given the
// sizes taken, then the fitted ones, lays its panes out (Qt's layout of
// panes summing past an int runs without end: the fuzzer's time-out).
#include "common/ui/WindowPlacement.h"
#include "tests/fuzz/FuzzSupport.h"

#include <QDataStream>
#include <QIODevice>
#include <QLabel>
#include <QSplitter>
#include <QtEndian>

#include <algorithm>

namespace {

constexpr int kMostPanes = 6;

// The ints after a state's mark, version and count, as many as there are
// panes (fewer where the bytes end first), whatever they are.
QList<int> RawSizes(const QByteArray &state, int panes)
{
    QList<int> sizes;
    for (qsizetype at = 12; at + 4 <= state.size() && sizes.size() < panes; at += 4)
        sizes << qFromBigEndian<qint32>(state.constData() + at);
    return sizes;
}

void CheckFit(const QList<int> &saved, const QList<bool> &shown, int room)
{
    const QList<int> sizes = WindowPlacement::FitSplit(saved, shown, room);
    FUZZ_CHECK(sizes.size() == saved.size());
    long long total = 0;
    long long fitted = 0;
    bool takes = false;
    for (qsizetype i = 0; i < saved.size(); ++i)
        if (shown.value(i) && saved[i] > 0) {
            takes = true;
            total += saved[i];
            fitted += sizes[i];
        }
    const bool fits = room > 0 && takes && total != room;
    for (qsizetype i = 0; i < saved.size(); ++i) {
        if (!fits || !shown.value(i) || saved[i] <= 0) {
            FUZZ_CHECK(sizes[i] == saved[i]);
            continue;
        }
        FUZZ_CHECK(sizes[i] >= 0 && sizes[i] <= room);
        if (total > room)
            FUZZ_CHECK(sizes[i] <= saved[i]);
    }
    if (fits)
        FUZZ_CHECK(fitted == room);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzSetUp();
    FuzzInput in(data, size);
    const Qt::Orientation orientation = in.TakeBool() ? Qt::Horizontal : Qt::Vertical;
    const int panes = in.TakeRange(0, kMostPanes);
    const quint8 shownPanes = in.Take<quint8>();
    const int room = in.Take<qint32>();
    QList<int> least;
    QList<bool> shown;
    for (int i = 0; i < panes; ++i) {
        least << in.TakeRange(0, 400);
        shown << bool(shownPanes & (1u << i));
    }
    const QByteArray state = in.TakeRest();

    const std::optional<QList<int>> taken = WindowPlacement::SavedSplit(state, orientation, panes);
    if (taken) {
        FUZZ_CHECK(taken->size() == panes);
        long long total = 0;
        for (const int pane : *taken) {
            FUZZ_CHECK(pane >= -1 && pane <= QWIDGETSIZE_MAX);
            total += std::max(0, pane);
        }
        FUZZ_CHECK(total <= QWIDGETSIZE_MAX);
    }
    const QList<int> raw = RawSizes(state, panes);
    CheckFit(raw, shown.mid(0, raw.size()), room);
    if (!taken)
        return 0;
    CheckFit(*taken, shown, room);

    // As the window gives them: the sizes taken, then fitted to its room.
    QSplitter splitter(orientation);
    splitter.setChildrenCollapsible(false);
    for (int i = 0; i < panes; ++i) {
        auto *pane = new QLabel(&splitter);
        pane->setMinimumSize(least[i], least[i]);
        pane->setVisible(shown[i]);
        splitter.addWidget(pane);
    }
    const int length = std::clamp(room, 1, 4000);
    splitter.resize(orientation == Qt::Horizontal ? QSize(length, 100) : QSize(100, length));
    // Read as Qt reads them, with the splitter's own settings after them.
    QByteArray given;
    QDataStream out(&given, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_0);
    out << qint32(0xff) << qint32(1) << *taken;
    FUZZ_CHECK(splitter.restoreState(given + splitter.saveState().mid(12 + 4 * panes)));
    splitter.setSizes(WindowPlacement::FitSplit(*taken, shown, length));
    for (const int pane : splitter.sizes())
        FUZZ_CHECK(pane >= 0);
    return 0;
}
