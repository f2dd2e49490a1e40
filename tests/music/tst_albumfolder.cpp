#include "AlbumFixture.h"
#include "AlbumFolderReader.h"

#include <QFile>
#include <QSignalSpy>
#include <QtTest>

#include <unistd.h>

using File = AlbumFixture::File;

namespace {

QVariantMap tags(const QString &title, const QString &artist, int track, const QVariantMap &more = {})
{
    QVariantMap m = more;
    m[QStringLiteral("title")] = title;
    m[QStringLiteral("artist")] = artist;
    m[QStringLiteral("track")] = QString::number(track);
    return m;
}

QStringList titles(const AlbumInfo &album)
{
    QStringList out;
    for (const DiscInfo &d : album.discs)
        for (const TrackInfo &t : d.tracks)
            out.append(QStringLiteral("%1.%2 %3 %4").arg(d.number).arg(t.number).arg(t.title, AlbumWords::time(t.lengthMs)));
    return out;
}

AlbumRead readOrFail(const QString &folder)
{
    return AlbumFolderReader::read(folder);
}

} // namespace

class tst_AlbumFolder : public QObject
{
    Q_OBJECT
private slots:
    void each_format_gives_its_words_and_pictures_data();
    void each_format_gives_its_words_and_pictures();
    void latin1_id3v1_tags_read_as_latin1();
    void two_discs_come_in_disc_then_track_order();
    void disc_subfolders_count_once_whatever_links_point_there();
    void differing_artists_make_various_artists();
    void folder_pictures_stand_in_for_missing_embedded_ones();
    void a_refused_picture_is_a_warning_and_the_next_is_tried();
    void bad_folders_give_one_clear_message_data();
    void bad_folders_give_one_clear_message();
    void a_broken_file_is_skipped_and_named();
    void hidden_files_and_second_names_are_not_tracks();
    void a_huge_folder_shows_progress_and_cancels_quickly();
    void the_job_reads_on_a_worker_and_reports_by_signal();
};

void tst_AlbumFolder::each_format_gives_its_words_and_pictures_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("id3");
    QTest::addColumn<bool>("pictures");
    QTest::addColumn<bool>("hasBack"); // MP4 pictures carry no role

    const struct { const char *format, *id3; bool back; } formats[] = {
        {"flac", "", true}, {"mp3", "v23", true}, {"mp3", "v24", true}, {"ogg", "", true}, {"opus", "", true},
        {"m4a", "", false}, {"wv", "", true}, {"wav", "", true},
    };
    for (const auto &f : formats)
        for (bool pictures : {true, false})
            QTest::addRow("%s%s%s", f.format, *f.id3 ? qPrintable(QStringLiteral(" id3 ") + f.id3) : "",
                          pictures ? " with pictures" : " without pictures")
                << QString::fromLatin1(f.format) << QString::fromLatin1(f.id3) << pictures << f.back;
}

void tst_AlbumFolder::each_format_gives_its_words_and_pictures()
{
    QFETCH(QString, format);
    QFETCH(QString, id3);
    QFETCH(bool, pictures);
    QFETCH(bool, hasBack);
    AlbumFixture fx;
    const QByteArray front = AlbumFixture::picture(Qt::red);
    const QByteArray back = AlbumFixture::picture(Qt::blue, "PNG");
    const QVariantMap album{{"album", QStringLiteral("Café – 東京")}, {"date", "1997"}};
    // Written in the wrong order on purpose: track numbers decide, not names.
    File second{"a." + format, format, tags(QStringLiteral("Zweite Straße"), QStringLiteral("Sigur Ñ"), 2, album)};
    File first{"b." + format, format, tags(QStringLiteral("Ёлка"), QStringLiteral("Sigur Ñ"), 1, album), 3};
    second.id3 = first.id3 = id3;
    if (pictures) {
        first.front = second.front = front;
        first.back = back;
    }
    QString error;
    QVERIFY2(fx.make({second, first}, &error), qPrintable(error));

    const AlbumRead r = readOrFail(fx.path());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.album.title, QStringLiteral("Café – 東京"));
    QCOMPARE(r.album.artist, QStringLiteral("Sigur Ñ"));
    QVERIFY(!r.album.variousArtists);
    QCOMPARE(r.album.year, QStringLiteral("1997"));
    QCOMPARE(titles(r.album), (QStringList{QStringLiteral("1.1 Ёлка 0:03"), QStringLiteral("1.2 Zweite Straße 0:02")}));
    QCOMPARE(r.album.warnings, QStringList());
    if (pictures) {
        QCOMPARE(r.album.front.bytes, front);
        QCOMPARE(r.album.front.format, QByteArray("jpeg"));
        QVERIFY(r.album.front.source.contains(QStringLiteral("b.") + format));
        QCOMPARE(r.album.back.bytes, hasBack ? back : QByteArray());
    } else {
        QVERIFY(r.album.front.isNull());
        QVERIFY(r.album.back.isNull());
    }
}

