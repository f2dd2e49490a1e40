// The cover set reader on any file: it never crashes, never keeps more than
// the budgets allow, names everything it skipped, and what it gives back
// writes to a file that reads back as exactly the same set with nothing
// skipped.
//
// Input: the file's bytes.

#include "CoverSetFile.h"
#include "FuzzSupport.h"
#include "PictureCodec.h"

#include <QDir>
#include <QGuiApplication>

namespace {

QByteArray describe(const CoverSetContents &c)
{
    QByteArray s = "v" + QByteArray::number(c.version) + " active=" + c.active.toUtf8() + " ticked=" + c.ticked.join(u',').toUtf8();
    for (auto it = c.covers.cbegin(); it != c.covers.cend(); ++it)
        s += " [" + it.key().toUtf8() + " " + it->picture.format + " " + QByteArray::number(it->picture.bytes.size()) + " "
             + it->picture.originalName.toUtf8() + " fit=" + it->fit.toUtf8() + "]";
    return s;
}

bool same(const CoverSetContents &a, const CoverSetContents &b)
{
    if (a.version != b.version || a.ticked != b.ticked || a.active != b.active || a.extra != b.extra
        || a.covers.keys() != b.covers.keys())
        return false;
    for (auto it = a.covers.cbegin(); it != a.covers.cend(); ++it) {
        const CoverSetEntry &other = b.covers[it.key()];
        if (it->picture.bytes != other.picture.bytes || it->picture.format != other.picture.format
            || it->picture.originalName != other.picture.originalName || it->fit != other.fit || it->extra != other.extra)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray file(reinterpret_cast<const char *>(data), qsizetype(size));
    const CoverSetFile::Opened opened = CoverSetFile::readData(file);
    for (const CoverSetFile::Skipped &s : opened.skipped)
        fuzz::check(!s.item.isEmpty() && !s.reason.isEmpty(), "what was skipped is named, with a reason");
    if (!opened.ok())
        return 0;

    qint64 total = 0;
    for (const CoverSetEntry &e : opened.contents.covers) {
        if (e.picture.isNull())
            continue;
        fuzz::check(e.picture.bytes.size() <= PictureCodec::MaxFileBytes, "a picture kept is within the picture budget");
        fuzz::check(PictureCodec::formatOf(e.picture.bytes) == e.picture.format, "a picture's format is its content's");
        total += e.picture.bytes.size();
    }
    fuzz::check(total <= CoverSetFile::MaxTotalPictureBytes, "the pictures together are within the set's budget");

    const QString path = QDir(fuzz::scratch()).filePath(QStringLiteral("again.kovra"));
    const CoverSetFile::Saved saved = CoverSetFile::write(path, opened.contents);
    fuzz::check(saved.ok(), "what was read can be written", saved.error.toUtf8());
    const CoverSetFile::Opened again = CoverSetFile::read(path);
    fuzz::check(again.ok(), "what was written opens", again.error.toUtf8());
    fuzz::check(again.skipped.isEmpty(), "what was written opens with nothing skipped",
                again.skipped.isEmpty() ? QByteArray() : again.skipped.first().text().toUtf8());
    fuzz::check(same(opened.contents, again.contents), "what was written reads back as the same set",
                describe(opened.contents) + " / " + describe(again.contents));
    return 0;
}
