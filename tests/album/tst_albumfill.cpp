#include "AlbumFill.h"
#include "CoverSet.h"
#include "CoverWords.h"

#include <QBuffer>
#include <QImage>
#include <QUndoStack>
#include <QtTest>

namespace {

QByteArray jpeg(const QColor &colour)
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    return bytes;
}

AlbumInfo album(int discs)
{
    AlbumInfo a;
    a.title = QStringLiteral("Mitten Songs");
    a.artist = QStringLiteral("Ann Arbor");
    for (int d = 1; d <= discs; ++d) {
        DiscInfo disc;
        disc.number = d;
        disc.tracks = {{1, QStringLiteral("Über den Fluss"), {}, 245000}, {2, QStringLiteral("Ice"), {}, 0}};
        a.discs.append(disc);
    }
    a.front = {jpeg(Qt::red), "jpeg", QStringLiteral("“01.flac” (embedded)")};
    a.back = {jpeg(Qt::blue), "jpeg", QStringLiteral("back.jpg")};
    return a;
}

const WordBlock *block(const CoverWords &words, WordRole role)
{
    for (const WordBlock &b : words.blocks)
        if (b.role == role)
            return &b;
    return nullptr;
}

CoverWords wordsIn(const CoverSet &set, CoverKind kind)
{
    return CoverWords::fromJson(set.extra(kind).value(QLatin1String(CoverWords::Key)).toObject());
}

} // namespace

class tst_AlbumFill : public QObject
{
    Q_OBJECT
private slots:
    void words_go_where_the_command_line_puts_them_data();
    void words_go_where_the_command_line_puts_them();
    void the_fill_is_one_undo_step();
    void a_refused_picture_is_told_and_the_words_still_go_in_data();
    void a_refused_picture_is_told_and_the_words_still_go_in();
    void an_album_of_nothing_changes_nothing();
};

void tst_AlbumFill::words_go_where_the_command_line_puts_them_data()
{
    QTest::addColumn<int>("discs");
    QTest::addColumn<QString>("tracks");
    QTest::newRow("one disc") << 1 << "1. Über den Fluss 4:05\n2. Ice";
    QTest::newRow("two discs") << 2 << "Disc 1\n1. Über den Fluss 4:05\n2. Ice\nDisc 2\n1. Über den Fluss 4:05\n2. Ice";
}

void tst_AlbumFill::words_go_where_the_command_line_puts_them()
{
    QFETCH(int, discs);
    QFETCH(QString, tracks);
    const AlbumInfo a = album(discs);
    QCOMPARE(AlbumFill::trackText(a), tracks);
    for (CoverKind kind : CoverCatalogue::kinds()) {
        const CoverWords filled = AlbumFill::wordsFor(kind, a);
        CoverWords expected = CoverWords::defaults(kind, a.title, a.artist, QString(), tracks, QString());
        // The album's lines are numbered already; every other choice is the default placement's.
        for (WordBlock &b : expected.blocks)
            if (b.role == WordRole::Tracks)
                b.numbered = false;
        QCOMPARE(filled.toJson(), expected.toJson());
    }
    const CoverWords front = AlbumFill::wordsFor(CoverKind::Front, a);
    QVERIFY(block(front, WordRole::Title));
    QCOMPARE(block(front, WordRole::Title)->text, QStringLiteral("Mitten Songs"));
    const CoverWords back = AlbumFill::wordsFor(CoverKind::Back, a);
    QVERIFY(block(back, WordRole::Spine));
    QCOMPARE(block(back, WordRole::Spine)->text, QStringLiteral("Ann Arbor - Mitten Songs"));
    QVERIFY(block(back, WordRole::Tracks));
    QVERIFY(!block(back, WordRole::Tracks)->numbered);
}

void tst_AlbumFill::the_fill_is_one_undo_step()
{
    CoverSet set;
    QJsonObject kept{{QStringLiteral("mine"), 1}};
    set.setExtra(CoverKind::Back, kept);
    const AlbumInfo a = album(1);
    QStringList refused;
    QVERIFY(AlbumFill::apply(set, a, &refused));
    QVERIFY(refused.isEmpty());
    QCOMPARE(set.undoStack()->count(), 1);
    QCOMPARE(set.undoStack()->undoText(), QStringLiteral("Album Mitten Songs"));
    QCOMPARE(set.picture(CoverKind::Front).encoded(), a.front.bytes);
    QCOMPARE(set.picture(CoverKind::Back).encoded(), a.back.bytes);
    QCOMPARE(set.pictureName(CoverKind::Back), QStringLiteral("back.jpg"));
    QVERIFY(set.picture(CoverKind::Inside).isNull());
    QCOMPARE(block(wordsIn(set, CoverKind::Front), WordRole::Artist)->text, QStringLiteral("Ann Arbor"));
    // Keys the kind kept beside its words stay.
    QCOMPARE(set.extra(CoverKind::Back).value(QStringLiteral("mine")).toInt(), 1);

    set.undoStack()->undo();
    QVERIFY(set.picture(CoverKind::Front).isNull());
    QVERIFY(set.picture(CoverKind::Back).isNull());
    for (CoverKind kind : CoverCatalogue::kinds())
        QVERIFY(wordsIn(set, kind).isEmpty());
    QCOMPARE(set.extra(CoverKind::Back), kept);
}

void tst_AlbumFill::a_refused_picture_is_told_and_the_words_still_go_in_data()
{
    QTest::addColumn<QByteArray>("front");
    QTest::addColumn<QString>("said");
    QByteArray cut = jpeg(Qt::red);
    cut.truncate(40);
    QTest::newRow("cut off") << cut << "The picture from “01.flac” (embedded) was not taken: ";
    QTest::newRow("not a picture") << QByteArray("ID3 not a picture at all") << "The picture from “01.flac” (embedded) was not taken: ";
    QTest::newRow("past the budget") << QByteArray(PictureCodec::MaxFileBytes + 1, '\xff')
                                     << "The picture from “01.flac” (embedded) was not taken: ";
}

void tst_AlbumFill::a_refused_picture_is_told_and_the_words_still_go_in()
{
    QFETCH(QByteArray, front);
    QFETCH(QString, said);
    AlbumInfo a = album(1);
    a.front.bytes = front;
    CoverSet set;
    QStringList refused;
    QVERIFY(AlbumFill::apply(set, a, &refused));
    QCOMPARE(refused.size(), 1);
    QVERIFY2(refused.first().startsWith(said), qPrintable(refused.first()));
    QVERIFY(set.picture(CoverKind::Front).isNull());
    QCOMPARE(set.picture(CoverKind::Back).encoded(), a.back.bytes);
    QVERIFY(!wordsIn(set, CoverKind::Front).isEmpty());
    QCOMPARE(set.undoStack()->count(), 1);
}

void tst_AlbumFill::an_album_of_nothing_changes_nothing()
{
    CoverSet set;
    QVERIFY(!AlbumFill::apply(set, AlbumInfo()));
    QCOMPARE(set.undoStack()->count(), 0);
    QVERIFY(!set.isModified());
}

QTEST_MAIN(tst_AlbumFill)
#include "tst_albumfill.moc"
