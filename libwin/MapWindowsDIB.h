#pragma once
// A device-independent bitmap read from a .bmp file (push-pin category
// pictures, bitmap objects of a map) or taken from an image in memory, drawn
// stretched and optionally with white transparent; and the process-wide cache
// of the ones read from files, so that a category picture is read once.
//
// A .bmp file is outside input: its info header is checked (size, bit depth,
// compression, colour count against the bit depth, colour table and pixel
// rows against the file length) before anything in it is trusted; a file
// that fails a check is not loaded and draws nothing.

#include "libwin/MapDefs.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class QPainter;

class MapWindowsDIB
{
public:
    enum SourceKind { None = 0, FileData = 1, BitmapHandle = 2 };
    enum DrawFlags { Centred = 1, WhiteTransparent = 2 };

    explicit MapWindowsDIB(QPainter *target = nullptr);
    MapWindowsDIB(const MapWindowsDIB &) = delete;
    MapWindowsDIB &operator=(const MapWindowsDIB &) = delete;

    // Reads a .bmp file. The source kind becomes FileData and the name is
    // kept whatever follows; false when the file cannot be opened or is not
    // a bitmap this reader accepts.
    bool LoadFile(const char *fileName);
    // The same from the bytes of a whole .bmp file (file header included).
    // A picture of more than 16 M pixels, or a run-length picture larger
    // than its stream's bytes can describe, is refused before anything is
    // allocated for its pixels.
    bool LoadData(const uint8_t *data, size_t size);
    // Takes a picture already in memory (source kind BitmapHandle); a null
    // image breaks the caller's contract.
    bool SetBitmap(const QImage &bitmap, const char *name = nullptr);
    // Palettes do not exist on this platform: true when file data is held.
    bool RealizePalette();

    // Draws into the target painter: width or height -1 mean the bitmap's
    // own; flag Centred centres the picture on (x, y); flag WhiteTransparent
    // leaves the target unchanged under white pixels. False when nothing is
    // held.
    bool Draw(int flags, int x, int y, int width, int height);
    // The same into an explicit painter; a loaded bitmap is not changed by
    // drawing, so a shared cache entry may draw from several threads at once.
    bool Draw(QPainter &target, int flags, int x, int y, int width, int height) const;

    bool IsLoaded() const { return m_loaded; }
    const MapText &FileName() const { return m_fileName; }
    int GetSourceKind() const { return m_sourceKind; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // Number of colour-table entries (0 above 8 bits per pixel).
    int GetColourCount() const { return m_colourCount; }
    // Offset of the pixel rows within the file data (after the file header).
    int GetPixelOffset() const { return m_pixelOffset; }
    const QImage &Image() const { return m_image; }

    QPainter *target = nullptr;

private:
    bool m_loaded = false;
    MapText m_fileName;
    int m_sourceKind = None;
    std::vector<uint8_t> m_fileData; // the file after its 14-byte file header
    int m_colourCount = 0;
    int m_pixelOffset = 0;
    int m_width = 0;
    int m_height = 0;
    QImage m_image;       // opaque pixels
    QImage m_whiteKeyed;  // the same with white made transparent
};

// Bitmaps read from files, found by name (letter case ignored) and kept, so
// that a category picture or the picture of a map object is read and decoded
// once, not at every image build; an entry whose file could not be read
// stays, is found again and draws nothing. A name is an engine file name
// (code page 1250, "\\" or "/" between parts), or a UTF-8 file name where
// the caller says so; the file is looked up through MapPathLocal (or
// MapPathFind), so its letter case on disk does not matter. Engine names
// are one entry whatever their letter case; UTF-8 names only when equal, as
// this system's file names differing in case are two files. Every view's
// drawing thread may ask at once, so the list is guarded by its own lock and
// entries are never changed after their load.
//
// A map names as many pictures as it likes, so the cache is bounded: past
// its count of entries or of decoded pixels, the entries used longest ago
// are let go (a drawing still holding one keeps it until it is done) and are
// read again when next asked for.
class MapWindowsDIBCache
{
public:
    static constexpr int kDefaultMaxEntries = 512;
    static constexpr uint64_t kDefaultMaxPixels = 32u * 1024u * 1024u; // two of the largest pictures

    explicit MapWindowsDIBCache(int maxEntries = kDefaultMaxEntries, uint64_t maxPixels = kDefaultMaxPixels);

    static MapWindowsDIBCache &Global();

    // How a name is written: an engine file name, or a file name of this
    // system in UTF-8 (a push-pin category's picture, chosen by the user).
    // The two are told apart: the same bytes may mean two files.
    enum class Name { Engine, Utf8 };
    std::shared_ptr<const MapWindowsDIB> FindOrLoad(const char *fileName, Name kind = Name::Engine);
    int Count() const;
    // Decoded pixels held by the entries.
    uint64_t Pixels() const;

private:
    struct Entry
    {
        MapText name; // as asked for
        Name kind;
        std::shared_ptr<MapWindowsDIB> dib;
    };
    static uint64_t PixelsOf(const MapWindowsDIB &dib);

    const int m_maxEntries;
    const uint64_t m_maxPixels;
    mutable std::mutex m_lock;
    MapList<Entry> m_entries; // the one used last first
    uint64_t m_pixels = 0;
};
