#include "AlbumFixture.h"
#include "PdfProbe.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

namespace {

struct Run
{
    int status = -1;
    QString out;
    QString err;
};

Run kovra(const QStringList &arguments)
{
    QProcess p;
    p.start(qEnvironmentVariable("KOVRA_APP_DIR") + QStringLiteral("/kovra2"), arguments);
    Run r;
    if (!p.waitForFinished(120000))
        return r;
    r.status = p.exitCode();
    r.out = QString::fromLocal8Bit(p.readAllStandardOutput());
    r.err = QString::fromLocal8Bit(p.readAllStandardError());
    return r;
}

// The words on the pages, one space between each.
QString wordsIn(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The JPEG streams as the PDF holds them.
QList<QByteArray> jpegsIn(const QString &pdf, const QString &dir)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-j"), pdf, dir + QStringLiteral("/img")});
    p.waitForFinished(60000);
    QList<QByteArray> out;
    for (const QString &name : QDir(dir).entryList({QStringLiteral("img*.jpg")}, QDir::Files, QDir::Name)) {
        QFile f(dir + QLatin1Char('/') + name);
        if (f.open(QIODevice::ReadOnly))
            out.append(f.readAll());
    }
    return out;
}

QVariantMap tags(const char *title, const char *track, const char *disc = nullptr)
{
    QVariantMap t{{"title", QString::fromUtf8(title)}, {"artist", QStringLiteral("Ann Arbor")},
                  {"album", QStringLiteral("Mitten Songs")}, {"track", QString::fromLatin1(track)}};
    if (disc)
        t.insert(QStringLiteral("disc"), QString::fromLatin1(disc));
    return t;
}

} // namespace

class tst_AlbumPrint : public QObject
{
    Q_OBJECT
private slots:
    void the_pdf_holds_what_the_tags_hold_data();
    void the_pdf_holds_what_the_tags_hold();
    void several_discs_print_all_or_the_one_named_data();
    void several_discs_print_all_or_the_one_named();
    void wrong_albums_and_commands_print_nothing_data();
    void wrong_albums_and_commands_print_nothing();
};

void tst_AlbumPrint::the_pdf_holds_what_the_tags_hold_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<QString>("id3");
    QTest::newRow("flac") << "flac" << "";
    QTest::newRow("mp3 id3v2.3") << "mp3" << "v23";
    QTest::newRow("mp3 id3v2.4") << "mp3" << "v24";
    QTest::newRow("ogg vorbis") << "ogg" << "";
    QTest::newRow("m4a") << "m4a" << "";
}

void tst_AlbumPrint::the_pdf_holds_what_the_tags_hold()
{
    QFETCH(QString, format);
    QFETCH(QString, id3);
    AlbumFixture album;
    AlbumFixture::File one(QStringLiteral("01.") + format, format, tags("Über den Fluss", "1"));
    one.id3 = id3;
    one.front = AlbumFixture::picture(QColor(200, 30, 30), "JPG", QSize(64, 64));
    AlbumFixture::File two(QStringLiteral("02.") + format, format, tags("Ice", "2"));
    two.id3 = id3;
    QString error;
    QVERIFY2(album.make({one, two}, &error), qPrintable(error));

    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("album.pdf"));
    const Run r = kovra({QStringLiteral("--print"), QStringLiteral("--album"), album.path(), QStringLiteral("--pdf"), pdf});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(QStringLiteral("from “Mitten Songs”")), qPrintable(r.out));
    const QString words = wordsIn(pdf);
    for (const char *expected : {"Mitten Songs", "Ann Arbor", "1. Über den Fluss", "2. Ice", "Ann Arbor - Mitten Songs"})
        QVERIFY2(words.contains(QString::fromUtf8(expected)), qPrintable(words));
    // The Front picture is the tagged one, byte for byte, and only that one: the album has no back picture.
    const QList<QByteArray> jpegs = jpegsIn(pdf, out.path());
    QCOMPARE(jpegs.size(), 1);
    QCOMPARE(jpegs.first(), one.front);
    const PdfProbe probe = PdfProbe::read(pdf);
    QVERIFY2(probe.error.isEmpty(), qPrintable(probe.error));
    QCOMPARE(probe.pages.size(), 1);
    QCOMPARE(probe.pages.first().images.size(), 1);
    QCOMPARE(probe.pages.first().images.first().width, 64);
}

