#include "CoverSetFile.h"

#include "PictureCodec.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QHash>
#include <QSaveFile>
#include <QSet>

#include <zip.h>

#include <sys/stat.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>

namespace CoverSetFile {

namespace {

const QString VersionKey = QStringLiteral("version");
const QString CoversKey = QStringLiteral("covers");
const QString TickedKey = QStringLiteral("ticked");
const QString ActiveKey = QStringLiteral("active");
const QString PictureKey = QStringLiteral("picture");
const QString OriginalNameKey = QStringLiteral("originalName");
const QString FitKey = QStringLiteral("fit");

QString quoted(const QString &s)
{
    return QStringLiteral("\u201c") + s + QStringLiteral("\u201d");
}

QString notOurs()
{
    return QStringLiteral("it is not a Kovra 2 cover set");
}

QString damaged()
{
    return QStringLiteral("it is damaged or cut off");
}

// ---- writing ---------------------------------------------------------------

// libzip writes the archive through this source straight into a QSaveFile,
// so the old file is replaced only by a complete new one.
struct SaveTarget
{
    QSaveFile file;
    zip_error_t error;
    QString why; // the file's own words on the first failure

    explicit SaveTarget(const QString &path) : file(path) { zip_error_init(&error); }
    ~SaveTarget() { zip_error_fini(&error); }

