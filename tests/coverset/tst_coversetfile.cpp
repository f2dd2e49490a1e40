#include "CoverSetFile.h"
#include "CoverSetSamples.h"
#include "FileBytes.h"
#include "PictureCodec.h"
#include "ProcessRun.h"
#include "ZipForge.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace CoverSetSamples;

namespace {

QString skippedText(const CoverSetFile::Opened &opened)
{
    QStringList lines;
    for (const CoverSetFile::Skipped &s : opened.skipped)
        lines.append(s.text());
    return lines.join(u'\n');
}

QStringList picturedKinds(const CoverSetContents &c)
{
    QStringList kinds;
    for (auto it = c.covers.cbegin(); it != c.covers.cend(); ++it)
        if (!it->picture.isNull())
            kinds.append(it.key());
    kinds.sort();
    return kinds;
}

void compareSets(const CoverSetContents &got, const CoverSetContents &want)
{
    QCOMPARE(got.version, want.version);
    QCOMPARE(got.covers.keys(), want.covers.keys());
    for (auto it = want.covers.cbegin(); it != want.covers.cend(); ++it) {
        const CoverSetEntry &g = got.covers[it.key()];
        QVERIFY2(g.picture.bytes == it->picture.bytes, qPrintable(it.key()));
        QCOMPARE(g.picture.format, it->picture.format);
        QCOMPARE(g.picture.originalName, it->picture.originalName);
        QCOMPARE(g.fit, it->fit);
        QCOMPARE(g.extra, it->extra);
    }
    QCOMPARE(got.ticked, want.ticked);
    QCOMPARE(got.active, want.active);
    QCOMPARE(got.extra, want.extra);
}

ProcessRun shell(const QString &script, const QStringList &args)
{
    return ProcessRun::of(QStringLiteral("sh"), QStringList{QStringLiteral("-c"), script, QStringLiteral("sh")} + args,
                          QProcessEnvironment::systemEnvironment());
}

// JSON written with single quotes, for legibility.
QByteArray j(const char *text)
{
    return QByteArray(text).replace('\'', '"');
}

ZipForge::Entry mimetype()
{
    return {"mimetype", CoverSetFile::MimeType};
}

ZipForge::Entry manifest(const QByteArray &json)
{
    ZipForge::Entry e{"coverset.json", json};
    e.deflate = true;
    return e;
}

// A set describing a Front picture and a Back picture stored under `backEntry`.
QByteArray twoPictures(const QByteArray &backEntry)
{
    return j("{'version': 1, 'covers': {'Front': {'picture': 'pictures/Front.png', 'fit': 'fit'},"
"              'Back': {'picture': '") + backEntry + j("', 'originalName': 'back.png'}}, 'ticked': ['Front']}");
}

QByteArray png(int seed)
{
    return picture("png", seed, {}).bytes;
}

} // namespace

