#include "AudioTags.h"

#include <taglib/apefile.h>
#include <taglib/apetag.h>
#include <taglib/attachedpictureframe.h>
#include <taglib/fileref.h>
#include <taglib/flacfile.h>
#include <taglib/flacpicture.h>
#include <taglib/id3v2tag.h>
#include <taglib/mp4file.h>
#include <taglib/mp4tag.h>
#include <taglib/mpegfile.h>
#include <taglib/opusfile.h>
#include <taglib/tdebuglistener.h>
#include <taglib/tpropertymap.h>
#include <taglib/vorbisfile.h>
#include <taglib/wavfile.h>
#include <taglib/wavpackfile.h>
#include <taglib/xiphcomment.h>

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// TagLib writes its complaints about broken files to stderr; the reader
// reports those files itself.
class Quiet : public TagLib::DebugListener
{
public:
    void printMessage(const TagLib::String &) override {}
};

void silenceTagLib()
{
    static Quiet quiet;
    static const bool once = [] { TagLib::setDebugListener(&quiet); return true; }();
    (void)once;
}

QString text(const TagLib::String &s)
{
    return QString::fromStdWString(s.toWString()).trimmed();
}

QByteArray bytes(const TagLib::ByteVector &v)
{
    return QByteArray(v.data(), qsizetype(v.size()));
}

// "3", "3/12": the leading number.
int leadingNumber(const QString &s)
{
    static const QRegularExpression number(QStringLiteral("^\\s*(\\d+)"));
    const auto m = number.match(s);
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

QString firstValue(const TagLib::PropertyMap &map, const char *key)
{
    const auto it = map.find(key);
    return it == map.end() || it->second.isEmpty() ? QString() : text(it->second.front());
}

void takeId3Pictures(TagLib::ID3v2::Tag *tag, AudioTags &out)
{
    if (!tag)
        return;
    for (TagLib::ID3v2::Frame *frame : tag->frameList("APIC")) {
        auto *pic = dynamic_cast<TagLib::ID3v2::AttachedPictureFrame *>(frame);
        if (!pic)
            continue;
        if (pic->type() == TagLib::ID3v2::AttachedPictureFrame::FrontCover && out.front.isEmpty())
            out.front = bytes(pic->picture());
        else if (pic->type() == TagLib::ID3v2::AttachedPictureFrame::BackCover && out.back.isEmpty())
            out.back = bytes(pic->picture());
    }
}

void takeFlacPictures(const TagLib::List<TagLib::FLAC::Picture *> &pictures, AudioTags &out)
{
    for (const TagLib::FLAC::Picture *pic : pictures) {
        if (pic->type() == TagLib::FLAC::Picture::FrontCover && out.front.isEmpty())
            out.front = bytes(pic->data());
        else if (pic->type() == TagLib::FLAC::Picture::BackCover && out.back.isEmpty())
            out.back = bytes(pic->data());
    }
}

void takeXiphPictures(TagLib::Ogg::XiphComment *tag, AudioTags &out)
{
    if (tag)
        takeFlacPictures(tag->pictureList(), out);
}

// APE binary items hold "file name" NUL picture bytes.
void takeApePictures(TagLib::APE::Tag *tag, AudioTags &out)
{
    if (!tag)
        return;
    const auto &items = tag->itemListMap();
    auto picture = [&](const char *key) {
        const auto it = items.find(key);
        if (it == items.end())
            return QByteArray();
        const QByteArray data = bytes(it->second.binaryData());
        const qsizetype nul = data.indexOf('\0');
        return nul < 0 ? QByteArray() : data.mid(nul + 1);
    };
    out.front = picture("COVER ART (FRONT)");
    out.back = picture("COVER ART (BACK)");
}

void takePictures(TagLib::File *file, AudioTags &out)
{
    if (auto *f = dynamic_cast<TagLib::MPEG::File *>(file))
        takeId3Pictures(f->ID3v2Tag(), out);
    else if (auto *f = dynamic_cast<TagLib::FLAC::File *>(file)) {
        takeFlacPictures(f->pictureList(), out);
        if (out.front.isEmpty() && out.back.isEmpty())
            takeXiphPictures(f->xiphComment(), out);
    } else if (auto *f = dynamic_cast<TagLib::Ogg::Vorbis::File *>(file))
        takeXiphPictures(f->tag(), out);
    else if (auto *f = dynamic_cast<TagLib::Ogg::Opus::File *>(file))
        takeXiphPictures(f->tag(), out);
    else if (auto *f = dynamic_cast<TagLib::MP4::File *>(file)) {
        // MP4 pictures carry no role: the first is the front.
        if (TagLib::MP4::Tag *tag = f->tag(); tag && tag->contains("covr")) {
            const TagLib::MP4::CoverArtList covers = tag->item("covr").toCoverArtList();
            if (!covers.isEmpty())
                out.front = bytes(covers.front().data());
        }
    } else if (auto *f = dynamic_cast<TagLib::WavPack::File *>(file))
        takeApePictures(f->APETag(), out);
    else if (auto *f = dynamic_cast<TagLib::RIFF::WAV::File *>(file))
        takeId3Pictures(f->ID3v2Tag(), out);
}

TagLib::FileRef open(const QString &path, bool withProperties)
{
    silenceTagLib();
    const QByteArray name = QFile::encodeName(path);
    return TagLib::FileRef(name.constData(), withProperties, TagLib::AudioProperties::Accurate);
}

} // namespace

const QStringList &AudioTags::extensions()
{
    static const QStringList list{QStringLiteral("flac"), QStringLiteral("mp3"), QStringLiteral("ogg"),
                                  QStringLiteral("oga"),  QStringLiteral("opus"), QStringLiteral("m4a"),
                                  QStringLiteral("mp4"),  QStringLiteral("wv"),  QStringLiteral("wav")};
    return list;
}

AudioTags AudioTags::read(const QString &path)
{
    AudioTags out;
    TagLib::FileRef ref = open(path, true);
    // A file whose stream has no sample rate holds no audio TagLib could find:
    // a damaged file, or something else under an audio name.
    if (ref.isNull() || !ref.file() || !ref.file()->isValid() || !ref.audioProperties()
        || ref.audioProperties()->sampleRate() <= 0)
        return out;
    out.ok = true;
    if (TagLib::Tag *tag = ref.tag()) {
        out.title = text(tag->title());
        out.artist = text(tag->artist());
        out.album = text(tag->album());
        out.track = int(tag->track());
        if (tag->year() > 0)
            out.year = QString::number(tag->year());
    }
    const TagLib::PropertyMap props = ref.file()->properties();
    out.albumArtist = firstValue(props, "ALBUMARTIST");
    out.disc = leadingNumber(firstValue(props, "DISCNUMBER"));
    out.discTitle = firstValue(props, "DISCSUBTITLE");
    if (out.track == 0)
        out.track = leadingNumber(firstValue(props, "TRACKNUMBER"));
    if (out.year.isEmpty()) {
        const QString date = firstValue(props, "DATE");
        static const QRegularExpression fourDigits(QStringLiteral("^(\\d{4})"));
        if (const auto m = fourDigits.match(date); m.hasMatch())
            out.year = m.captured(1);
    }
    if (TagLib::AudioProperties *audio = ref.audioProperties())
        out.lengthMs = audio->lengthInMilliseconds();
    takePictures(ref.file(), out);
    return out;
}

qint64 AudioTags::lengthOf(const QString &path)
{
    TagLib::FileRef ref = open(path, true);
    if (ref.isNull() || !ref.audioProperties())
        return 0;
    return ref.audioProperties()->lengthInMilliseconds();
}
