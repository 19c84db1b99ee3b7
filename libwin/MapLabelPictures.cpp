#include "libwin/MapLabelPictures.h"

#include "libwin/MapGDIDrawing.h"

#include <QCoreApplication>
#include <QFontMetrics>
#include <QHash>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <atomic>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The halo: each pixel is as covered as the nearest text pixel, less the
// part of 1.5 pixels its distance takes away (the text's shape grown by 1.5
// pixels), over the text pixels within two of it; `less` is (distance - 1.5)
// in 1/255. The taps fall in five rings of one distance each: the centre, the four
// next pixels, the four diagonal ones, the four two away and the eight a
// knight's move away.
struct Offset
{
    int dx, dy;
};
struct Ring
{
    int less;
    int count;
    Offset taps[8];
};
const Ring kRings[] = {
    {-382, 1, {{0, 0}}},
    {-127, 4, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
    {-22, 4, {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}}},
    {128, 4, {{2, 0}, {-2, 0}, {0, 2}, {0, -2}}},
    {188, 8, {{2, 1}, {2, -1}, {-2, 1}, {-2, -1}, {1, 2}, {-1, 2}, {1, -2}, {-1, -2}}},
};

// The most covered of a ring's source pixels for each pixel of a row. A
// tap's share only grows with its source's coverage, so the ring's best
// share is the share of its most covered pixel: one pass of the share per
// ring, not one per tap.
void RowMax(const uint8_t *const *srcs, int n, uint8_t *__restrict out, int w)
{
    int x = 0;
#ifdef __SSE2__
    for (; x + 16 <= w; x += 16) {
        __m128i m = _mm_loadu_si128(reinterpret_cast<const __m128i *>(srcs[0] + x));
        for (int i = 1; i < n; ++i)
            m = _mm_max_epu8(m, _mm_loadu_si128(reinterpret_cast<const __m128i *>(srcs[i] + x)));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), m);
    }
#endif
    for (; x < w; ++x) {
        uint8_t m = srcs[0][x];
        for (int i = 1; i < n; ++i)
            m = srcs[i][x] > m ? srcs[i][x] : m;
        out[x] = m;
    }
}

// One tap over a row: each pixel takes the covered source pixel's share
// when it is more than it has. In bytes only, sixteen pixels at a time: a
// share of a - less, within 0..255 (saturating byte arithmetic), and none
// from an empty pixel.
void HaloPass(const uint8_t *__restrict src, uint8_t *__restrict out, int w, int less)
{
    const uint8_t l = uint8_t(std::min(std::abs(less), 255));
    int x = 0;
#ifdef __SSE2__
    const __m128i by = _mm_set1_epi8(char(l));
    const __m128i zero = _mm_setzero_si128();
    if (less >= 0) {
        for (; x + 16 <= w; x += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x));
            const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i *>(out + x));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_max_epu8(o, _mm_subs_epu8(a, by)));
        }
    } else {
        for (; x + 16 <= w; x += 16) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + x));
            const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i *>(out + x));
            const __m128i v = _mm_andnot_si128(_mm_cmpeq_epi8(a, zero), _mm_adds_epu8(a, by));
            _mm_storeu_si128(reinterpret_cast<__m128i *>(out + x), _mm_max_epu8(o, v));
        }
    }
#endif
    if (less >= 0) {
        for (; x < w; ++x) {
            const uint8_t a = src[x];
            const uint8_t v = a > l ? uint8_t(a - l) : uint8_t(0);
            out[x] = out[x] > v ? out[x] : v;
        }
    } else {
        for (; x < w; ++x) {
            const uint8_t a = src[x];
            const uint8_t sum = uint8_t(a + l);
            const uint8_t v = a == 0 ? uint8_t(0) : (sum < a ? uint8_t(255) : sum);
            out[x] = out[x] > v ? out[x] : v;
        }
    }
}

