#pragma once
// The pictures of map labels (the text over its white halo, or the bare
// text), drawn once and kept for the whole program: every view (the main
// map, the history windows, the driver trips, the rules editor) shows the
// same street and place names, so one view's pictures serve the others and
// a pan to a new place mostly finds its labels drawn already.
//
// A picture is found by its text, font, colour and halo. The cache keeps
// the pictures most recently used within a memory cap (the pixels and the
// keys together); the least recently used go first. Texts' extents (the
// label placement's measure) are kept alongside, under the same cap.
//
// Views draw on their own drawing threads at the same time: every call
// takes the cache's lock for a moment, and a picture is handed out shared,
// so one evicted while another thread draws it stays valid until that
// drawing is done. The picture itself is drawn outside the lock.
//
// Pictures and extents missing from the cache are done on one long-lived
// text thread of the program, not on the asking view's thread: the fonts'
// engines and their glyphs are kept per thread, and each image is built on
// a drawing thread of its own, which would load them all again. A view has
// the texts of a layer measured at once before it places their labels, and
// asks for all its labels' pictures at once; it waits while the missing
// ones are done there. A new place then only pays for glyphs never seen
// before. The text thread ends with the application object (and is started
// again when needed); without it the texts are done on the asking thread,
// with the same results. A single extent missing (Extent) is measured on
// the asking thread.

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPoint>
#include <QSize>
#include <QString>

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

class MapLabelPictures
{
public:
    // A label's picture; drawn with its origin on the start of the text's
    // baseline it gives the same pixels as the text drawn there.
    struct Picture
    {
        QImage image;
        QPoint origin;
        int width = 0, ascent = 0, height = 0; // advance, ascent and line height of the text
    };
    using PicturePtr = std::shared_ptr<const Picture>;

    static constexpr size_t kDefaultCap = size_t(48) << 20;

    explicit MapLabelPictures(size_t capBytes = kDefaultCap);
    ~MapLabelPictures();
    MapLabelPictures(const MapLabelPictures &) = delete;
    MapLabelPictures &operator=(const MapLabelPictures &) = delete;

    // The program's cache, shared by every view.
    static MapLabelPictures &Shared();

    // A small number that stands for the font in the keys (fonts equal as
    // QFont share it); kept for the cache's life.
    int FontId(const QFont &font);
    // The picture of the text in that font and colour (0x00BBGGRR), with or
    // without its halo; drawn now when not kept.
    PicturePtr Get(const QString &text, int fontId, uint32_t colour, bool halo);
    // The pictures of many labels at once (those not kept drawn together).
    struct Wanted
    {
        QString text;
        int fontId;
        uint32_t colour;
        bool halo;
    };
    std::vector<PicturePtr> GetMany(const std::vector<Wanted> &wanted);
    // Measures at once, on the text thread, those of the texts whose extent
    // is not kept (a view's texts before it places its labels).
    void MeasureMany(const std::vector<QString> &texts, int fontId);
    // The text's advance and line height in that font.
    QSize Extent(const QString &text, int fontId);

    // Draws a picture without keeping it (what Get keeps).
    static Picture Draw(const QString &text, const QFont &font, uint32_t colour, bool halo);

    size_t Bytes() const;
    size_t Count() const; // pictures and extents kept
    size_t Cap() const { return m_cap; }
    void Clear();

    // Ends the text thread after the texts asked for; the next text missing
    // starts it again.
    void StopTextThread();
    bool TextThreadRunning() const;

private:
    struct Key
    {
        QString text;
        int fontId;
        uint32_t colour;
        int kind; // 0 extent, 1 bare text, 2 with halo
        bool operator==(const Key &o) const
        {
            return fontId == o.fontId && colour == o.colour && kind == o.kind && text == o.text;
        }
    };
    struct KeyHash
    {
        size_t operator()(const Key &k) const;
    };
    struct Entry;
    using Lru = std::list<Entry>;
    struct Entry
    {
        Key key;
        PicturePtr picture; // null for an extent
        QSize extent;
        size_t bytes;
    };

    static Picture DrawWith(const QString &text, const QFont &font, const QFontMetrics &metrics, int advance,
                            uint32_t colour, bool halo);
    QFont FontOf(int fontId) const;
    // The font's metrics as this thread measures with them.
    const QFontMetrics &Metrics(int fontId);
    // Under the lock: the entry made the most recently used, or null.
    Entry *FindLocked(const Key &key);
    void InsertLocked(Entry entry);
    static size_t BytesOf(const Entry &e);
    // What is not kept: measured on this thread, drawn on the text thread.
    QSize MeasureMissing(const QString &text, int fontId);
    Picture DrawMissing(const QString &text, int fontId, uint32_t colour, bool halo);
    // Runs the job on the text thread and waits for it; on this thread when
    // there is no application object or this is the text thread.
    void OnTextThread(const std::function<void()> &job);
    void TextThreadLoop();

    const size_t m_cap;
    uint64_t m_serial = 0; // tells the caches apart in the threads' font metrics
    mutable std::mutex m_lock;
    std::vector<QFont> m_fonts;
    std::vector<QString> m_fontKeys;
    Lru m_lru; // most recently used first
    std::unordered_map<Key, Lru::iterator, KeyHash> m_index;
    size_t m_bytes = 0;

    struct Job
    {
        const std::function<void()> *run;
        bool done = false;
    };
    mutable std::mutex m_textLock; // taken before m_lock, never inside it
    std::condition_variable m_textWake, m_textDone;
    std::deque<Job *> m_textJobs;
    std::thread m_textThread;
    std::thread::id m_textThreadId;
    bool m_textStop = false;
};
