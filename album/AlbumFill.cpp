#include "AlbumFill.h"

#include "CoverSet.h"
#include "CoverWords.h"
#include "PictureCodec.h"

#include <QUndoStack>

namespace AlbumFill {

QString trackText(const AlbumInfo &album)
{
    QStringList lines;
    for (const TrackLine &line : AlbumWords::coverWords(album).trackLines)
        lines.append(line.time.isEmpty() ? line.text : line.text + QLatin1Char(' ') + line.time);
    return lines.join(QLatin1Char('\n'));
}

CoverWords wordsFor(CoverKind kind, const AlbumInfo &album, const QString &family)
{
    const AlbumText from = AlbumWords::coverWords(album);
    CoverWords words = CoverWords::defaults(kind, from.frontTitle, from.frontArtist, from.spine, trackText(album), family);
    for (WordBlock &block : words.blocks)
        if (block.role == WordRole::Tracks)
            block.numbered = false; // "1. Title" is in the line already, and restarts on each disc
    return words;
}

Picture picture(const AlbumPicture &from, const QSize &screenCover, QString *why)
{
    if (from.isNull())
        return {};
    using PictureCodec::Refusal;
    Refusal refusal = Refusal::None;
    Picture taken;
    if (from.bytes.size() > PictureCodec::MaxFileBytes) {
        refusal = Refusal::FileTooLarge;
    } else {
        try {
            const PictureCodec::Decoded d = PictureCodec::decodeForScreen(from.bytes, screenCover);
            if (d.image.isNull())
                refusal = d.refusal == Refusal::None ? Refusal::Damaged : d.refusal;
            else
                taken = Picture::fromEncoded(from.bytes, d.format, d.size, d.image);
        } catch (const std::bad_alloc &) {
            refusal = Refusal::TooManyPixels;
        }
    }
    if (taken.isNull() && why)
        *why = QStringLiteral("The picture from %1 was not taken: %2.").arg(from.source, PictureCodec::reasonText(refusal));
    return taken;
}

QString stepText(const AlbumInfo &album)
{
    return album.title.isEmpty() ? QStringLiteral("Album") : QStringLiteral("Album %1").arg(album.title);
}

bool apply(CoverSet &set, const AlbumInfo &album, QStringList *refused)
{
    struct Put { CoverKind kind; Picture picture; QString name; };
    QList<Put> pictures;
    for (const auto &[kind, from] : {std::pair{CoverKind::Front, album.front}, std::pair{CoverKind::Back, album.back}}) {
        QString why;
        const Picture p = picture(from, QSize(512, 512), &why);
        if (!p.isNull())
            pictures.append({kind, p, from.source});
        else if (!from.isNull() && refused)
            refused->append(why);
    }
    QList<std::pair<CoverKind, CoverWords>> words;
    for (CoverKind kind : CoverCatalogue::kinds())
        if (CoverWords w = wordsFor(kind, album); !w.isEmpty())
            words.append({kind, w});
    if (pictures.isEmpty() && words.isEmpty())
        return false;

    QUndoStack *undo = set.undoStack();
    undo->beginMacro(stepText(album));
    for (const auto &[kind, w] : words) {
        QJsonObject extra = set.extra(kind);
        extra.insert(QLatin1String(CoverWords::Key), w.toJson());
        set.replaceExtra(kind, extra);
    }
    for (const Put &put : pictures)
        set.putPicture(put.kind, put.picture, put.name);
    undo->endMacro();
    return true;
}

} // namespace AlbumFill