QImage Halo(const QImage &glyphs)
{
    const int w = glyphs.width(), h = glyphs.height();
    // The coverage with a border of two empty pixels, so every tap reads
    // inside; each ring is one pass over a row (the same offsets and
    // arithmetic for every pixel, sixteen pixels at a time). The rows are
    // worked out to a whole number of sixteen pixels (the columns past the
    // picture read the empty border and are left out of it), so no pixel is
    // worked one at a time.
    const int wr = (w + 15) & ~15;
    const int pw = wr + 4;
    std::vector<uint8_t> alpha(size_t(pw) * size_t(h + 4), 0);
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(glyphs.constScanLine(y));
        uint8_t *row = alpha.data() + size_t(y + 2) * pw + 2;
        for (int x = 0; x < w; ++x)
            row[x] = uint8_t(qAlpha(line[x]));
    }
    // Only rows within two of a covered one get any halo.
    int first = h, last = -1;
    for (int y = 0; y < h; ++y) {
        const uint8_t *row = alpha.data() + size_t(y + 2) * pw + 2;
        if (std::any_of(row, row + w, [](uint8_t a) { return a != 0; })) {
            first = std::min(first, y);
            last = y;
        }
    }
    std::vector<uint8_t> cover(size_t(wr) * size_t(h), 0);
    std::vector<uint8_t> best(static_cast<size_t>(wr));
    for (int y = std::max(first - 2, 0); y <= std::min(last + 2, h - 1); ++y) {
        uint8_t *__restrict out = cover.data() + size_t(y) * wr;
        for (const Ring &r : kRings) {
            const uint8_t *srcs[8];
            for (int i = 0; i < r.count; ++i)
                srcs[i] = alpha.data() + size_t(y + 2 + r.taps[i].dy) * pw + 2 + r.taps[i].dx;
            if (r.count == 1) {
                HaloPass(srcs[0], out, wr, r.less);
            } else {
                RowMax(srcs, r.count, best.data(), wr);
                HaloPass(best.data(), out, wr, r.less);
            }
        }
    }
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < h; ++y) {
        QRgb *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        const uint8_t *row = cover.data() + size_t(y) * wr;
        for (int x = 0; x < w; ++x)
            out[x] = qRgba(row[x], row[x], row[x], row[x]);
    }
    return image;
}

// Texts are measured as a painter on an image measures them. Finding a
// font's engine costs as much as measuring a text, so each thread keeps the
// metrics of the fonts it measured with (font engines are per thread).
QFontMetrics MetricsOf(const QFont &font)
{
    QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    QPainter measure(&probe);
    measure.setFont(font);
    return measure.fontMetrics();
}

struct ThreadMetrics
{
    uint64_t cache = 0; // the serial number of the cache the fonts are of
    std::vector<std::unique_ptr<QFontMetrics>> byFont;
};

// The caches whose text thread runs: it ends with the application object,
// while the fonts can still be let go.
std::mutex g_runningLock;
std::vector<MapLabelPictures *> g_running;
bool g_stopRegistered = false;

void StopRunningTextThreads()
{
    std::vector<MapLabelPictures *> running;
    {
        std::lock_guard<std::mutex> g(g_runningLock);
        running = g_running;
        g_stopRegistered = false;
    }
    for (MapLabelPictures *cache : running)
        cache->StopTextThread();
}

void Running(MapLabelPictures *cache, bool running)
{
    std::lock_guard<std::mutex> g(g_runningLock);
    g_running.erase(std::remove(g_running.begin(), g_running.end(), cache), g_running.end());
    if (!running)
        return;
    g_running.push_back(cache);
    if (!g_stopRegistered) {
        g_stopRegistered = true;
        qAddPostRoutine(StopRunningTextThreads);
    }
}

} // namespace

MapLabelPictures::MapLabelPictures(size_t capBytes) : m_cap(capBytes)
{
    static std::atomic<uint64_t> serials{0};
    m_serial = ++serials;
}

MapLabelPictures::~MapLabelPictures()
{
    StopTextThread();
    Running(this, false);
}

void MapLabelPictures::StopTextThread()
{
    std::thread ending;
    {
        std::lock_guard<std::mutex> g(m_textLock);
        if (!m_textThread.joinable())
            return;
        m_textStop = true;
        ending = std::move(m_textThread);
    }
    m_textWake.notify_all();
    ending.join(); // after the texts asked for before
    Running(this, false);
    std::lock_guard<std::mutex> g(m_textLock);
    m_textStop = false;
    m_textThreadId = std::thread::id();
}

bool MapLabelPictures::TextThreadRunning() const
{
    std::lock_guard<std::mutex> g(m_textLock);
    return m_textThread.joinable();
}

void MapLabelPictures::TextThreadLoop()
{
    std::unique_lock<std::mutex> g(m_textLock);
    for (;;) {
        m_textWake.wait(g, [this] { return m_textStop || !m_textJobs.empty(); });
        if (m_textJobs.empty())
            return; // stopped, nothing left
        Job *job = m_textJobs.front();
        m_textJobs.pop_front();
        g.unlock();
        (*job->run)();
        g.lock();
        job->done = true;
        m_textDone.notify_all();
    }
}

void MapLabelPictures::OnTextThread(const std::function<void()> &job)
{
    std::unique_lock<std::mutex> g(m_textLock);
    if (std::this_thread::get_id() == m_textThreadId || m_textStop || !QCoreApplication::instance()) {
        g.unlock();
        job();
        return;
    }
    if (!m_textThread.joinable()) {
        m_textThread = std::thread([this] { TextThreadLoop(); });
        m_textThreadId = m_textThread.get_id();
        Running(this, true);
    }
    Job waiting{&job};
    m_textJobs.push_back(&waiting);
    m_textWake.notify_one();
    m_textDone.wait(g, [&] { return waiting.done; });
}