    // The system's words (errno) when Qt has none of its own, as after a
    // failed write into a full disk.
    zip_int64_t fail(int zipError, const QString &reason)
    {
        const int systemError = errno;
        if (why.isEmpty())
            why = reason.isEmpty() || reason == QLatin1String("Unknown error") ? QString::fromLocal8Bit(std::strerror(systemError))
                                                                              : reason;
        zip_error_set(&error, zipError, 0);
        return -1;
    }
};

zip_int64_t saveTargetCallback(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t cmd)
{
    auto *t = static_cast<SaveTarget *>(userdata);
    switch (cmd) {
    case ZIP_SOURCE_SUPPORTS:
        return ZIP_SOURCE_SUPPORTS_WRITABLE;
    case ZIP_SOURCE_STAT:
        // There is no old archive to build on: the set is written whole.
        zip_error_set(&t->error, ZIP_ER_READ, ENOENT);
        return -1;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&t->error, data, len);
    case ZIP_SOURCE_BEGIN_WRITE:
        if (!t->file.open(QIODevice::WriteOnly))
            return t->fail(ZIP_ER_OPEN, t->file.errorString());
        return 0;
    case ZIP_SOURCE_WRITE: {
        const qint64 n = t->file.write(static_cast<const char *>(data), qint64(len));
        if (n != qint64(len))
            return t->fail(ZIP_ER_WRITE, t->file.errorString());
        return n;
    }
    case ZIP_SOURCE_SEEK_WRITE: {
        auto *args = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, len, &t->error);
        if (!args)
            return -1;
        qint64 base = 0;
        if (args->whence == SEEK_CUR)
            base = t->file.pos();
        else if (args->whence == SEEK_END)
            base = t->file.size();
        if (base + args->offset < 0 || !t->file.seek(base + args->offset))
            return t->fail(ZIP_ER_SEEK, t->file.errorString());
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return t->file.pos();
    case ZIP_SOURCE_COMMIT_WRITE:
        if (!t->file.commit())
            return t->fail(ZIP_ER_WRITE, t->file.errorString());
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        t->file.cancelWriting();
        t->file.commit(); // discards the temporary copy; the old file stays
        return 0;
    case ZIP_SOURCE_REMOVE:
        // Asked only for an archive left empty, which a set never is.
        return 0;
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
    default:
        zip_error_set(&t->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

QString extensionFor(const QByteArray &format)
{
    static const QHash<QByteArray, QString> extensions{
        {"jpeg", QStringLiteral("jpg")}, {"png", QStringLiteral("png")},  {"gif", QStringLiteral("gif")},
        {"bmp", QStringLiteral("bmp")},  {"tiff", QStringLiteral("tif")}, {"webp", QStringLiteral("webp")},
    };
    return extensions.value(format, QStringLiteral("bin"));
}

QString safeStem(const QString &kind)
{
    QString stem;
    for (QChar c : kind)
        stem += (c.isLetterOrNumber() && c.unicode() < 128) || c == u'_' || c == u'-' ? c : u'_';
    return stem.isEmpty() ? QStringLiteral("cover") : stem.left(MaxKindKeyLength);
}

QJsonObject manifestOf(const CoverSetContents &contents, const QMap<QString, QString> &entryNames)
{
    QJsonObject root = contents.extra;
    root.insert(VersionKey, CoverSetContents::CurrentVersion);
    QJsonObject covers;
    for (auto it = contents.covers.cbegin(); it != contents.covers.cend(); ++it) {
        QJsonObject cover = it->extra;
        cover.remove(PictureKey);
        cover.remove(OriginalNameKey);
        cover.remove(FitKey);
        if (!it->picture.isNull()) {
            cover.insert(PictureKey, entryNames.value(it.key()));
            if (!it->picture.originalName.isEmpty())
                cover.insert(OriginalNameKey, it->picture.originalName);
        }
        if (!it->fit.isEmpty())
            cover.insert(FitKey, it->fit);
        covers.insert(it.key(), cover);
    }
    root.insert(CoversKey, covers);
    root.insert(TickedKey, QJsonArray::fromStringList(contents.ticked));
    if (contents.active.isEmpty())
        root.remove(ActiveKey);
    else
        root.insert(ActiveKey, contents.active);
    return root;
}

struct ArchiveCloser
{
    void operator()(zip_t *za) const { zip_discard(za); }
};
using Archive = std::unique_ptr<zip_t, ArchiveCloser>;

bool addBuffer(zip_t *za, const QString &name, const QByteArray &bytes, zip_int32_t method, QString *why)
{
    zip_source_t *src = zip_source_buffer(za, bytes.constData(), zip_uint64_t(bytes.size()), 0);
    if (!src) {
        *why = QString::fromUtf8(zip_strerror(za));
        return false;
    }
    const zip_int64_t index = zip_file_add(za, name.toUtf8().constData(), src, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        zip_source_free(src);
        *why = QString::fromUtf8(zip_strerror(za));
        return false;
    }
    if (zip_set_file_compression(za, zip_uint64_t(index), method, 0) != 0) {
        *why = QString::fromUtf8(zip_strerror(za));
        return false;
    }
    return true;
}

// ---- reading ---------------------------------------------------------------

struct EntryInfo
{
    zip_uint64_t index = 0;
    qint64 size = 0; // as the central directory claims it
    bool usable = false;
    QString refusal; // why not, when not usable
};

bool isSymlink(zip_t *za, zip_uint64_t index)
{
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &system, &attributes) != 0)
        return false;
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Reads at most `limit` bytes and checks that the entry holds exactly what
// its header claims: a header that understates its size (a bomb) is caught
// by reading one byte past it, and the CRC is checked at the end.
QByteArray readEntry(zip_t *za, const EntryInfo &entry, QString *why)
{
    zip_file_t *f = zip_fopen_index(za, entry.index, 0);
    if (!f) {
        *why = QStringLiteral("it cannot be read (%1)").arg(QString::fromUtf8(zip_strerror(za)));
        return {};
    }
    QByteArray bytes;
    try {
        bytes.resize(qsizetype(entry.size));
    } catch (const std::bad_alloc &) {
        zip_fclose(f);
        *why = QStringLiteral("there is not enough memory for it");
        return {};
    }
    qint64 done = 0;
    while (done < entry.size) {
        const zip_int64_t n = zip_fread(f, bytes.data() + done, zip_uint64_t(entry.size - done));
        if (n <= 0)
            break;
        done += n;
    }
    char past = 0;
    const zip_int64_t over = done == entry.size ? zip_fread(f, &past, 1) : -1;
    const QString fileError = QString::fromUtf8(zip_file_strerror(f));
    zip_fclose(f);
    if (done < entry.size || over < 0) {
        *why = QStringLiteral("it is damaged (%1)").arg(done < entry.size ? QStringLiteral("cut off") : fileError);
        return {};
    }
    if (over > 0) {
        *why = QStringLiteral("it holds more than its header says");
        return {};
    }
    return bytes;
}

bool isKindKey(const QString &key)
{
    if (key.isEmpty() || key.size() > MaxKindKeyLength)
        return false;
    for (QChar c : key)
        if (c.unicode() < 0x20 || c == u'/' || c == u'\\')
            return false;
    return true;
}

class Reader
{
public:
    explicit Reader(zip_t *za) : m_za(za) {}

    Opened run()
    {
        if (!listEntries())
            return std::move(m_out);
        if (!checkType())
            return std::move(m_out);
        const std::optional<QJsonObject> root = manifest();
        if (!root)
            return std::move(m_out);
        readSet(*root);
        return std::move(m_out);
    }

private:
    bool error(const QString &text)
    {
        m_out.error = text;
        return false;
    }

    void skip(const QString &item, const QString &reason) { m_out.skipped.append({item, reason}); }

    bool listEntries()
    {
        const zip_int64_t count = zip_get_num_entries(m_za, 0);
        if (count <= 0)
            return error(notOurs());
        for (zip_uint64_t i = 0; i < zip_uint64_t(count); ++i) {
            zip_stat_t st;
            zip_stat_init(&st);
            if (zip_stat_index(m_za, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE))
                return error(damaged());
            const QString name = QString::fromUtf8(st.name);
            if (i == 0)
                m_firstName = name;
            if (m_entries.contains(name))
                return error(QStringLiteral("it is damaged: it holds two entries named %1").arg(quoted(name)));
            EntryInfo info;
            info.index = i;
            info.size = st.size > zip_uint64_t(std::numeric_limits<qint64>::max()) ? std::numeric_limits<qint64>::max()
                                                                                 : qint64(st.size);
            if (!isSafeEntryName(name))
                info.refusal = QStringLiteral("its name leads outside the set");
            else if (isSymlink(m_za, i))
                info.refusal = QStringLiteral("it is a link");
            else if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
                info.refusal = QStringLiteral("it is encrypted");
            else if ((st.valid & ZIP_STAT_COMP_METHOD) && st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE)
                info.refusal = QStringLiteral("it is compressed in a way Kovra 2 does not read");
            info.usable = info.refusal.isEmpty();
            if (!info.usable)
                skip(QStringLiteral("entry %1").arg(quoted(name)), info.refusal);
            m_entries.insert(name, info);
        }
        return true;
    }

    bool checkType()
    {
        // As in OpenDocument files: the type is the first entry, so that it
        // can be told from the first bytes of the file.
        if (m_firstName != QLatin1String(MimeTypeEntry))
            return error(notOurs());
        const EntryInfo entry = m_entries.value(m_firstName);
        if (!entry.usable || entry.size != qint64(sizeof(MimeType) - 1))
            return error(notOurs());
        QString why;
        const QByteArray type = readEntry(m_za, entry, &why);
        if (type != MimeType)
            return error(why.isEmpty() ? notOurs() : damaged());
        return true;
    }

    std::optional<QJsonObject> manifest()
    {
        const QString name = QLatin1String(ManifestEntry);
        if (!m_entries.contains(name)) {
            error(QStringLiteral("it is damaged: its description of the covers (%1) is missing").arg(name));
            return std::nullopt;
        }
        const EntryInfo entry = m_entries.value(name);
        if (!entry.usable) {
            error(QStringLiteral("it is damaged: its description of the covers (%1) %2").arg(name, entry.refusal));
            return std::nullopt;
        }
        if (entry.size > MaxManifestBytes) {
            error(QStringLiteral("its description of the covers (%1) is larger than %2 MB, more than any cover set needs")
                      .arg(name)
                      .arg(MaxManifestBytes >> 20));
            return std::nullopt;
        }
        QString why;
        const QByteArray json = readEntry(m_za, entry, &why);
        if (!why.isEmpty()) {
            error(QStringLiteral("its description of the covers (%1): %2").arg(name, why));
            return std::nullopt;
        }
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
        if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
            error(QStringLiteral("its description of the covers (%1) is damaged: %2")
                      .arg(name, parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                                 : QStringLiteral("not a JSON object")));
            return std::nullopt;
        }
        const QJsonObject root = document.object();
        const QJsonValue version = root.value(VersionKey);
        const double v = version.toDouble(-1);
        if (!version.isDouble() || !(v >= 1) || std::floor(v) != v) {
            error(QStringLiteral("its description of the covers (%1) has no valid version number").arg(name));
            return std::nullopt;
        }
        if (v > CoverSetContents::CurrentVersion) {
            // Compared as a double: a version of 1e300 must not be cast to an integer.
            error(QStringLiteral("it was made by a newer Kovra 2 (file version %1; this one reads up to version %2)")
                      .arg(v < 1e15 ? QString::number(qint64(v)) : QString::number(v))
                      .arg(CoverSetContents::CurrentVersion));
            return std::nullopt;
        }
        return root;
    }

    void readSet(QJsonObject root)
    {
        CoverSetContents &c = m_out.contents;
        c.version = CoverSetContents::CurrentVersion;
        const QJsonValue covers = root.take(CoversKey);
        if (covers.isObject()) {
            const QJsonObject all = covers.toObject();
            for (auto it = all.begin(); it != all.end(); ++it)
                readCover(it.key(), it.value());
        } else if (!covers.isUndefined()) {
            skip(QStringLiteral("the covers"), QStringLiteral("not a list of covers"));
        }

        const QJsonValue ticked = root.take(TickedKey);
        if (ticked.isArray()) {
            for (const QJsonValue &kind : ticked.toArray()) {
                if (kind.isString() && isKindKey(kind.toString())) {
                    if (!c.ticked.contains(kind.toString()))
                        c.ticked.append(kind.toString());
                } else {
                    skip(QStringLiteral("a ticked cover"), QStringLiteral("not the name of a kind of cover"));
                }
            }
        } else if (!ticked.isUndefined()) {
            skip(QStringLiteral("the ticked covers"), QStringLiteral("not a list of kinds of cover"));
        }

        const QJsonValue active = root.take(ActiveKey);
        if (active.isString() && (active.toString().isEmpty() || isKindKey(active.toString())))
            c.active = active.toString();
        else if (!active.isUndefined())
            skip(QStringLiteral("the open tab"), QStringLiteral("not the name of a kind of cover"));

        root.remove(VersionKey);
        c.extra = root;

        if (m_picturesNamed > 0 && m_picturesRead == 0)
            m_out.error = m_picturesNamed == 1 ? QStringLiteral("its picture could not be used")
                                               : QStringLiteral("none of its pictures could be used");
    }

    void readCover(const QString &kind, const QJsonValue &value)
    {
        if (!isKindKey(kind)) {
            skip(QStringLiteral("a cover"), QStringLiteral("its kind has no usable name"));
            return;
        }
        if (!value.isObject()) {
            skip(QStringLiteral("the %1 cover").arg(kind), QStringLiteral("not a description of a cover"));
            return;
        }
        QJsonObject object = value.toObject();
        CoverSetEntry entry;

        const QJsonValue fit = object.take(FitKey);
        static const QStringList fits{QStringLiteral("stretch"), QStringLiteral("fit"), QStringLiteral("fill")};
        if (fit.isString() && fits.contains(fit.toString()))
            entry.fit = fit.toString();
        else if (!fit.isUndefined())
            skip(QStringLiteral("the %1 cover's fit mode").arg(kind), QStringLiteral("not one Kovra 2 knows"));

        const QJsonValue originalName = object.take(OriginalNameKey);
        const QJsonValue picture = object.take(PictureKey);
        if (!picture.isUndefined())
            entry.picture = readPicture(kind, picture, originalName);
        entry.extra = object;
        m_out.contents.covers.insert(kind, entry);
    }

    CoverSetPicture readPicture(const QString &kind, const QJsonValue &value, const QJsonValue &originalName)
    {
        ++m_picturesNamed;
        const QString name = value.toString();
        QString hint = originalName.isString() ? originalName.toString() : QString();
        if (hint.size() > MaxOriginalNameLength)
            hint.clear();
        const QString item = hint.isEmpty() ? QStringLiteral("the %1 picture").arg(kind)
                                            : QStringLiteral("the %1 picture %2").arg(kind, quoted(hint));
        if (!value.isString() || name.isEmpty()) {
            skip(item, QStringLiteral("the set does not say where it is"));
            return {};
        }
        if (!isSafeEntryName(name) || !name.startsWith(QLatin1String(PictureFolder))) {
            skip(item, QStringLiteral("its entry %1 is outside the set's pictures").arg(quoted(name)));
            return {};
        }
        if (!m_entries.contains(name)) {
            skip(item, QStringLiteral("its entry %1 is missing").arg(quoted(name)));
            return {};
        }
        const EntryInfo entry = m_entries.value(name);
        if (!entry.usable) {
            skip(item, entry.refusal);
            return {};
        }
        if (entry.size > PictureCodec::MaxFileBytes) {
            skip(item, PictureCodec::reasonText(PictureCodec::Refusal::FileTooLarge));
            return {};
        }
        if (m_pictureBytes + entry.size > MaxTotalPictureBytes) {
            skip(item, QStringLiteral("the set's pictures together would be larger than %1 GB")
                           .arg(MaxTotalPictureBytes >> 30));
            return {};
        }
        // Counted before it is read, so that the budget bounds what is
        // inflated, not only what is kept.
        m_pictureBytes += entry.size;
        QString why;
        QByteArray bytes = readEntry(m_za, entry, &why);
        if (!why.isEmpty()) {
            skip(item, why);
            return {};
        }
        const QByteArray format = PictureCodec::formatOf(bytes);
        if (format.isEmpty() || !PictureCodec::canDecode(bytes, format)) {
            skip(item, PictureCodec::reasonText(format.isEmpty() ? PictureCodec::Refusal::NotAPicture
                                                                 : PictureCodec::Refusal::Damaged));
            return {};
        }
        ++m_picturesRead;
        CoverSetPicture picture;
        picture.bytes = std::move(bytes);
        picture.format = format;
        picture.originalName = hint;
        return picture;
    }

    zip_t *m_za;
    Opened m_out;
    QHash<QString, EntryInfo> m_entries;
    QString m_firstName;
    qint64 m_pictureBytes = 0;
    int m_picturesNamed = 0;
    int m_picturesRead = 0;
};

Opened openSource(zip_source_t *src, zip_error_t *error)
{
    Opened out;
    if (!src) {
        out.error = QStringLiteral("it cannot be read (%1)").arg(QString::fromUtf8(zip_error_strerror(error)));
        return out;
    }
    // Consistency checks make the reader compare each local header with the
    // central directory, so the two cannot tell different stories.
    zip_t *za = zip_open_from_source(src, ZIP_RDONLY | ZIP_CHECKCONS, error);
    if (!za) {
        const int code = zip_error_code_zip(error);
        zip_source_free(src);
        if (code == ZIP_ER_NOZIP)
            out.error = notOurs();
        else if (code == ZIP_ER_OPEN || code == ZIP_ER_READ || code == ZIP_ER_NOENT || code == ZIP_ER_MEMORY)
            out.error = QStringLiteral("it cannot be read (%1)").arg(QString::fromUtf8(zip_error_strerror(error)));
        else
            out.error = damaged();
        return out;
    }
    Archive archive(za);
    return Reader(za).run();
}

} // namespace

bool isSafeEntryName(const QString &name)
{
    if (name.isEmpty() || name.size() > 1024 || name.startsWith(u'/') || name.contains(u'\\'))
        return false;
    if (name.size() >= 2 && name.at(1) == u':')
        return false; // a drive letter
    for (QChar c : name)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            return false;
    const QStringList parts = name.split(u'/');
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const QString &part = parts.at(i);
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
        if (part.isEmpty() && i != parts.size() - 1)
            return false;
    }
    return true;
}