void tst_AlbumFolder::latin1_id3v1_tags_read_as_latin1()
{
    AlbumFixture fx;
    File f{"01.mp3", "mp3", tags(QStringLiteral("Où est la fête"), QStringLiteral("Björk Guðmundsdóttir"), 4,
                                 {{"album", QStringLiteral("Débüt")}, {"date", "1993"}})};
    f.id3 = "v1";
    QVERIFY(fx.make({f}));
    const AlbumRead r = readOrFail(fx.path());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.album.title, QStringLiteral("Débüt"));
    QCOMPARE(r.album.artist, QStringLiteral("Björk Guðmundsdóttir"));
    QCOMPARE(r.album.year, QStringLiteral("1993"));
    QCOMPARE(titles(r.album), QStringList{QStringLiteral("1.4 Où est la fête 0:02")});
}

void tst_AlbumFolder::two_discs_come_in_disc_then_track_order()
{
    AlbumFixture fx;
    const QVariantMap d1{{"album", "Set"}, {"disc", "1/2"}};
    const QVariantMap d2{{"album", "Set"}, {"disc", "2/2"}, {"discsubtitle", "Live"}};
    QVERIFY(fx.make({
        {"01.flac", "flac", tags("Two-One", "X", 1, d2)},
        {"02.flac", "flac", tags("One-Two", "X", 2, d1)},
        {"03.flac", "flac", tags("One-One", "X", 1, d1)},
    }));
    const AlbumRead r = readOrFail(fx.path());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(titles(r.album), (QStringList{"1.1 One-One 0:02", "1.2 One-Two 0:02", "2.1 Two-One 0:02"}));
    QCOMPARE(r.album.discs[1].title, QStringLiteral("Live"));

    const AlbumText all = AlbumWords::coverWords(r.album);
    QCOMPARE(all.trackLines.size(), 5);
    QCOMPARE(all.trackLines[0], (TrackLine{"Disc 1", "", true}));
    QCOMPARE(all.trackLines[3], (TrackLine{"Disc 2: Live", "", true}));
    QCOMPARE(all.trackLines[4], (TrackLine{"1. Two-One", "0:02", false}));

    const AlbumText second = AlbumWords::coverWords(r.album.onlyDisc(2));
    QCOMPARE(second.trackLines, (QList<TrackLine>{{"1. Two-One", "0:02", false}}));
}

void tst_AlbumFolder::disc_subfolders_count_once_whatever_links_point_there()
{
    AlbumFixture fx;
    const QVariantMap a{{"album", "Box"}};
    QVERIFY(fx.make({
        {"CD1/01.mp3", "mp3", tags("First", "X", 1, a)},
        {"Disc 2/01.mp3", "mp3", tags("Second", "X", 1, a)},
        {"Extras/01.mp3", "mp3", tags("Not read", "X", 1, a)},
    }));
    // A second name for a disc folder, and a link back to the album itself.
    QCOMPARE(::symlink(qPrintable(fx.file("CD1")), qPrintable(fx.file("cd 3"))), 0);
    QCOMPARE(::symlink(qPrintable(fx.path()), qPrintable(fx.file("CD1/disc 4"))), 0);
    QCOMPARE(::symlink(qPrintable(fx.path()), qPrintable(fx.file("CD5"))), 0);
    const AlbumRead r = readOrFail(fx.path());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(titles(r.album), (QStringList{"1.1 First 0:02", "2.1 Second 0:02"}));
}