MapLabelPictures &MapLabelPictures::Shared()
{
    static MapLabelPictures shared;
    return shared;
}

size_t MapLabelPictures::KeyHash::operator()(const Key &k) const
{
    size_t h = qHash(k.text);
    h ^= (size_t(k.colour) * 0x9E3779B97F4A7C15ull) + (size_t(k.fontId) << 2) + size_t(k.kind);
    return h;
}

int MapLabelPictures::FontId(const QFont &font)
{
    const QString key = font.key();
    std::lock_guard<std::mutex> g(m_lock);
    for (size_t i = 0; i < m_fontKeys.size(); ++i)
        if (m_fontKeys[i] == key)
            return int(i);
    m_fonts.push_back(font);
    m_fontKeys.push_back(key);
    return int(m_fonts.size() - 1);
}

QFont MapLabelPictures::FontOf(int fontId) const
{
    std::lock_guard<std::mutex> g(m_lock);
    return fontId >= 0 && size_t(fontId) < m_fonts.size() ? m_fonts[size_t(fontId)] : QFont();
}

const QFontMetrics &MapLabelPictures::Metrics(int fontId)
{
    thread_local ThreadMetrics metrics;
    if (metrics.cache != m_serial) {
        metrics.cache = m_serial;
        metrics.byFont.clear();
    }
    const size_t i = size_t(std::max(fontId, 0));
    if (metrics.byFont.size() <= i)
        metrics.byFont.resize(i + 1);
    if (!metrics.byFont[i])
        metrics.byFont[i] = std::make_unique<QFontMetrics>(MetricsOf(FontOf(fontId)));
    return *metrics.byFont[i];
}

size_t MapLabelPictures::BytesOf(const Entry &e)
{
    // The pixels, the text, and the entry in the list and the index with the
    // picture's shared block (about 160 bytes).
    return (e.picture ? size_t(e.picture->image.sizeInBytes()) + sizeof(Picture) : 0)
           + size_t(e.key.text.size()) * sizeof(QChar) + sizeof(Entry) + 160;
}

MapLabelPictures::Entry *MapLabelPictures::FindLocked(const Key &key)
{
    auto it = m_index.find(key);
    if (it == m_index.end())
        return nullptr;
    if (it->second != m_lru.begin())
        m_lru.splice(m_lru.begin(), m_lru, it->second);
    return &*it->second;
}

void MapLabelPictures::InsertLocked(Entry entry)
{
    entry.bytes = BytesOf(entry);
    m_bytes += entry.bytes;
    m_lru.push_front(std::move(entry));
    m_index.emplace(m_lru.front().key, m_lru.begin());
    // The least recently used go until the rest fits; the new one stays even
    // when it alone is larger than the cap (it is in use).
    while (m_bytes > m_cap && m_lru.size() > 1) {
        const Entry &old = m_lru.back();
        m_bytes -= old.bytes;
        m_index.erase(old.key);
        m_lru.pop_back();
    }
}

MapLabelPictures::PicturePtr MapLabelPictures::Get(const QString &text, int fontId, uint32_t colour, bool halo)
{
    const Key key{text, fontId, colour, halo ? 2 : 1};
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (Entry *e = FindLocked(key))
            return e->picture;
    }
    // The text's advance was measured when the label was placed: taken from
    // there, with this thread's metrics of the font.
    auto picture = std::make_shared<const Picture>(DrawMissing(text, fontId, colour, halo));
    std::lock_guard<std::mutex> g(m_lock);
    // Another view may have drawn the same picture meanwhile: one copy kept.
    if (Entry *e = FindLocked(key))
        return e->picture;
    InsertLocked(Entry{key, picture, QSize(), 0});
    return picture;
}

QSize MapLabelPictures::Extent(const QString &text, int fontId)
{
    const Key key{text, fontId, 0, 0};
    {
        std::lock_guard<std::mutex> g(m_lock);
        if (Entry *e = FindLocked(key))
            return e->extent;
    }
    const QSize extent = MeasureMissing(text, fontId);
    std::lock_guard<std::mutex> g(m_lock);
    if (!FindLocked(key))
        InsertLocked(Entry{key, nullptr, extent, 0});
    return extent;
}

QSize MapLabelPictures::MeasureMissing(const QString &text, int fontId)
{
    const QFontMetrics &m = Metrics(fontId);
    return QSize(m.horizontalAdvance(text), m.height());
}

