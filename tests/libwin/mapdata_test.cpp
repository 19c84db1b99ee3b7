// The block cache of map files: sharing by name, block reads and the
// straddling record, refusals (size limit, past the end, outside the file),
// the replacement rule, and records that stay readable while other reads
// replace their block.
#include "libwin/MapData.h"
#include "tests/support/ScriptedPrompt.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

class MapDataTest : public ::testing::Test
{
protected:
    std::string Path(const char *name) const { return (m_dir.path() + "/" + name).toStdString(); }

    // A file of `size` bytes where every 4-byte word holds its own offset,
    // with records (size field first) patched in at given addresses.
    std::string MakeFile(const char *name, int size, const std::vector<std::pair<int, int32_t>> &sizes = {})
    {
        std::vector<unsigned char> b(size_t(size), 0);
        for (int i = 0; i + 4 <= size; i += 4)
            Put(b, i, i);
        for (const auto &[at, v] : sizes)
            Put(b, at, v);
        const std::string p = Path(name);
        QFile f(QString::fromStdString(p));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(reinterpret_cast<const char *>(b.data()), qint64(b.size()));
        return p;
    }
    static void Put(std::vector<unsigned char> &b, int at, int32_t v)
    {
        for (int k = 0; k < 4; ++k)
            b[size_t(at + k)] = uint8_t(uint32_t(v) >> (8 * k));
    }

    QTemporaryDir m_dir;
    ScriptedPrompt m_prompt;
};

TEST_F(MapDataTest, NamesDifferingInCaseShareOneCacheAndFile)
{
    const std::string p = MakeFile("Plan.map", 1000, {{16, 8}});
    const int before = MapData::CacheCount();
    auto *a = new MapData(MapText(p.c_str()));
    std::string upper = p;
    upper.replace(upper.size() - 8, 8, "PLAN.MAP");
    auto *b = new MapData(MapText(upper.c_str()));
    EXPECT_EQ(MapData::CacheCount(), before + 1);
    EXPECT_FALSE(a->IsFileOpen());
    b->GetPointer(16);      // the upper-case name finds the lower-case file
    EXPECT_TRUE(a->IsFileOpen());
    EXPECT_EQ(a->GetFileSize(), 1000);
    EXPECT_STREQ(b->GetFileName().c_str(), p.c_str()); // the name the cache was made for
    delete a;
    EXPECT_TRUE(b->IsFileOpen());
    EXPECT_EQ(MapData::CacheCount(), before + 1);
    delete b;
    EXPECT_EQ(MapData::CacheCount(), before);
}

TEST_F(MapDataTest, HeaderReadsBlockZeroEveryTimeShortFileWhole)
{
    const std::string p = MakeFile("small.map", 1000);
    MapData d(MapText(p.c_str()));
    const MapRecordPtr h = d.GetPointer(0);
    EXPECT_EQ(h.available(), 1000);
    EXPECT_EQ(d.BlockReads(), 1);
    d.GetPointer(0);
    EXPECT_EQ(d.BlockReads(), 2);
    // The earlier header pointer still reads its (replaced) block.
    EXPECT_EQ(MapReadInt32(h.data(), 996), 996);
}

TEST_F(MapDataTest, RecordStraddlingTheFirstBlockIsReadWhole)
{
    // A 100-byte record starting 12 bytes before the end of block 0.
    const int at = 65536 - 12;
    const std::string p = MakeFile("big.map", 200000, {{at, 100}});
    MapData d(MapText(p.c_str()));
    d.GetPointer(0);
    ASSERT_EQ(d.BlockReads(), 1);
    const MapRecordPtr r = d.GetPointer(at);
    EXPECT_EQ(d.BlockReads(), 2); // block 0 again, long enough for the record
    EXPECT_EQ(r.size(), 100);
    EXPECT_GE(r.available(), 100);
    EXPECT_EQ(MapReadInt32(r.data(), 96), at + 96);
    // Now resident: no further read.
    d.GetPointer(at);
    EXPECT_EQ(d.BlockReads(), 2);
}

