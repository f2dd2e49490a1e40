#include "AlbumFixture.h"
#include "AlbumFolderReader.h"
#include "CueSheet.h"

#include <QtTest>

class tst_CueSheet : public QObject
{
    Q_OBJECT
private slots:
    void sheets_give_titles_and_lengths_data();
    void sheets_give_titles_and_lengths();
    void a_sheet_that_is_no_sheet_says_so();
    void out_of_order_tracks_and_bad_times_are_read_past();
    void a_sheet_beside_one_audio_file_gives_its_tracks();
    void untagged_files_take_their_words_from_the_sheet_beside_them();
    void a_sheet_alone_is_read_and_its_missing_audio_leaves_the_last_length_unknown();
};

namespace {

QStringList summary(const CueSheet::Sheet &s)
{
    QStringList out{s.performer + QStringLiteral(" / ") + s.title};
    for (const CueSheet::Track &t : s.tracks)
        out.append(QStringLiteral("%1 %2 | %3 | %4 | %5").arg(t.number).arg(t.title, t.performer, t.file).arg(t.lengthMs));
    return out;
}

} // namespace

void tst_CueSheet::sheets_give_titles_and_lengths_data()
{
    QTest::addColumn<QByteArray>("sheet");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("utf-8 quoted, last from the audio file")
        << QByteArray("PERFORMER \"Sigur Rós\"\nTITLE \"Ágætis byrjun\"\nFILE \"album.flac\" WAVE\n"
                      "  TRACK 01 AUDIO\n    TITLE \"Intro\"\n    INDEX 01 00:00:00\n"
                      "  TRACK 02 AUDIO\n    TITLE \"Svefn-g-englar\"\n    INDEX 00 01:35:00\n    INDEX 01 01:36:37\n"
                      "  TRACK 03 AUDIO\n    TITLE \"Starálfur\"\n    INDEX 01 11:40:00\n")
        << QStringList{"Sigur Rós / Ágætis byrjun", "1 Intro |  | album.flac | 96493", // to the next INDEX 01, its pregap included
                       // 01:36:37 to 11:40:00 is 603 s and 38 frames
                       "2 Svefn-g-englar |  | album.flac | 603506",
                       "3 Starálfur |  | album.flac | 60000"};
    QTest::newRow("latin-1, crlf, byte values that are not utf-8")
        << QByteArray("PERFORMER \"Bj\xf6rk\"\r\nTITLE \"D\xe9\x62ut\"\r\nFILE \"x.wav\" WAVE\r\n"
                      "TRACK 01 AUDIO\r\nTITLE \"Hum\xe1n\"\r\nINDEX 01 00:00:00\r\n"
                      "TRACK 02 AUDIO\r\nTITLE \"Cr\xfc\"\r\nINDEX 01 00:02:00\r\n")
        << QStringList{"Björk / Début", "1 Humán |  | x.wav | 2000", "2 Crü |  | x.wav | 0"};
    QTest::newRow("utf-8 with a byte-order mark, unquoted values, lower-case commands")
        << QByteArray("\xef\xbb\xbfperformer Various\ntitle Best of\nfile my file.wav WAVE\n"
                      "track 1 audio\n title Song One\n performer Ann\n index 01 00:00:00\n"
                      "track 2 audio\n title Song Two\n performer Bob\n index 01 01:00:00\n")
        << QStringList{"Various / Best of", "1 Song One | Ann | my file.wav | 60000",
                       "2 Song Two | Bob | my file.wav | 10000"};
    QTest::newRow("one file per track, data track left out")
        << QByteArray("TITLE \"T\"\nFILE \"01.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"a\"\nINDEX 01 00:00:00\n"
                      "FILE \"02.wav\" WAVE\nTRACK 02 AUDIO\nTITLE \"b\"\nINDEX 01 00:00:00\n"
                      "TRACK 03 MODE1/2352\nTITLE \"data\"\nINDEX 01 00:30:00\n")
        << QStringList{" / T", "1 a |  | 01.wav | 1000", "2 b |  | 02.wav | 2000"};
    QTest::newRow("a quote inside a title")
        << QByteArray("FILE a.wav WAVE\nTRACK 01 AUDIO\nTITLE \"12\" Mix\"\nINDEX 01 00:00:00\n")
        << QStringList{" / ", "1 12\" Mix |  | a.wav | 5000"};
}

void tst_CueSheet::sheets_give_titles_and_lengths()
{
    QFETCH(QByteArray, sheet);
    QFETCH(QStringList, expected);
    // Each audio file's length as its tags would give it.
    const QHash<QString, qint64> lengths{{"album.flac", 760000}, {"01.wav", 1000}, {"02.wav", 2000},
                                         {"my file.wav", 70000}, {"a.wav", 5000}};
    const CueSheet::Parsed p = CueSheet::parse(sheet, [&](const QString &f) { return lengths.value(f); });
    QVERIFY2(p.error.isEmpty(), qPrintable(p.error));
    QCOMPARE(summary(p.sheet), expected);

    // Written out again it reads the same.
    const CueSheet::Parsed again = CueSheet::parse(CueSheet::serialise(p.sheet), [&](const QString &f) { return lengths.value(f); });
    QCOMPARE(summary(again.sheet), expected);
}

