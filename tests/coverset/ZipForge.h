#pragma once

#include <QByteArray>
#include <QList>

#include <zlib.h>

#include <optional>

// Builds ZIP archives byte by byte, so that a test can make the files no
// careful writer would: names that climb out of a folder, links, sizes that
// lie, entries out of order. Sizes and CRCs are right unless a test says
// otherwise.
namespace ZipForge {

struct Entry
{
    Entry() = default;
    Entry(QByteArray n, QByteArray d) : name(std::move(n)), data(std::move(d)) {}

    QByteArray name;
    QByteArray data;          // the entry's content, before compression
    bool deflate = false;
    std::optional<quint32> claimedSize; // the uncompressed size written in both headers
    std::optional<QByteArray> rawCompressed; // written as the entry's data instead of `data` compressed
    quint32 unixMode = 0;     // non-zero: made on Unix with these mode bits (S_IFLNK | 0777 for a link)
};

inline void put16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xff));
    b.append(char((v >> 8) & 0xff));
}

inline void put32(QByteArray &b, quint32 v)
{
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}

// Raw deflate, as ZIP entries hold it.
inline QByteArray deflated(const QByteArray &data)
{
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    QByteArray out(int(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

inline quint32 crcOf(const QByteArray &data)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

inline QByteArray build(const QList<Entry> &entries)
{
    QByteArray out, central;
    for (const Entry &e : entries) {
        const QByteArray body = e.rawCompressed ? *e.rawCompressed : e.deflate ? deflated(e.data) : e.data;
        const quint32 method = e.deflate ? 8 : 0;
        const quint32 size = e.claimedSize.value_or(quint32(e.data.size()));
        const quint32 crc = crcOf(e.data);
        const quint32 offset = quint32(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0);
        put16(out, method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        put32(out, quint32(body.size()));
        put32(out, size);
        put16(out, quint32(e.name.size()));
        put16(out, 0);
        out += e.name + body;

        put32(central, 0x02014b50);
        put16(central, e.unixMode ? (3u << 8 | 20) : 20);
        put16(central, 20);
        put16(central, 0);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, quint32(body.size()));
        put32(central, size);
        put16(central, quint32(e.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, e.unixMode << 16);
        put32(central, offset);
        central += e.name;
    }
    const quint32 centralAt = quint32(out.size());
    out += central;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, quint32(entries.size()));
    put16(out, quint32(entries.size()));
    put32(out, quint32(central.size()));
    put32(out, centralAt);
    put16(out, 0);
    return out;
}

} // namespace ZipForge