void tst_AlbumPrint::several_discs_print_all_or_the_one_named_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("said");
    QTest::addColumn<QStringList>("present");
    QTest::addColumn<QStringList>("absent");
    QTest::newRow("all") << QStringList() << "from all 2 discs of “Mitten Songs”"
                         << QStringList{"Disc 1", "1. One", "Disc 2", "1. Two"} << QStringList();
    QTest::newRow("--disc 2") << QStringList{"--disc", "2"} << "from disc 2 of “Mitten Songs”"
                              << QStringList{"1. Two"} << QStringList{"One", "Disc 1"};
    QTest::newRow("--back only") << QStringList{"--back"} << "from all 2 discs"
                                 << QStringList{"1. One", "1. Two"} << QStringList();
    QTest::newRow("a DVD case") << QStringList{"--dvd"} << "from all 2 discs"
                                << QStringList{"Mitten Songs", "1. One", "1. Two"} << QStringList();
}

void tst_AlbumPrint::several_discs_print_all_or_the_one_named()
{
    QFETCH(QStringList, options);
    QFETCH(QString, said);
    QFETCH(QStringList, present);
    QFETCH(QStringList, absent);
    AlbumFixture album;
    QString error;
    QVERIFY2(album.make({{QStringLiteral("CD1/01.flac"), QStringLiteral("flac"), tags("One", "1", "1")},
                         {QStringLiteral("CD2/01.wv"), QStringLiteral("wv"), tags("Two", "1", "2")}},
                        &error),
             qPrintable(error));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("album.pdf"));
    const Run r = kovra(QStringList{QStringLiteral("--print"), QStringLiteral("--album"), album.path()} + options
                        + QStringList{QStringLiteral("--pdf"), pdf});
    QVERIFY2(r.status == 0, qPrintable(r.err));
    QVERIFY2(r.out.contains(said), qPrintable(r.out));
    const QString words = wordsIn(pdf);
    for (const QString &w : present)
        QVERIFY2(words.contains(w), qPrintable(words));
    for (const QString &w : absent)
        QVERIFY2(!words.contains(w), qPrintable(words));
}

void tst_AlbumPrint::wrong_albums_and_commands_print_nothing_data()
{
    QTest::addColumn<QString>("folder"); // "empty", "album" (two tracks), "gone"
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("said");
    QTest::newRow("no audio files") << "empty" << QStringList() << 1 << "holds no audio files";
    QTest::newRow("no such folder") << "gone" << QStringList() << 1 << "is not a folder";
    QTest::newRow("no such disc") << "album" << QStringList{"--disc", "3"} << 1 << "has no disc 3 (its discs: 1)";
    QTest::newRow("disc zero") << "album" << QStringList{"--disc", "0"} << 2 << "'--disc' takes a disc number";
    QTest::newRow("a front picture that is not there") << "album" << QStringList{"--front", "/nonexistent.jpg"} << 1
                                                        << "does not exist";
    QTest::newRow("covers that cannot go together") << "album" << QStringList{"--front", "--dvd"} << 2
                                                    << "cannot be printed together";
}

void tst_AlbumPrint::wrong_albums_and_commands_print_nothing()
{
    QFETCH(QString, folder);
    QFETCH(QStringList, options);
    QFETCH(int, status);
    QFETCH(QString, said);
    AlbumFixture album;
    if (folder == QLatin1String("album")) {
        QString error;
        QVERIFY2(album.make({{QStringLiteral("01.flac"), QStringLiteral("flac"), tags("One", "1")}}, &error),
                 qPrintable(error));
    } else if (folder == QLatin1String("empty")) {
        AlbumFixture::writeFile(album.file(QStringLiteral("cover.jpg")), AlbumFixture::picture(Qt::red));
    }
    const QString dir = folder == QLatin1String("gone") ? album.file(QStringLiteral("nowhere")) : album.path();
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("album.pdf"));
    const Run r = kovra(QStringList{QStringLiteral("--print"), QStringLiteral("--album"), dir} + options
                        + QStringList{QStringLiteral("--pdf"), pdf});
    QCOMPARE(r.status, status);
    QVERIFY2(r.err.contains(said), qPrintable(r.err));
    QVERIFY(r.out.isEmpty());
    QVERIFY(!QFileInfo::exists(pdf));
}

QTEST_MAIN(tst_AlbumPrint)
#include "tst_albumprint.moc"