class CoverSetFileTest : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void every_field_of_all_eight_kinds_survives_a_save_and_an_open()
    {
        const CoverSetContents set = fullSet();
        const QString path = m_dir.filePath(QStringLiteral("all eight.kovra"));
        const CoverSetFile::Saved saved = CoverSetFile::write(path, set);
        QVERIFY2(saved.ok(), qPrintable(saved.error));
        const CoverSetFile::Opened opened = CoverSetFile::read(path);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        QVERIFY2(opened.skipped.isEmpty(), qPrintable(skippedText(opened)));
        compareSets(opened.contents, set);

        // The same bytes read from memory give the same set.
        const CoverSetFile::Opened fromMemory = CoverSetFile::readData(readBytes(path));
        QVERIFY(fromMemory.ok());
        compareSets(fromMemory.contents, set);
    }

    void an_empty_set_and_empty_slots_survive_too()
    {
        CoverSetContents set;
        set.covers.insert(QStringLiteral("Front"), CoverSetEntry{{}, QStringLiteral("fill"), {}});
        set.covers.insert(QStringLiteral("DS"), CoverSetEntry{});
        const QString path = m_dir.filePath(QStringLiteral("empty.kovra"));
        QVERIFY(CoverSetFile::write(path, set).ok());
        const CoverSetFile::Opened opened = CoverSetFile::read(path);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        compareSets(opened.contents, set);
    }

    void each_picture_is_stored_uncompressed_and_byte_for_byte()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
            QSKIP("unzip is not installed");
        const CoverSetContents set = fullSet();
        const QString path = m_dir.filePath(QStringLiteral("bytes.kovra"));
        QVERIFY(CoverSetFile::write(path, set).ok());
        const ProcessRun listing = shell(QStringLiteral("zipinfo \"$1\""), {path});
        QCOMPARE(listing.status, 0);
        for (auto it = set.covers.cbegin(); it != set.covers.cend(); ++it) {
            const QString source = m_dir.filePath(it.key() + QStringLiteral(".source"));
            writeBytes(source, it->picture.bytes);
            const QString entry = CoverSetFile::pictureEntryName(it.key(), it->picture.format);
            const ProcessRun same = shell(QStringLiteral("unzip -p \"$1\" \"$2\" | cmp - \"$3\""), {path, entry, source});
            QVERIFY2(same.status == 0, qPrintable(entry + QStringLiteral(": ") + same.out + same.err));
            const QString line = listing.out.section(u'\n', 0, -1).split(u'\n').filter(entry).value(0);
            QVERIFY2(line.contains(QStringLiteral(" stor ")), qPrintable(line));
        }
    }

    void the_type_is_the_first_entry_stored_where_file_managers_look()
    {
        const QString path = m_dir.filePath(QStringLiteral("magic.kovra"));
        QVERIFY(CoverSetFile::write(path, fullSet()).ok());
        const QByteArray bytes = readBytes(path);
        QVERIFY(bytes.startsWith("PK\x03\x04"));
        QCOMPARE(bytes.at(8), '\0'); // stored
        QCOMPARE(bytes.at(9), '\0');
        QCOMPARE(bytes.mid(28, 2), QByteArray(2, '\0')); // no extra field before the content
        QCOMPARE(bytes.mid(30, 8), QByteArray("mimetype"));
        QCOMPARE(bytes.mid(38, int(sizeof(CoverSetFile::MimeType) - 1)), QByteArray(CoverSetFile::MimeType));
    }

    void picture_entry_names_come_from_the_kind_never_from_the_file_name()
    {
        CoverSetContents set;
        CoverSetEntry a{picture("png", 1, QStringLiteral("../../etc/evil name.png")), {}, {}};
        CoverSetEntry b{picture("jpeg", 2, QStringLiteral("/abs/other.jpg")), {}, {}};
        CoverSetEntry c{picture("png", 3, {}), {}, {}};
        set.covers.insert(QStringLiteral("Front"), a);
        set.covers.insert(QStringLiteral("../Odd"), b);  // a kind no catalogue has, cleaned
        set.covers.insert(QStringLiteral("__Odd"), c);   // cleans to the same stem
        const QString path = m_dir.filePath(QStringLiteral("names.kovra"));
        QVERIFY(CoverSetFile::write(path, set).ok());
        const QJsonObject covers = QJsonDocument::fromJson(entryOf(path, "coverset.json")).object()
                                       .value(QStringLiteral("covers")).toObject();
        QCOMPARE(covers.value(QStringLiteral("Front")).toObject().value(QStringLiteral("picture")).toString(),
                 QStringLiteral("pictures/Front.png"));
        const QString odd = covers.value(QStringLiteral("../Odd")).toObject().value(QStringLiteral("picture")).toString();
        const QString odd2 = covers.value(QStringLiteral("__Odd")).toObject().value(QStringLiteral("picture")).toString();
        QVERIFY2(CoverSetFile::isSafeEntryName(odd) && odd.startsWith(QLatin1String("pictures/")), qPrintable(odd));
        QVERIFY2(odd != odd2, qPrintable(odd2));
        const CoverSetFile::Opened opened = CoverSetFile::read(path);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        QCOMPARE(opened.contents.covers.value(QStringLiteral("__Odd")).picture.bytes, c.picture.bytes);
        QCOMPARE(opened.contents.covers.value(QStringLiteral("Front")).picture.originalName, a.picture.originalName);
    }

    void keys_this_version_does_not_know_are_written_back()
    {
        const QByteArray json = j("{'version': 1, 'madeWith': {'tool': 'other', 'n': [1, 2]},"
"            'covers': {'Front': {'picture': 'pictures/Front.png', 'crop': {'x': 0.1}, 'later': 'kept'}},"
"            'ticked': ['Front'], 'active': 'Front'}");
        const QByteArray file = ZipForge::build({mimetype(), manifest(json), {"pictures/Front.png", png(1)}});
        const CoverSetFile::Opened first = CoverSetFile::readData(file);
        QVERIFY2(first.ok(), qPrintable(first.error));
        const QString path = m_dir.filePath(QStringLiteral("unknown.kovra"));
        QVERIFY(CoverSetFile::write(path, first.contents).ok());
        const QJsonObject root = QJsonDocument::fromJson(entryOf(path, "coverset.json")).object();
        QCOMPARE(root.value(QStringLiteral("madeWith")).toObject().value(QStringLiteral("n")).toArray().size(), 2);
        const QJsonObject front = root.value(QStringLiteral("covers")).toObject().value(QStringLiteral("Front")).toObject();
        QCOMPARE(front.value(QStringLiteral("later")).toString(), QStringLiteral("kept"));
        QCOMPARE(front.value(QStringLiteral("crop")).toObject().value(QStringLiteral("x")).toDouble(), 0.1);
        QCOMPARE(root.value(QStringLiteral("version")).toInt(), CoverSetContents::CurrentVersion);
    }

    void hostile_and_damaged_files_give_their_stated_outcome_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("error");   // part of the error; empty: the set opens
        QTest::addColumn<QString>("skipped"); // part of what is named as skipped
        QTest::addColumn<QStringList>("pictured");

        const QString notOurs = QStringLiteral("not a Kovra 2 cover set");
        const QStringList front{QStringLiteral("Front")};
        const QByteArray good = ZipForge::build({mimetype(), manifest(twoPictures("pictures/Back.png")),
                                                 {"pictures/Front.png", png(1)}, {"pictures/Back.png", png(2)}});
        auto withBack = [](const QByteArray &backName, ZipForge::Entry back) {
            back.name = backName;
            return ZipForge::build({mimetype(), manifest(twoPictures(backName)), {"pictures/Front.png", png(1)}, back});
        };

        QTest::newRow("a good file") << good << QString() << QString()
                                     << QStringList{QStringLiteral("Back"), QStringLiteral("Front")};
        QTest::newRow("name climbing out") << withBack("pictures/../../kovra-escape.png", {{}, png(2)}) << QString()
                                           << QStringLiteral("outside") << front;
        QTest::newRow("name climbing out of the top")
            << withBack("../kovra-escape.png", {{}, png(2)}) << QString() << QStringLiteral("outside") << front;
        QTest::newRow("absolute name") << withBack("/tmp/kovra-escape-absolute.png", {{}, png(2)}) << QString()
                                       << QStringLiteral("outside") << front;
        QTest::newRow("backslashes") << withBack("pictures\\..\\Back.png", {{}, png(2)}) << QString()
                                     << QStringLiteral("outside") << front;
        ZipForge::Entry link{{}, "/etc/passwd"};
        link.unixMode = S_IFLNK | 0777;
        QTest::newRow("a link") << withBack("pictures/Back.png", link) << QString() << QStringLiteral("link") << front;

        // 300 MB of zeros is a few hundred kilobytes deflated; its header says so.
        ZipForge::Entry claimed{{}, QByteArray(1 << 20, '\0')};
        claimed.deflate = true;
        claimed.claimedSize = 300u << 20;
        QTest::newRow("bomb claiming its size")
            << withBack("pictures/Back.png", claimed) << QString()
            << PictureCodec::reasonText(PictureCodec::Refusal::FileTooLarge) << front;
        // 20 MB that deflate to a few kilobytes, under a header claiming 1000 bytes.
        ZipForge::Entry lying{{}, QByteArray(20 << 20, '\0')};
        lying.deflate = true;
        lying.claimedSize = 1000;
        QTest::newRow("bomb understating its size")
            << withBack("pictures/Back.png", lying) << QString() << QStringLiteral("more than its header says") << front;
        ZipForge::Entry bigManifest = manifest("{}");
        bigManifest.claimedSize = 100u << 20;
        QTest::newRow("bomb as the description")
            << ZipForge::build({mimetype(), bigManifest}) << QStringLiteral("larger than 4 MB") << QString() << QStringList();
        {
            // Five pictures each within the budget, too much together; their
            // data is never inflated.
            QByteArray json = j("{'version': 1, 'covers': {");
            QList<ZipForge::Entry> entries{mimetype()};
            for (int i = 0; i < 5; ++i) {
                json += (i ? "," : "") + QByteArray(j("'K")) + QByteArray::number(i) + j("': {'picture': 'pictures/K")
                        + QByteArray::number(i) + j(".png'}");
                ZipForge::Entry e{"pictures/K" + QByteArray::number(i) + ".png", "x"};
                e.deflate = true;
                e.claimedSize = 250u << 20;
                e.rawCompressed = QByteArray("\x03\x00", 2);
                entries.append(e);
            }
            entries.insert(1, manifest(json + "}}"));
            QTest::newRow("over 1 GB together") << ZipForge::build(entries) << QStringLiteral("none of its pictures")
                                                << QStringLiteral("larger than 1 GB") << QStringList();
        }
        ZipForge::Entry badCrc{{}, png(2)};
        badCrc.rawCompressed = png(3).left(png(2).size()).leftJustified(png(2).size(), 'x');
        QTest::newRow("picture whose check sum is wrong")
            << withBack("pictures/Back.png", badCrc) << QString() << QStringLiteral("damaged") << front;

        QTest::newRow("cut off") << good.left(good.size() / 2) << notOurs << QString() << QStringList();
        QTest::newRow("cut off at the end") << good.left(good.size() - 10) << notOurs << QString() << QStringList();
        QTest::newRow("not a zip") << QByteArray("just some text, not a cover set at all") << notOurs << QString()
                                   << QStringList();
        QTest::newRow("empty file") << QByteArray() << notOurs << QString() << QStringList();
        QTest::newRow("no mimetype")
            << ZipForge::build({manifest(twoPictures("pictures/Back.png")), {"pictures/Front.png", png(1)}}) << notOurs
            << QString() << QStringList();
        QTest::newRow("mimetype not first")
            << ZipForge::build({manifest(twoPictures("pictures/Back.png")), mimetype(), {"pictures/Front.png", png(1)}})
            << notOurs << QString() << QStringList();
        QTest::newRow("another type")
            << ZipForge::build({{"mimetype", "application/vnd.oasis.opendocument.text"}, manifest("{\"version\":1}")})
            << notOurs << QString() << QStringList();
        QTest::newRow("two descriptions")
            << ZipForge::build({mimetype(), manifest("{\"version\":1}"), manifest("{\"version\":1}")})
            << QStringLiteral("damaged") << QString() << QStringList();
        QTest::newRow("no description") << ZipForge::build({mimetype(), {"pictures/Front.png", png(1)}})
                                        << QStringLiteral("missing") << QString() << QStringList();
        QTest::newRow("bad JSON") << ZipForge::build({mimetype(), manifest("{\"version\": 1, \"covers\": {")})
                                  << QStringLiteral("damaged") << QString() << QStringList();
        QTest::newRow("JSON but not an object") << ZipForge::build({mimetype(), manifest("[1, 2]")})
                                                << QStringLiteral("damaged") << QString() << QStringList();
        QTest::newRow("version as text") << ZipForge::build({mimetype(), manifest(j("{'version': '1'}"))})
                                         << QStringLiteral("no valid version") << QString() << QStringList();
        QTest::newRow("no version") << ZipForge::build({mimetype(), manifest(j("{'covers': {}}"))})
                                    << QStringLiteral("no valid version") << QString() << QStringList();
        QTest::newRow("newer version")
            << ZipForge::build({mimetype(), manifest(j("{'version': 2, 'covers': {}}")), {"pictures/Front.png", png(1)}})
            << QStringLiteral("made by a newer Kovra 2") << QString() << QStringList();
        QTest::newRow("a version no number can hold")
            << ZipForge::build({mimetype(), manifest(j("{'version': 1e300, 'covers': {}}"))})
            << QStringLiteral("made by a newer Kovra 2") << QString() << QStringList();
        QTest::newRow("a version with a fraction") << ZipForge::build({mimetype(), manifest(j("{'version': 1.5}"))})
                                                   << QStringLiteral("no valid version") << QString() << QStringList();
        QTest::newRow("wrong types inside")
            << ZipForge::build({mimetype(),
                                manifest(j("{'version': 1, 'covers': {'Front': {'picture': 'pictures/Front.png',"
"                                            'fit': 3}, 'Back': 5, 'Inside': {'picture': 7}},"
"                                            'ticked': 'Front', 'active': []}")),
                                {"pictures/Front.png", png(1)}})
            << QString() << QStringLiteral("not a description of a cover") << front;
        QTest::newRow("not a picture")
            << withBack("pictures/Back.png", {{}, "plain words, no picture"}) << QString()
            << PictureCodec::reasonText(PictureCodec::Refusal::NotAPicture) << front;
        QTest::newRow("missing picture entry")
            << ZipForge::build({mimetype(), manifest(twoPictures("pictures/Back.png")), {"pictures/Front.png", png(1)}})
            << QString() << QStringLiteral("missing") << front;
        QTest::newRow("its only picture missing")
            << ZipForge::build({mimetype(), manifest(j("{'version':1,'covers':{'DS':{'picture':'pictures/DS.png'}}}"))})
            << QStringLiteral("its picture could not be used") << QStringLiteral("missing") << QStringList();
        QTest::newRow("a picture outside the pictures folder")
            << withBack("coverset2.json", {{}, png(2)}) << QString() << QStringLiteral("outside") << front;
    }

    void hostile_and_damaged_files_give_their_stated_outcome()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, error);
        QFETCH(QString, skipped);
        QFETCH(QStringList, pictured);

        const QString path = m_dir.filePath(QStringLiteral("sub/hostile.kovra"));
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        writeBytes(path, file);
        const QStringList before = QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        const CoverSetFile::Opened opened = CoverSetFile::read(path);
        if (error.isEmpty())
            QVERIFY2(opened.ok(), qPrintable(opened.error));
        else
            QVERIFY2(opened.error.contains(error), qPrintable(opened.error));
        QVERIFY2(skippedText(opened).contains(skipped), qPrintable(skippedText(opened)));
        if (opened.ok())
            QCOMPARE(picturedKinds(opened.contents), pictured);

        // Reading writes nothing anywhere.
        QCOMPARE(QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        QCOMPARE(QDir(QFileInfo(path).path()).entryList(QDir::Files), QStringList{QStringLiteral("hostile.kovra")});
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/kovra-escape-absolute.png")));
        QVERIFY(!QFileInfo::exists(QDir::temp().filePath(QStringLiteral("kovra-escape.png"))));
        QCOMPARE(readBytes(path), file);
    }

    void what_is_not_a_readable_file_says_so()
    {
        QVERIFY(CoverSetFile::read(m_dir.filePath(QStringLiteral("nowhere.kovra"))).error.contains(QStringLiteral("cannot be read")));
        QVERIFY(CoverSetFile::read(m_dir.path()).error.contains(QStringLiteral("not a Kovra 2 cover set")));
        // A pipe nobody writes to must not be waited on.
        const QString pipe = m_dir.filePath(QStringLiteral("pipe.kovra"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(CoverSetFile::read(pipe).error.contains(QStringLiteral("not a Kovra 2 cover set")));
    }

    void a_save_that_cannot_be_made_keeps_the_old_file_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("oldFileThere");
        QTest::newRow("no such folder") << QStringLiteral("missing/set.kovra") << false;
        QTest::newRow("a folder in the way") << QStringLiteral("folder.kovra") << false;
    }

    void a_save_that_cannot_be_made_keeps_the_old_file()
    {
        QFETCH(QString, target);
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("folder.kovra")));
        const QString path = m_dir.filePath(target);
        const CoverSetFile::Saved saved = CoverSetFile::write(path, fullSet());
        QVERIFY(!saved.ok());
        QVERIFY2(saved.error.startsWith(QStringLiteral("it could not be saved (")) && saved.error.size() > 26,
                 qPrintable(saved.error));
        QVERIFY(!QFileInfo(path).isFile());
    }

    void saving_over_a_set_replaces_it_whole()
    {
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("again")));
        const QString path = m_dir.filePath(QStringLiteral("again/again.kovra"));
        QVERIFY(CoverSetFile::write(path, fullSet()).ok());
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        CoverSetContents smaller;
        smaller.covers.insert(QStringLiteral("DS"), CoverSetEntry{picture("png", 9, QStringLiteral("ds.png")), {}, {}});
        QVERIFY(CoverSetFile::write(path, smaller).ok());
        const CoverSetFile::Opened opened = CoverSetFile::read(path);
        QVERIFY2(opened.ok(), qPrintable(opened.error));
        compareSets(opened.contents, smaller);
        QCOMPARE(QFile::permissions(path), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
        // No temporary copy is left beside it.
        QCOMPARE(QDir(m_dir.filePath(QStringLiteral("again"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("again.kovra")});
    }

private:
    QByteArray entryOf(const QString &path, const char *entry)
    {
        return shell(QStringLiteral("unzip -p \"$1\" \"$2\""), {path, QString::fromLatin1(entry)}).out.toUtf8();
    }

    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(CoverSetFileTest)
#include "tst_coversetfile.moc"
