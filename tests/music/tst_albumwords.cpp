#include "AlbumInfo.h"

#include <QtTest>

class tst_AlbumWords : public QObject
{
    Q_OBJECT
private slots:
    void times_read_as_players_show_them_data();
    void times_read_as_players_show_them();
    void spine_names_artist_and_title_data();
    void spine_names_artist_and_title();
    void only_disc_keeps_all_when_the_number_is_not_there();
};

void tst_AlbumWords::times_read_as_players_show_them_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("shown");
    QTest::newRow("unknown") << qint64(0) << "";
    QTest::newRow("negative") << qint64(-5) << "";
    QTest::newRow("four minutes five") << qint64(245000) << "4:05";
    QTest::newRow("rounded up") << qint64(245500) << "4:06";
    QTest::newRow("rounded down") << qint64(245499) << "4:05";
    QTest::newRow("under a second") << qint64(400) << "0:00";
    QTest::newRow("an hour and more") << qint64(3723000) << "1:02:03";
    QTest::newRow("just under an hour") << qint64(3599400) << "59:59";
}

void tst_AlbumWords::times_read_as_players_show_them()
{
    QFETCH(qint64, ms);
    QFETCH(QString, shown);
    QCOMPARE(AlbumWords::time(ms), shown);
}

void tst_AlbumWords::spine_names_artist_and_title_data()
{
    QTest::addColumn<QString>("artist");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("spine");
    QTest::newRow("both") << "Can" << "Tago Mago" << "Can - Tago Mago";
    QTest::newRow("no artist") << "" << "Tago Mago" << "Tago Mago";
    QTest::newRow("no title") << "Can" << "" << "Can";
    QTest::newRow("neither") << "" << "" << "";
}

void tst_AlbumWords::spine_names_artist_and_title()
{
    QFETCH(QString, artist);
    QFETCH(QString, title);
    QFETCH(QString, spine);
    AlbumInfo album;
    album.artist = artist;
    album.title = title;
    const AlbumText w = AlbumWords::coverWords(album);
    QCOMPARE(w.spine, spine);
    QCOMPARE(w.frontTitle, title);
    QCOMPARE(w.frontArtist, artist);
}

void tst_AlbumWords::only_disc_keeps_all_when_the_number_is_not_there()
{
    AlbumInfo album;
    album.discs = {DiscInfo{1, {}, {{1, "a", {}, 1000}}}, DiscInfo{2, {}, {{1, "b", {}, 2000}}}};
    QCOMPARE(album.onlyDisc(2).discs.size(), 1);
    QCOMPARE(album.onlyDisc(2).discs[0].tracks[0].title, QStringLiteral("b"));
    QCOMPARE(album.onlyDisc(7).discs.size(), 2);
    // One disc chosen: no heading.
    QCOMPARE(AlbumWords::coverWords(album.onlyDisc(1)).trackLines, (QList<TrackLine>{{"1. a", "0:01", false}}));
}

QTEST_GUILESS_MAIN(tst_AlbumWords)
#include "tst_albumwords.moc"