void MapLabelPictures::MeasureMany(const std::vector<QString> &texts, int fontId)
{
    std::vector<const QString *> missing;
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (const QString &text : texts)
            if (!m_index.count(Key{text, fontId, 0, 0}))
                missing.push_back(&text);
    }
    if (missing.empty())
        return;
    std::vector<QSize> extents(missing.size());
    OnTextThread([&] {
        const QFontMetrics &m = Metrics(fontId);
        for (size_t i = 0; i < missing.size(); ++i)
            extents[i] = QSize(m.horizontalAdvance(*missing[i]), m.height());
    });
    std::lock_guard<std::mutex> g(m_lock);
    for (size_t i = 0; i < missing.size(); ++i) {
        const Key key{*missing[i], fontId, 0, 0};
        if (!FindLocked(key))
            InsertLocked(Entry{key, nullptr, extents[i], 0});
    }
}

std::vector<MapLabelPictures::PicturePtr> MapLabelPictures::GetMany(const std::vector<Wanted> &wanted)
{
    std::vector<PicturePtr> pictures(wanted.size());
    std::vector<size_t> missing;
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (size_t i = 0; i < wanted.size(); ++i) {
            const Wanted &w = wanted[i];
            if (Entry *e = FindLocked(Key{w.text, w.fontId, w.colour, w.halo ? 2 : 1}))
                pictures[i] = e->picture;
            else
                missing.push_back(i);
        }
    }
    if (missing.empty())
        return pictures;
    // The advances as the labels were placed with them; the pictures all
    // drawn in one go.
    std::vector<int> advances;
    advances.reserve(missing.size());
    for (size_t i : missing)
        advances.push_back(Extent(wanted[i].text, wanted[i].fontId).width());
    std::vector<QFont> fonts;
    {
        std::lock_guard<std::mutex> g(m_lock);
        fonts = m_fonts;
    }
    OnTextThread([&] {
        for (size_t k = 0; k < missing.size(); ++k) {
            const Wanted &w = wanted[missing[k]];
            const QFont font = w.fontId >= 0 && size_t(w.fontId) < fonts.size() ? fonts[size_t(w.fontId)] : QFont();
            pictures[missing[k]] =
                std::make_shared<const Picture>(DrawWith(w.text, font, Metrics(w.fontId), advances[k], w.colour, w.halo));
        }
    });
    std::lock_guard<std::mutex> g(m_lock);
    for (size_t i : missing) {
        const Wanted &w = wanted[i];
        const Key key{w.text, w.fontId, w.colour, w.halo ? 2 : 1};
        // Another view may have drawn the same picture meanwhile, or the
        // text came twice: one copy kept.
        if (Entry *e = FindLocked(key))
            pictures[i] = e->picture;
        else
            InsertLocked(Entry{key, pictures[i], QSize(), 0});
    }
    return pictures;
}

MapLabelPictures::Picture MapLabelPictures::DrawMissing(const QString &text, int fontId, uint32_t colour, bool halo)
{
    const int advance = Extent(text, fontId).width();
    Picture picture;
    OnTextThread([&] { picture = DrawWith(text, FontOf(fontId), Metrics(fontId), advance, colour, halo); });
    return picture;
}

MapLabelPictures::Picture MapLabelPictures::Draw(const QString &text, const QFont &font, uint32_t colour, bool halo)
{
    const QFontMetrics m = MetricsOf(font);
    return DrawWith(text, font, m, m.horizontalAdvance(text), colour, halo);
}

MapLabelPictures::Picture MapLabelPictures::DrawWith(const QString &text, const QFont &font, const QFontMetrics &m,
                                                     int advance, uint32_t colour, bool halo)
{
    // The label as a painter on an image draws it at a whole-pixel
    // position; drawn at any whole-pixel position the picture gives the
    // same pixels.
    Picture label;
    label.width = advance;
    label.ascent = m.ascent();
    label.height = m.height();
    QRect bounds = m.boundingRect(text).united(QRect(0, -m.ascent(), label.width, m.height()));
    bounds.adjust(-4, -4, 4, 4);
    const int ox = -bounds.left(), oy = -bounds.top();
    label.origin = QPoint(ox, oy);
    QImage glyphs(bounds.size(), QImage::Format_ARGB32_Premultiplied);
    glyphs.fill(Qt::transparent);
    QPainter p(&glyphs);
    p.setFont(font);
    p.setPen(MapColor(colour));
    p.drawText(ox, oy, text);
    p.end();
    if (!halo) {
        label.image = glyphs;
        return label;
    }
    QImage image = Halo(glyphs);
    QPainter q(&image);
    q.drawImage(0, 0, glyphs);
    q.end();
    label.image = image;
    return label;
}

size_t MapLabelPictures::Bytes() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_bytes;
}

size_t MapLabelPictures::Count() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_lru.size();
}

void MapLabelPictures::Clear()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_index.clear();
    m_lru.clear();
    m_bytes = 0;
}
