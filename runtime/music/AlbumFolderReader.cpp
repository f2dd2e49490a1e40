#include "AlbumFolderReader.h"

#include "AudioTags.h"
#include "CueSheet.h"
#include "PictureCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace {

struct Found
{
    QString path;
    QString name;
    int folderDisc = 0; // the disc number of the subfolder it is in
};

struct Listing
{
    QList<Found> audio;
    QList<QString> cues;
    QSet<QString> files; // each audio file once, under whichever name it came
    QHash<QString, QString> pictures; // "cover", "folder", "front", "back" -> first path found
    bool cancelled = false;
};

bool stopped(const std::atomic_bool *cancel)
{
    return cancel && cancel->load(std::memory_order_relaxed);
}

// "CD1", "cd 2", "Disc 2", "disk-3": the number; 0 for any other name.
int discFolderNumber(const QString &name)
{
    static const QRegularExpression disc(QStringLiteral("^(?:cd|disc|disk)\\s*[-_]?\\s*(\\d{1,2})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = disc.match(name);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

void listFolder(const QString &dir, int folderDisc, Listing &out, const std::atomic_bool *cancel)
{
    static const QStringList pictureNames{QStringLiteral("cover"), QStringLiteral("folder"), QStringLiteral("front"),
                                          QStringLiteral("back")};
    // Hidden files are left out: "._01.flac" beside 01.flac is another
    // system's bookkeeping, not a track.
    QDirIterator it(dir, QDir::Files | QDir::System);
    int seen = 0;
    while (it.hasNext()) {
        if ((++seen & 255) == 0 && stopped(cancel)) {
            out.cancelled = true;
            return;
        }
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString suffix = info.suffix().toLower();
        if (AudioTags::extensions().contains(suffix)) {
            // The folders are canonical already, so only a link needs resolving.
            const QString target = info.isSymLink() ? info.canonicalFilePath() : info.filePath();
            if (target.isEmpty() || out.files.contains(target))
                continue;
            out.files.insert(target);
            out.audio.append({info.filePath(), info.fileName(), folderDisc});
        } else if (suffix == QLatin1String("cue")) {
            out.cues.append(info.filePath());
        } else if (suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg") || suffix == QLatin1String("png")) {
            const QString base = info.completeBaseName().toLower();
            if (pictureNames.contains(base) && !out.pictures.contains(base))
                out.pictures.insert(base, info.filePath());
        }
    }
}

// The folder and its disc subfolders, each once, whichever links lead there.
Listing list(const QString &folder, const std::atomic_bool *cancel)
{
    Listing out;
    QSet<QString> visited;
    const QString root = QFileInfo(folder).canonicalFilePath();
    visited.insert(root);
    listFolder(root, 0, out, cancel);
    QList<std::pair<int, QString>> discFolders;
    QDirIterator it(root, QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext() && !out.cancelled) {
        it.next();
        const int number = discFolderNumber(it.fileName());
        const QString canonical = it.fileInfo().canonicalFilePath();
        if (number > 0 && !canonical.isEmpty() && !visited.contains(canonical)) {
            visited.insert(canonical);
            discFolders.append({number, canonical});
        }
    }
    std::sort(discFolders.begin(), discFolders.end());
    for (const auto &[number, path] : discFolders)
        if (!out.cancelled)
            listFolder(path, number, out, cancel);
    std::sort(out.audio.begin(), out.audio.end(), [](const Found &a, const Found &b) {
        return a.folderDisc != b.folderDisc ? a.folderDisc < b.folderDisc : a.name < b.name;
    });
    return out;
}

// Whether the picture module takes the bytes; a refusal becomes a warning
// (`refused` gives its words from the module's reason).
bool accept(const QByteArray &bytes, const std::function<QString(PictureCodec::Refusal)> &refused,
            const QString &source, AlbumPicture &into, QStringList &warnings)
{
    QByteArray format;
    const PictureCodec::Refusal refusal = checkPicture(bytes, &format);
    if (refusal != PictureCodec::Refusal::None) {
        warnings.append(refused(refusal));
        return false;
    }
    into = {bytes, format, source};
    return true;
}

bool acceptFile(const QString &path, AlbumPicture &into, QStringList &warnings)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (file.size() > PictureCodec::MaxFileBytes) {
        warnings.append(PictureCodec::refusalText(name, PictureCodec::Refusal::FileTooLarge));
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        warnings.append(PictureCodec::refusalText(name, PictureCodec::Refusal::Unreadable));
        return false;
    }
    return accept(
        file.readAll(), [&](PictureCodec::Refusal r) { return PictureCodec::refusalText(name, r); }, path, into,
        warnings);
}

struct ReadTrack
{
    AudioTags tags;
    Found file;
};

QString mostCommon(const QList<ReadTrack> &tracks, QString AudioTags::*field)
{
    QMap<QString, int> counts;
    QString best;
    int bestCount = 0;
    for (const ReadTrack &t : tracks) {
        const QString &v = t.tags.*field;
        if (v.isEmpty())
            continue;
        const int n = ++counts[v];
        if (n > bestCount) {
            best = v;
            bestCount = n;
        }
    }
    return best;
}

void takePictures(const QList<ReadTrack> &tracks, const Listing &listing, AlbumInfo &album)
{
    // The first embedded picture the module takes; the same bytes are not tried twice.
    auto embedded = [&](QByteArray AudioTags::*field, const QString &role, AlbumPicture &into) {
        QSet<size_t> tried;
        for (const ReadTrack &t : tracks) {
            const QByteArray &bytes = t.tags.*field;
            if (bytes.isEmpty() || tried.contains(qHash(bytes)))
                continue;
            tried.insert(qHash(bytes));
            auto refused = [&](PictureCodec::Refusal r) {
                return QStringLiteral("The %1 picture in “%2” was not taken: %3.")
                    .arg(role, t.file.name, PictureCodec::reasonText(r));
            };
            if (accept(bytes, refused, QStringLiteral("%1 (embedded)").arg(t.file.path), into, album.warnings))
                return;
        }
    };
    embedded(&AudioTags::front, QStringLiteral("front"), album.front);
    embedded(&AudioTags::back, QStringLiteral("back"), album.back);
    if (album.front.isNull())
        for (const char *name : {"cover", "folder", "front"})
            if (const QString path = listing.pictures.value(QLatin1String(name)); !path.isEmpty())
                if (acceptFile(path, album.front, album.warnings))
                    break;
    if (album.back.isNull())
        if (const QString path = listing.pictures.value(QStringLiteral("back")); !path.isEmpty())
            acceptFile(path, album.back, album.warnings);
}

AlbumInfo assemble(QList<ReadTrack> tracks, const Listing &listing)
{
    AlbumInfo album;
    album.title = mostCommon(tracks, &AudioTags::album);
    album.year = mostCommon(tracks, &AudioTags::year);
    const QString albumArtist = mostCommon(tracks, &AudioTags::albumArtist);
    QSet<QString> artists; // a track without an artist does not make a compilation
    for (const ReadTrack &t : tracks)
        if (!t.tags.artist.isEmpty())
            artists.insert(t.tags.artist);
    album.variousArtists = artists.size() > 1;
    if (!albumArtist.isEmpty())
        album.artist = albumArtist;
    else if (!album.variousArtists)
        album.artist = artists.isEmpty() ? QString() : *artists.begin();
    else
        album.artist = QString::fromLatin1(AlbumWords::VariousArtists);

    auto discOf = [](const ReadTrack &t) {
        return t.tags.disc > 0 ? t.tags.disc : (t.file.folderDisc > 0 ? t.file.folderDisc : 1);
    };
    // Untagged track numbers go last, in file-name order, and are numbered by place.
    std::stable_sort(tracks.begin(), tracks.end(), [&](const ReadTrack &a, const ReadTrack &b) {
        const int da = discOf(a), db = discOf(b);
        if (da != db)
            return da < db;
        const unsigned ta = unsigned(a.tags.track - 1), tb = unsigned(b.tags.track - 1); // 0 sorts last
        return ta != tb ? ta < tb : a.file.name < b.file.name;
    });
    for (const ReadTrack &t : tracks) {
        const int disc = discOf(t);
        if (album.discs.isEmpty() || album.discs.back().number != disc)
            album.discs.append(DiscInfo{disc, QString(), {}});
        DiscInfo &d = album.discs.back();
        if (d.title.isEmpty())
            d.title = t.tags.discTitle;
        TrackInfo track;
        track.number = t.tags.track > 0 ? t.tags.track : int(d.tracks.size()) + 1;
        track.title = t.tags.title.isEmpty() ? QFileInfo(t.file.name).completeBaseName() : t.tags.title;
        track.artist = t.tags.artist;
        track.lengthMs = t.tags.lengthMs;
        d.tracks.append(track);
    }
    takePictures(tracks, listing, album);
    return album;
}

QString formatsNamed()
{
    return QStringLiteral("FLAC, MP3, Ogg Vorbis, Opus, M4A, WavPack or WAV");
}

} // namespace

namespace AlbumFolderReader {

AlbumRead readCue(const QString &cuePath)
{
    AlbumRead out;
    const CueSheet::Parsed cue = CueSheet::readFile(cuePath);
    if (!cue.error.isEmpty()) {
        out.error = cue.error;
        return out;
    }
    out.album = CueSheet::toAlbum(cue.sheet);
    out.album.warnings += cue.warnings;
    const QFileInfo info(cuePath);
    Listing pictures;
    listFolder(info.absolutePath(), 0, pictures, nullptr);
    takePictures({}, pictures, out.album);
    out.ok = true;
    return out;
}

AlbumRead read(const QString &folder, const Progress &progress, const std::atomic_bool *cancel)
{
    AlbumRead out;
    const QFileInfo info(folder);
    if (info.isFile() && info.suffix().compare(QLatin1String("cue"), Qt::CaseInsensitive) == 0)
        return readCue(folder);
    if (!info.isDir()) {
        out.error = QStringLiteral("“%1” is not a folder.").arg(QDir::toNativeSeparators(folder));
        return out;
    }
    const Listing listing = list(folder, cancel);
    if (listing.cancelled) {
        out.cancelled = true;
        return out;
    }
    const QString shown = info.fileName().isEmpty() ? QDir::toNativeSeparators(folder) : info.fileName();
    // One audio file and a sheet: an album ripped to a single file, the sheet holds its tracks.
    if (!listing.cues.isEmpty() && listing.audio.size() <= 1)
        return readCue(listing.cues.front());
    if (listing.audio.isEmpty()) {
        out.error = QStringLiteral("“%1” holds no audio files (%2).").arg(shown, formatsNamed());
        return out;
    }

    const int total = int(listing.audio.size());
    const int step = std::max(1, total / 200);
    QList<ReadTrack> tracks;
    QStringList skipped;
    for (int i = 0; i < total; ++i) {
        if (stopped(cancel)) {
            out.cancelled = true;
            return out;
        }
        const Found &f = listing.audio[i];
        AudioTags tags = AudioTags::read(f.path);
        if (tags.ok)
            tracks.append({std::move(tags), f});
        else
            skipped.append(QStringLiteral("“%1” was skipped: its tags could not be read.").arg(f.name));
        if (progress && ((i + 1) % step == 0 || i + 1 == total))
            progress(i + 1, total);
    }
    // Untagged files (WAV rips, typically) with a sheet beside them: the sheet has the words.
    const bool untagged = std::all_of(tracks.cbegin(), tracks.cend(), [](const ReadTrack &t) {
        return t.tags.title.isEmpty() && t.tags.album.isEmpty();
    });
    if (!listing.cues.isEmpty() && (tracks.isEmpty() || untagged)) {
        AlbumRead fromSheet = readCue(listing.cues.front());
        if (fromSheet.ok) {
            fromSheet.album.warnings = skipped + fromSheet.album.warnings;
            return fromSheet;
        }
    }
    if (tracks.isEmpty()) {
        out.error = QStringLiteral("None of the audio files in “%1” could be read.").arg(shown);
        out.album.warnings = skipped;
        return out;
    }
    out.album = assemble(std::move(tracks), listing);
    out.album.warnings = skipped + out.album.warnings;
    out.ok = true;
    return out;
}

} // namespace AlbumFolderReader

AlbumFolderJob::AlbumFolderJob(QObject *parent) : QObject(parent)
{
    qRegisterMetaType<AlbumRead>();
}

AlbumFolderJob::~AlbumFolderJob()
{
    cancel();
    m_future.waitForFinished();
}

bool AlbumFolderJob::isRunning() const
{
    return m_future.isRunning();
}

bool AlbumFolderJob::start(const QString &folder)
{
    if (isRunning())
        return false;
    m_cancel = std::make_shared<std::atomic_bool>(false);
    auto cancelFlag = m_cancel;
    m_future = QtConcurrent::run([this, folder, cancelFlag] {
        const AlbumRead result = AlbumFolderReader::read(
            folder,
            [this](int done, int total) {
                QMetaObject::invokeMethod(this, [this, done, total] { emit progress(done, total); },
                                          Qt::QueuedConnection);
            },
            cancelFlag.get());
        QMetaObject::invokeMethod(this, [this, result] { emit finished(result); }, Qt::QueuedConnection);
    });
    return true;
}

void AlbumFolderJob::cancel()
{
    if (m_cancel)
        m_cancel->store(true);
}
