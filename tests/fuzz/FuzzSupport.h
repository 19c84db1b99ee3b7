#pragma once
// Shared pieces of the fuzz targets.
//
// FuzzSetUp() prepares the process once (later calls do nothing): a
// QApplication on the offscreen platform, the registry layer pointed at a
// private temporary folder, and a prompt handler that answers every message
// box and question with its default without showing anything. Qt's own
// warnings are silenced so that the fuzzer's output stays readable.
//
// FuzzInput cuts a fuzzer's input into typed values (numbers first, then the
// rest as bytes), so one input can drive a reader and the choices around it.
//
// FUZZ_CHECK(cond) ends the run with abort() when a property the target
// checks does not hold; libFuzzer keeps the input as a crash.

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

void FuzzSetUp();

// A fresh temporary folder for the lifetime of the process (for file readers
// that need a path).
QString FuzzTempDir();
// Writes bytes to a file of that folder and returns its path.
QString FuzzWriteFile(const QString &name, const QByteArray &bytes);

class FuzzInput
{
public:
    FuzzInput(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    bool Empty() const { return m_size == 0; }
    size_t Remaining() const { return m_size; }

    // Integral values from the front; zero bytes once the input is used up.
    template <typename T>
    T Take()
    {
        T v{};
        const size_t n = m_size < sizeof(T) ? m_size : sizeof(T);
        std::memcpy(&v, m_data, n);
        m_data += n;
        m_size -= n;
        return v;
    }
    bool TakeBool() { return Take<uint8_t>() & 1; }
    // A value in [lo, hi].
    int TakeRange(int lo, int hi)
    {
        const uint32_t span = uint32_t(hi - lo) + 1;
        return lo + int(Take<uint32_t>() % span);
    }
    // Up to max bytes, as many as there are.
    QByteArray TakeBytes(size_t max)
    {
        const size_t n = m_size < max ? m_size : max;
        QByteArray b(reinterpret_cast<const char *>(m_data), qsizetype(n));
        m_data += n;
        m_size -= n;
        return b;
    }
    QByteArray TakeRest() { return TakeBytes(m_size); }

private:
    const uint8_t *m_data;
    size_t m_size;
};

#define FUZZ_CHECK(cond)                                                              \
    do {                                                                              \
        if (!(cond)) {                                                                \
            std::fprintf(stderr, "%s:%d: property broken: %s\n", __FILE__, __LINE__, #cond); \
            std::abort();                                                             \
        }                                                                             \
    } while (0)