void tst_CueSheet::a_sheet_that_is_no_sheet_says_so()
{
    for (const QByteArray &bytes : {QByteArray(), QByteArray("REM just a remark\nTITLE \"x\"\n"),
                                    QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11)}) {
        const CueSheet::Parsed p = CueSheet::parse(bytes);
        QCOMPARE(p.error, QStringLiteral("The CUE sheet holds no audio tracks."));
    }
}

void tst_CueSheet::out_of_order_tracks_and_bad_times_are_read_past()
{
    const CueSheet::Parsed p = CueSheet::parse("FILE a.wav WAVE\n"
                                               "TRACK 02 AUDIO\nTITLE two\nINDEX 01 00:10:00\n"
                                               "TRACK 01 AUDIO\nTITLE one\nINDEX 01 00:00:00\n"
                                               "TRACK 03 AUDIO\nTITLE three\nINDEX 01 00:61:00\n"
                                               "TRACK 100 AUDIO\nTITLE hundred\n");
    QVERIFY(p.error.isEmpty());
    QCOMPARE(summary(p.sheet), (QStringList{" / ", "2 two |  | a.wav | 0", "3 three |  | a.wav | 0"}));
    QCOMPARE(p.warnings.size(), 3);
    QVERIFY2(p.warnings[0].startsWith(QStringLiteral("Line 5 ")), qPrintable(p.warnings[0]));
}

void tst_CueSheet::a_sheet_beside_one_audio_file_gives_its_tracks()
{
    AlbumFixture fx;
    QVERIFY(fx.make({{"album.flac", "flac", {{"title", "whole"}}, 9}}));
    // The sheet names the WAV the FLAC was made from, where it was made.
    AlbumFixture::writeFile(fx.file("album.cue"), "PERFORMER \"Ann\"\nTITLE \"Split\"\nFILE \"C:\\rips\\album.wav\" WAVE\n"
                                                  "TRACK 01 AUDIO\nTITLE \"A\"\nINDEX 01 00:00:00\n"
                                                  "TRACK 02 AUDIO\nTITLE \"B\"\nINDEX 01 00:04:00\n");
    AlbumFixture::writeFile(fx.file("cover.jpg"), AlbumFixture::picture(Qt::red));
    const AlbumRead r = AlbumFolderReader::read(fx.path());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.album.title, QStringLiteral("Split"));
    QCOMPARE(r.album.artist, QStringLiteral("Ann"));
    QCOMPARE(r.album.discs.size(), 1);
    QCOMPARE(AlbumWords::coverWords(r.album).trackLines,
             (QList<TrackLine>{{"1. A", "0:04", false}, {"2. B", "0:05", false}}));
    QCOMPARE(r.album.front.bytes, AlbumFixture::picture(Qt::red));
}

void tst_CueSheet::untagged_files_take_their_words_from_the_sheet_beside_them()
{
    AlbumFixture fx;
    QVERIFY(fx.make({{"01.wav", "wav", {}, 3}, {"02.wav", "wav", {}, 5}}));
    AlbumFixture::writeFile(fx.file("rip.cue"), "PERFORMER \"Ann\"\nTITLE \"Rip\"\n"
                                                "FILE \"01.wav\" WAVE\nTRACK 01 AUDIO\nTITLE \"A\"\nINDEX 01 00:00:00\n"
                                                "FILE \"02.wav\" WAVE\nTRACK 02 AUDIO\nTITLE \"B\"\nINDEX 01 00:00:00\n");
    const AlbumRead r = AlbumFolderReader::read(fx.path());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.album.title, QStringLiteral("Rip"));
    QCOMPARE(AlbumWords::coverWords(r.album).trackLines,
             (QList<TrackLine>{{"1. A", "0:03", false}, {"2. B", "0:05", false}}));
}

void tst_CueSheet::a_sheet_alone_is_read_and_its_missing_audio_leaves_the_last_length_unknown()
{
    QTemporaryDir dir;
    const QString cue = dir.filePath("only.cue");
    AlbumFixture::writeFile(cue, "FILE \"gone.flac\" WAVE\nTRACK 01 AUDIO\nTITLE \"A\"\nINDEX 01 00:00:00\n"
                                 "TRACK 02 AUDIO\nTITLE \"B\"\nINDEX 01 03:00:00\n");
    for (const QString &path : {cue, dir.path()}) {
        const AlbumRead r = AlbumFolderReader::read(path);
        QVERIFY2(r.ok, qPrintable(r.error));
        QCOMPARE(AlbumWords::coverWords(r.album).trackLines,
                 (QList<TrackLine>{{"1. A", "3:00", false}, {"2. B", "", false}}));
    }
}

QTEST_GUILESS_MAIN(tst_CueSheet)
#include "tst_cuesheet.moc"