void tst_AlbumFolder::differing_artists_make_various_artists()
{
    AlbumFixture fx;
    QVERIFY(fx.make({
        {"01.ogg", "ogg", tags("Song", "Alpha", 1, {{"album", "Mix"}})},
        {"02.ogg", "ogg", tags("Tune", "Beta", 2, {{"album", "Mix"}})},
    }));
    const AlbumRead r = readOrFail(fx.path());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.album.artist, QStringLiteral("Various Artists"));
    QVERIFY(r.album.variousArtists);
    const AlbumText w = AlbumWords::coverWords(r.album);
    QCOMPARE(w.spine, QStringLiteral("Various Artists - Mix"));
    QCOMPARE(w.trackLines, (QList<TrackLine>{{"1. Alpha - Song", "0:02"}, {"2. Beta - Tune", "0:02"}}));

    // An album artist tag names the album; the lines still name each track's artist.
    AlbumFixture tagged;
    QVERIFY(tagged.make({
        {"01.ogg", "ogg", tags("Song", "Alpha", 1, {{"albumartist", "DJ Gamma"}})},
        {"02.ogg", "ogg", tags("Tune", "Beta", 2, {{"albumartist", "DJ Gamma"}})},
    }));
    const AlbumRead t = readOrFail(tagged.path());
    QCOMPARE(t.album.artist, QStringLiteral("DJ Gamma"));
    QCOMPARE(AlbumWords::coverWords(t.album).trackLines[1].text, QStringLiteral("2. Beta - Tune"));
}

void tst_AlbumFolder::folder_pictures_stand_in_for_missing_embedded_ones()
{
    AlbumFixture fx;
    const QByteArray embedded = AlbumFixture::picture(Qt::red);
    const QByteArray cover = AlbumFixture::picture(Qt::green);
    const QByteArray back = AlbumFixture::picture(Qt::blue, "PNG");
    File f{"01.flac", "flac", tags("T", "A", 1)};
    f.front = embedded;
    QVERIFY(fx.make({f}));
    AlbumFixture::writeFile(fx.file("Folder.JPG"), cover);
    AlbumFixture::writeFile(fx.file("BACK.png"), back);
    AlbumFixture::writeFile(fx.file("back.gif"), AlbumFixture::picture(Qt::black, "GIF")); // not a name we take

    const AlbumRead r = readOrFail(fx.path());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.album.front.bytes, embedded); // the embedded one wins
    QCOMPARE(r.album.back.bytes, back);
    QCOMPARE(r.album.back.format, QByteArray("png"));
    QCOMPARE(r.album.back.source, fx.file("BACK.png"));

    QFile::remove(fx.file("01.flac"));
    QVERIFY(fx.make({{"01.flac", "flac", tags("T", "A", 1)}}));
    QCOMPARE(readOrFail(fx.path()).album.front.bytes, cover);
}

void tst_AlbumFolder::a_refused_picture_is_a_warning_and_the_next_is_tried()
{
    AlbumFixture fx;
    QByteArray cut = AlbumFixture::picture(Qt::red, "PNG", QSize(300, 300));
    cut.truncate(cut.size() / 2);
    const QByteArray good = AlbumFixture::picture(Qt::green);
    File a{"01.mp3", "mp3", tags("A", "X", 1)};
    a.front = cut;
    File b{"02.mp3", "mp3", tags("B", "X", 2)};
    b.front = good;
    QVERIFY(fx.make({a, b}));
    const AlbumRead r = readOrFail(fx.path());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(r.album.front.bytes, good);
    QCOMPARE(r.album.warnings.size(), 1);
    QVERIFY2(r.album.warnings[0].contains(QStringLiteral("01.mp3")), qPrintable(r.album.warnings[0]));
    QVERIFY2(r.album.warnings[0].contains(QStringLiteral("damaged")), qPrintable(r.album.warnings[0]));
}

void tst_AlbumFolder::bad_folders_give_one_clear_message_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << QStringList{} << "holds no audio files (FLAC, MP3, Ogg Vorbis, Opus, M4A, WavPack or WAV)";
    QTest::newRow("pictures and text only") << QStringList{"cover.jpg", "notes.txt"} << "holds no audio files";
    QTest::newRow("every file broken") << QStringList{"01.flac", "02.mp3"} << "None of the audio files in";
    QTest::newRow("not a folder") << QStringList{"-"} << "is not a folder";
}

