#include "DiscId.h"

#include <QFile>
#include <QtConcurrent/QtConcurrentRun>

#include <discid/discid.h>

#include <memory>

namespace {

struct Free
{
    void operator()(DiscId *d) const { discid_free(d); }
};
using Handle = std::unique_ptr<DiscId, Free>;

void fill(DiscId *d, DiscToc &toc)
{
    toc.ok = true;
    toc.id = QString::fromLatin1(discid_get_id(d));
    toc.firstTrack = discid_get_first_track_num(d);
    toc.lastTrack = discid_get_last_track_num(d);
    toc.leadOut = discid_get_sectors(d);
    for (int t = toc.firstTrack; t <= toc.lastTrack; ++t)
        toc.offsets.append(discid_get_track_offset(d, t));
}

} // namespace

QList<qint64> DiscToc::trackLengthsMs() const
{
    QList<qint64> out;
    for (qsizetype i = 0; i < offsets.size(); ++i) {
        const int end = i + 1 < offsets.size() ? offsets[i + 1] : leadOut;
        out.append(qint64(std::max(0, end - offsets[i])) * 1000 / 75);
    }
    return out;
}

namespace DiscIdReader {

DiscToc readDrive(const QString &device)
{
    DiscToc toc;
    Handle d(discid_new());
    const QByteArray name = device.isEmpty() ? QByteArray(discid_get_default_device()) : QFile::encodeName(device);
    if (!d || discid_read_sparse(d.get(), name.constData(), 0) == 0) {
        toc.error = QStringLiteral("No audio CD could be read from the drive %1: check that there is a drive and "
                                   "an audio CD in it.")
                        .arg(QString::fromLocal8Bit(name));
        if (d)
            toc.detail = QString::fromLocal8Bit(discid_get_error_msg(d.get()));
        return toc;
    }
    fill(d.get(), toc);
    return toc;
}

QFuture<DiscToc> readDriveLater(const QString &device)
{
    return QtConcurrent::run([device] { return readDrive(device); });
}

DiscToc fromToc(int firstTrack, int lastTrack, int leadOut, const QList<int> &offsets)
{
    DiscToc toc;
    int table[100] = {};
    const bool shaped = firstTrack >= 1 && lastTrack <= 99 && firstTrack <= lastTrack
                        && offsets.size() == lastTrack - firstTrack + 1;
    if (shaped) {
        table[0] = leadOut;
        for (int t = firstTrack; t <= lastTrack; ++t)
            table[t] = offsets[t - firstTrack];
    }
    Handle d(discid_new());
    if (!shaped || !d || discid_put(d.get(), firstTrack, lastTrack, table) == 0) {
        toc.error = QStringLiteral("That is not a table of contents of an audio CD.");
        if (d && shaped)
            toc.detail = QString::fromLocal8Bit(discid_get_error_msg(d.get()));
        return toc;
    }
    fill(d.get(), toc);
    return toc;
}

} // namespace DiscIdReader