TEST_F(MapDataTest, DamagedRecordsAreRefusedAndTheCacheGoesOn)
{
    struct Case { const char *legend; int32_t address; int32_t size; const char *message; bool box; };
    const Case cases[] = {
        {"size at the limit", 4096, int32_t(MAP_DATA_MAX_BLOCK), "record size error", true},
        {"negative size", 4100, -8, "record size error", true},
        {"size below its field", 4104, 2, "record size error", false},
        {"record past the end of the file", 9000, 5000, "record past the end of the file", false},
        {"size field in the last bytes", 9996, 0, "record past the end of the file", false},
        {"address outside the file", 20000, 0, "address outside the file", false},
        {"address not a multiple of 4", 4098, 0, "(_pointer%4) == 0", false},
        {"negative address", -4, 0, "(_pointer%4) == 0", false},
    };
    std::vector<std::pair<int, int32_t>> sizes{{64, 16}};
    for (const Case &c : cases)
        if (c.size)
            sizes.emplace_back(c.address, c.size);
    const std::string p = MakeFile("bad.map", 10000, sizes);
    MapData d(MapText(p.c_str()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.legend);
        m_prompt.clear();
        try {
            d.GetPointer(c.address);
            ADD_FAILURE() << "not refused";
        } catch (const MapException &e) {
            EXPECT_STREQ(e.message, c.message);
        }
        ASSERT_EQ(m_prompt.count(), c.box ? 1 : 0);
        if (c.box) {
            EXPECT_EQ(m_prompt.last().caption, QStringLiteral("MapData Error"));
            EXPECT_EQ(m_prompt.last().buttons, Prompt::Buttons::OkCancel);
        }
        // A sound record still reads.
        EXPECT_EQ(d.GetPointer(64).size(), 16);
    }
    m_prompt.clear();
    try {
        d.GetPointer(4096);
    } catch (const MapException &) {
    }
    ASSERT_EQ(m_prompt.count(), 1);
    EXPECT_EQ(m_prompt.last().text, QStringLiteral("Error: 15728640/15728640"));
}

TEST_F(MapDataTest, MissingFileIsRefused)
{
    MapData d(MapText(Path("nothing.map").c_str()));
    try {
        d.GetPointer(0);
        ADD_FAILURE();
    } catch (const MapException &e) {
        EXPECT_STREQ(e.message, "file access error");
    }
}

TEST(MapDataCache, ReplacementKeepsRecentBlocksAndEvictsLeastUsedThenOldest)
{
    MapData::Cache c(MapText("replacement"));
    c.block_max = 8; // the rule with a small limit: "recent" = within 2 loads
    auto mem = [] { return std::shared_ptr<const unsigned char[]>(new unsigned char[8]()); };
    for (int i = 0; i < 8; ++i)
        c.Insert(i * 65536, mem(), 8);
    ASSERT_EQ(c.block_num, 8u);
    // Use counts: block 2 and 5 least used (0), block 2 older.
    for (int i : {0, 1, 3, 4, 6, 7})
        c.freq[size_t(i)] = 3;
    c.freq[0] = 9;
    c.Insert(8 * 65536, mem(), 8);
    EXPECT_EQ(c.block_num, 8u);
    EXPECT_FALSE(c.block[2]) << "least used, then oldest";
    EXPECT_TRUE(c.block[5]);
    EXPECT_EQ(c.freq[0], 4u) << "the most used block's count is halved";

    // A block loaded within the last block_max/4 loads is never chosen over
    // the lowest resident index, however little it was used.
    MapData::Cache r(MapText("recent"));
    r.block_max = 8;
    for (int i = 0; i < 8; ++i)
        r.Insert(i * 65536, mem(), 8);
    r.freq[0] = 100;
    for (int i = 1; i <= 5; ++i)
        r.freq[size_t(i)] = 200;
    r.freq[6] = r.freq[7] = 0; // loaded 2 and 1 loads ago
    r.Insert(9 * 65536, mem(), 8);
    EXPECT_FALSE(r.block[0]);
    EXPECT_TRUE(r.block[6]);
    EXPECT_TRUE(r.block[7]);
}

TEST_F(MapDataTest, RecordStaysReadableWhileOtherThreadsReplaceItsBlock)
{
    const std::string p = MakeFile("shared.map", 300000, {{1024, 64}, {70000, 64}, {140000, 64}});
    MapData reader(MapText(p.c_str()));
    MapData loader(MapText(p.c_str()));
    std::atomic<bool> stop{false};
    std::thread t([&] {
        while (!stop)
            loader.GetPointer(0); // replaces block 0 every time
    });
    long sum = 0;
    for (int i = 0; i < 3000; ++i) {
        const MapRecordPtr r = reader.GetPointer(1024);
        for (int k = 4; k < 64; k += 4)
            sum += MapReadInt32(r.data(), k) - (1024 + k); // 0 while the bytes are intact
        reader.GetPointer(70000);
    }
    stop = true;
    t.join();
    EXPECT_EQ(sum, 0);
}

} // namespace