void tst_AlbumFolder::bad_folders_give_one_clear_message()
{
    QFETCH(QStringList, files);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QString folder = dir.path();
    if (files == QStringList{"-"})
        folder += QStringLiteral("/missing");
    else
        for (const QString &f : files)
            AlbumFixture::writeFile(dir.filePath(f), "not what the name says");
    const AlbumRead r = AlbumFolderReader::read(folder);
    QVERIFY(!r.ok);
    QVERIFY(!r.cancelled);
    QVERIFY2(r.error.contains(message), qPrintable(r.error));
}

void tst_AlbumFolder::a_broken_file_is_skipped_and_named()
{
    AlbumFixture fx;
    QVERIFY(fx.make({{"01.flac", "flac", tags("Fine", "X", 1)}}));
    AlbumFixture::writeFile(fx.file("02.flac"), QByteArray("fLaC") + QByteArray(200, '\xff'));
    const AlbumRead r = readOrFail(fx.path());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(titles(r.album), QStringList{"1.1 Fine 0:02"});
    QCOMPARE(r.album.warnings, QStringList{QStringLiteral("“02.flac” was skipped: its tags could not be read.")});
}

void tst_AlbumFolder::hidden_files_and_second_names_are_not_tracks()
{
    AlbumFixture fx;
    QVERIFY(fx.make({{"01.flac", "flac", tags("One", "", 1)}, {"02.flac", "flac", tags("Two", "X", 2)}}));
    AlbumFixture::writeFile(fx.file("._01.flac"), "another system's notes on 01.flac");
    QCOMPARE(::symlink("01.flac", qPrintable(fx.file("again.flac"))), 0);
    const AlbumRead r = readOrFail(fx.path());
    QVERIFY2(r.ok, qPrintable(r.error));
    QCOMPARE(titles(r.album), (QStringList{"1.1 One 0:02", "1.2 Two 0:02"}));
    QCOMPARE(r.album.warnings, QStringList());
    // One track without an artist does not make the album a compilation.
    QCOMPARE(r.album.artist, QStringLiteral("X"));
    QVERIFY(!r.album.variousArtists);
}

void tst_AlbumFolder::a_huge_folder_shows_progress_and_cancels_quickly()
{
    AlbumFixture fx;
    QVERIFY(fx.make({{"00000.mp3", "mp3", tags("T", "X", 1)}}));
    // Ten thousand names for one file cost little to make.
    for (int i = 1; i < 10000; ++i)
        QCOMPARE(::link(qPrintable(fx.file("00000.mp3")), qPrintable(fx.file(QStringLiteral("%1.mp3").arg(i, 5, 10, QLatin1Char('0'))))), 0);
    std::atomic_bool cancel{false};
    QList<std::pair<int, int>> reports;
    const AlbumRead r = AlbumFolderReader::read(
        fx.path(),
        [&](int done, int total) {
            reports.append({done, total});
            if (done >= 500)
                cancel = true;
        },
        &cancel);
    QVERIFY(r.cancelled);
    QVERIFY(!r.ok);
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.front().second, 10000);
    for (qsizetype i = 1; i < reports.size(); ++i)
        QVERIFY(reports[i].first > reports[i - 1].first);
    // It stopped at the next file, not at the end.
    QVERIFY2(reports.back().first < 600, qPrintable(QString::number(reports.back().first)));
}

void tst_AlbumFolder::the_job_reads_on_a_worker_and_reports_by_signal()
{
    AlbumFixture fx;
    QVERIFY(fx.make({{"01.opus", "opus", tags("Only", "X", 1, {{"album", "One"}})}}));
    AlbumFolderJob job;
    QSignalSpy progress(&job, &AlbumFolderJob::progress);
    QSignalSpy finished(&job, &AlbumFolderJob::finished);
    QVERIFY(job.start(fx.path()));
    QVERIFY(finished.wait(10000));
    const AlbumRead r = finished.at(0).at(0).value<AlbumRead>();
    QVERIFY(r.ok);
    QCOMPARE(r.album.title, QStringLiteral("One"));
    QCOMPARE(progress.size(), 1);
    QCOMPARE(progress.at(0), (QVariantList{1, 1}));
}

QTEST_GUILESS_MAIN(tst_AlbumFolder)
#include "tst_albumfolder.moc"