QString pictureEntryName(const QString &kind, const QByteArray &format)
{
    return QLatin1String(PictureFolder) + safeStem(kind) + u'.' + extensionFor(format);
}

Saved write(const QString &path, const CoverSetContents &contents)
{
    Saved saved;
    auto target = std::make_unique<SaveTarget>(path);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_function_create(saveTargetCallback, target.get(), &error);
    zip_t *za = src ? zip_open_from_source(src, ZIP_CREATE | ZIP_TRUNCATE, &error) : nullptr;
    if (!za) {
        saved.error = QStringLiteral("it could not be saved (%1)").arg(QString::fromUtf8(zip_error_strerror(&error)));
        if (src)
            zip_source_free(src);
        zip_error_fini(&error);
        return saved;
    }
    zip_error_fini(&error);
    Archive archive(za);

    // Entry names come from the kind and the format alone; two kinds whose
    // keys look alike after cleaning get a number.
    QMap<QString, QString> entryNames;
    QSet<QString> taken;
    for (auto it = contents.covers.cbegin(); it != contents.covers.cend(); ++it) {
        if (it->picture.isNull())
            continue;
        QByteArray format = PictureCodec::formatOf(it->picture.bytes);
        if (format.isEmpty())
            format = it->picture.format;
        QString name = pictureEntryName(it.key(), format);
        for (int n = 2; taken.contains(name); ++n)
            name = pictureEntryName(it.key() + u'-' + QString::number(n), format);
        taken.insert(name);
        entryNames.insert(it.key(), name);
    }

    static const QByteArray type(MimeType);
    const QByteArray json = QJsonDocument(manifestOf(contents, entryNames)).toJson(QJsonDocument::Indented);
    QString why;
    bool ok = addBuffer(za, QLatin1String(MimeTypeEntry), type, ZIP_CM_STORE, &why)
              && addBuffer(za, QLatin1String(ManifestEntry), json, ZIP_CM_DEFLATE, &why);
    // Pictures are already compressed: stored as they are, byte for byte.
    for (auto it = entryNames.cbegin(); ok && it != entryNames.cend(); ++it)
        ok = addBuffer(za, it.value(), contents.covers.constFind(it.key())->picture.bytes, ZIP_CM_STORE, &why);
    if (!ok) {
        saved.error = QStringLiteral("it could not be saved (%1)").arg(why);
        return saved;
    }
    if (zip_close(za) != 0) {
        const QString reason = target->why.isEmpty() ? QString::fromUtf8(zip_strerror(za)) : target->why;
        saved.error = QStringLiteral("it could not be saved (%1)").arg(reason);
        return saved; // the archive is discarded; the QSaveFile never committed
    }
    archive.release();
    return saved;
}

Opened read(const QString &path)
{
    // A pipe or a device would be read without end; a folder is no set.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        Opened out;
        out.error = notOurs();
        return out;
    }
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_file_create(QFile::encodeName(path).constData(), 0, -1, &error);
    Opened out = openSource(src, &error);
    zip_error_fini(&error);
    return out;
}

Opened readData(const QByteArray &data)
{
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *src = zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
    Opened out = openSource(src, &error);
    zip_error_fini(&error);
    return out;
}

} // namespace CoverSetFile
