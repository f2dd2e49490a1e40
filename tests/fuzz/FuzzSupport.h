#pragma once

// Shared pieces of the fuzz targets: a reader that turns the fuzzer's bytes
// into the numbers and strings a target needs, a scratch folder per process,
// and the check that stops the run on a broken promise.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzz {

// Ends the run so that libFuzzer saves the input that broke the promise.
[[noreturn]] inline void fail(const char *what, const QByteArray &detail = {})
{
    std::fprintf(stderr, "fuzz oracle failed: %s\n", what);
    if (!detail.isEmpty())
        std::fprintf(stderr, "  %s\n", detail.toPercentEncoding(" =[];:/.,-_").constData());
    std::abort();
}

inline void check(bool ok, const char *what, const QByteArray &detail = {})
{
    if (!ok)
        fail(what, detail);
}

// A fault that is known and being fixed elsewhere, named in
// KOVRA_FUZZ_KNOWN (comma-separated) so that the smoke runs of the test
// command stay green until the fix lands; a manual run sets nothing and
// finds it.
inline bool known(const char *fault)
{
    const QByteArray list = qgetenv("KOVRA_FUZZ_KNOWN");
    return list.split(',').contains(QByteArray(fault));
}

// Takes the fuzzer's bytes from the front; once they run out every read
// gives zeros, so a short input is still a whole case.
class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}

    uint8_t u8() { return m_pos < m_size ? m_data[m_pos++] : 0; }
    uint16_t u16() { const uint16_t lo = u8(); return uint16_t(lo | u8() << 8); }
    uint32_t u32() { const uint32_t lo = u16(); return lo | uint32_t(u16()) << 16; }
    bool flag() { return u8() & 1; }

    // Up to n bytes.
    QByteArray bytes(size_t n)
    {
        n = std::min(n, m_size - m_pos);
        QByteArray out(reinterpret_cast<const char *>(m_data + m_pos), qsizetype(n));
        m_pos += n;
        return out;
    }
    // The bytes up to the next `separator` (consumed) or the end.
    QByteArray field(char separator = '\0')
    {
        const void *at = m_pos < m_size ? std::memchr(m_data + m_pos, separator, m_size - m_pos) : nullptr;
        const size_t end = at ? size_t(static_cast<const uint8_t *>(at) - m_data) : m_size;
        QByteArray out = bytes(end - m_pos);
        if (at)
            ++m_pos;
        return out;
    }
    QByteArray rest() { return bytes(m_size - m_pos); }
    bool atEnd() const { return m_pos >= m_size; }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_pos = 0;
};

// A private folder for the files a target writes, removed at exit.
inline QString scratch()
{
    static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kovra-fuzz-XXXXXX"));
    if (!dir.isValid())
        fail("no scratch folder");
    return dir.path();
}

} // namespace fuzz
