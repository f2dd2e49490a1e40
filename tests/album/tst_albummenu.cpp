#include "AlbumFixture.h"
#include "AlbumMenu.h"
#include "CoverSet.h"
#include "CoverWords.h"
#include "FakeService.h"

#include <QAction>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QUndoStack>
#include <QWidget>
#include <QtConcurrent>
#include <QtTest>

namespace {

const QString Disc = QStringLiteral("49HHV7Eb8UKF3aQiNmu1GR8vKTY-");
const QByteArray DiscPath = "/ws/2/discid/49HHV7Eb8UKF3aQiNmu1GR8vKTY-?inc=artist-credits+labels+recordings&fmt=json";

QByteArray release(const char *id, const char *title, const char *country, const char *label)
{
    return QStringLiteral(R"({"id":"%1","title":"%2","country":"%3","date":"1990-05-01",)"
                          R"("artist-credit":[{"name":"Ann Arbor","joinphrase":"","artist":{"name":"Ann Arbor"}}],)"
                          R"("label-info":[{"label":{"name":"%4"}}],)"
                          R"("media":[{"position":1,"title":"","discs":[{"id":"49HHV7Eb8UKF3aQiNmu1GR8vKTY-"}],)"
                          R"("tracks":[{"position":1,"title":"Über den Fluss","length":245000,"recording":{"title":"Über den Fluss"}}]}]})")
        .arg(QLatin1String(id), QString::fromUtf8(title), QLatin1String(country), QLatin1String(label))
        .toUtf8();
}

QByteArray answer(const QList<QByteArray> &releases)
{
    QByteArray joined;
    for (const QByteArray &r : releases)
        joined += (joined.isEmpty() ? "" : ",") + r;
    return R"({"id":"49HHV7Eb8UKF3aQiNmu1GR8vKTY-","releases":[)" + joined + "]}";
}

DiscToc publishedToc()
{
    return DiscIdReader::fromToc(1, 6, 95462, {150, 15363, 32314, 46592, 63414, 80489});
}

CoverWords wordsIn(const CoverSet &set, CoverKind kind)
{
    return CoverWords::fromJson(set.extra(kind).value(QLatin1String(CoverWords::Key)).toObject());
}

QString textOf(const CoverSet &set, CoverKind kind, WordRole role)
{
    for (const WordBlock &b : wordsIn(set, kind).blocks)
        if (b.role == role)
            return b.text;
    return {};
}

// A window with a File menu, a cover set and the album menu, its questions answered by the test.
struct Window
{
    Window()
    {
        file = new QMenu(&widget);
        file->addAction(QStringLiteral("&Print"));
        file->addSeparator()->setObjectName(QStringLiteral("lineage2"));
        file->addAction(QStringLiteral("E&xit"));
        menu = new AlbumMenu(widget, set, file);
        menu->tell = [this](const QString &message) { told.append(message); };
        menu->chooseDisc = [this](const AlbumInfo &) { return disc; };
        menu->chooseRelease = [this](const QList<MusicBrainzRelease> &releases) {
            offered = releases;
            return release;
        };
        menu->onlineSettings = [this] {
            OnlineSettings s;
            s.musicBrainz = base;
            s.coverArtArchive = base;
            s.timeoutMs = 800;
            s.cacheFolder = cache.path();
            return s;
        };
        menu->readDrive = [this] { return QtFuture::makeReadyFuture(toc); };
    }
    bool run(const std::function<bool()> &start)
    {
        QSignalSpy done(menu, &AlbumMenu::done);
        if (!start())
            return false;
        return done.wait(30000) && done.at(0).at(0).toBool();
    }

    QWidget widget;
    CoverSet set;
    QMenu *file = nullptr;
    AlbumMenu *menu = nullptr;
    QStringList told;
    std::optional<int> disc = 0;
    std::optional<int> release = 0;
    QList<MusicBrainzRelease> offered;
    QString base;
    DiscToc toc = publishedToc();
    QTemporaryDir cache;
};

} // namespace

class tst_AlbumMenu : public QObject
{
    Q_OBJECT
private slots:
    void the_file_menu_has_both_items();
    void a_folder_fills_the_set_in_one_step();
    void several_discs_are_the_users_choice_data();
    void several_discs_are_the_users_choice();
    void bad_folders_say_why_and_change_nothing_data();
    void bad_folders_say_why_and_change_nothing();
    void cancel_stops_a_big_folder();
    void read_disc_ends_as_the_service_answers_data();
    void read_disc_ends_as_the_service_answers();
};

void tst_AlbumMenu::the_file_menu_has_both_items()
{
    Window w;
    QStringList captions;
    for (QAction *a : w.file->actions())
        captions.append(a->text());
    QCOMPARE(captions, (QStringList{"&Print", "", "Open &Album Folder...", "Read &Disc...", "", "E&xit"}));
}

void tst_AlbumMenu::a_folder_fills_the_set_in_one_step()
{
    AlbumFixture album;
    AlbumFixture::File one(QStringLiteral("01.flac"), QStringLiteral("flac"),
                           {{"title", "Über den Fluss"}, {"artist", "Ann Arbor"}, {"album", "Mitten Songs"}, {"track", "1"}});
    one.front = AlbumFixture::picture(Qt::red);
    one.back = AlbumFixture::picture(Qt::blue, "PNG");
    AlbumFixture::File two(QStringLiteral("02.mp3"), QStringLiteral("mp3"),
                           {{"title", "Ice"}, {"artist", "Ann Arbor"}, {"album", "Mitten Songs"}, {"track", "2"}});
    two.id3 = QStringLiteral("v24");
    QString error;
    QVERIFY2(album.make({one, two}, &error), qPrintable(error));

    Window w;
    QVERIFY(w.run([&] { return w.menu->openFolder(album.path()); }));
    QCOMPARE(w.told, QStringList());
    QCOMPARE(w.set.picture(CoverKind::Front).encoded(), one.front);
    QCOMPARE(w.set.picture(CoverKind::Back).encoded(), one.back);
    QCOMPARE(textOf(w.set, CoverKind::Front, WordRole::Title), QStringLiteral("Mitten Songs"));
    QCOMPARE(textOf(w.set, CoverKind::Front, WordRole::Artist), QStringLiteral("Ann Arbor"));
    QCOMPARE(textOf(w.set, CoverKind::Back, WordRole::Spine), QStringLiteral("Ann Arbor - Mitten Songs"));
    QCOMPARE(textOf(w.set, CoverKind::Back, WordRole::Tracks), QStringLiteral("1. Über den Fluss 0:02\n2. Ice 0:02"));
    QCOMPARE(w.set.undoStack()->count(), 1);
    QCOMPARE(w.set.undoStack()->undoText(), QStringLiteral("Album Mitten Songs"));
    w.set.undoStack()->undo();
    QVERIFY(w.set.picture(CoverKind::Front).isNull());
    QVERIFY(wordsIn(w.set, CoverKind::Back).isEmpty());
}

void tst_AlbumMenu::several_discs_are_the_users_choice_data()
{
    QTest::addColumn<std::optional<int>>("disc");
    QTest::addColumn<QString>("tracks"); // empty: nothing filled
    QTest::newRow("all") << std::optional<int>(0) << "Disc 1\n1. One 0:02\nDisc 2\n1. Two 0:02";
    QTest::newRow("the second") << std::optional<int>(2) << "1. Two 0:02";
    QTest::newRow("cancel") << std::optional<int>() << "";
}

void tst_AlbumMenu::several_discs_are_the_users_choice()
{
    QFETCH(std::optional<int>, disc);
    QFETCH(QString, tracks);
    AlbumFixture album;
    QString error;
    QVERIFY2(album.make({{QStringLiteral("CD1/01.ogg"), QStringLiteral("ogg"),
                          {{"title", "One"}, {"album", "Set"}, {"artist", "A"}, {"track", "1"}, {"disc", "1"}}},
                         {QStringLiteral("CD2/01.opus"), QStringLiteral("opus"),
                          {{"title", "Two"}, {"album", "Set"}, {"artist", "A"}, {"track", "1"}, {"disc", "2"}}}},
                        &error),
             qPrintable(error));
    Window w;
    w.disc = disc;
    QCOMPARE(w.run([&] { return w.menu->openFolder(album.path()); }), !tracks.isEmpty());
    QCOMPARE(textOf(w.set, CoverKind::Back, WordRole::Tracks), tracks);
    QCOMPARE(w.set.undoStack()->count(), tracks.isEmpty() ? 0 : 1);
}

void tst_AlbumMenu::bad_folders_say_why_and_change_nothing_data()
{
    QTest::addColumn<QString>("make"); // what the folder holds
    QTest::addColumn<QString>("said"); // how the message starts
    QTest::newRow("no audio files") << "text" << "“";
    QTest::newRow("broken audio files") << "broken" << "None of the audio files in";
    QTest::newRow("not there") << "gone" << "“";
    QTest::newRow("a link loop") << "loop" << "“";
}

void tst_AlbumMenu::bad_folders_say_why_and_change_nothing()
{
    QFETCH(QString, make);
    QFETCH(QString, said);
    QTemporaryDir dir;
    QString folder = dir.path();
    if (make == QLatin1String("text")) {
        AlbumFixture::writeFile(dir.filePath("notes.txt"), "no music here");
    } else if (make == QLatin1String("broken")) {
        AlbumFixture::writeFile(dir.filePath("01.flac"), "fLaC but nothing after");
        AlbumFixture::writeFile(dir.filePath("02.mp3"), QByteArray(64, '\0'));
    } else if (make == QLatin1String("gone")) {
        folder = dir.filePath("nowhere");
    } else {
        QVERIFY(QFile::link(dir.path(), dir.filePath("CD1")));
    }
    Window w;
    w.set.markClean();
    QVERIFY(!w.run([&] { return w.menu->openFolder(folder); }));
    QCOMPARE(w.told.size(), 1);
    QVERIFY2(w.told.first().startsWith(said), qPrintable(w.told.first()));
    QCOMPARE(w.set.undoStack()->count(), 0);
    QVERIFY(!w.set.isModified());
}

void tst_AlbumMenu::cancel_stops_a_big_folder()
{
    QTemporaryDir dir;
    for (int i = 0; i < 10000; ++i)
        AlbumFixture::writeFile(dir.filePath(QStringLiteral("%1.mp3").arg(i, 5, 10, QLatin1Char('0'))), QByteArray(64, '\0'));
    Window w;
    QSignalSpy done(w.menu, &AlbumMenu::done);
    QVERIFY(w.menu->openFolder(dir.path()));
    QVERIFY(w.menu->isBusy());
    // A second read waits its turn.
    QVERIFY(!w.menu->openFolder(dir.path()));
    auto *progress = w.widget.findChild<QProgressDialog *>(QStringLiteral("albumProgress"));
    QVERIFY(progress);
    // Cancel before the reader is through: it stops between two files.
    auto *cancel = progress->findChild<QPushButton *>();
    QVERIFY(cancel);
    cancel->click();
    QVERIFY(done.wait(20000));
    QCOMPARE(done.at(0).at(0).toBool(), false);
    QCOMPARE(w.told, QStringList());
    QCOMPARE(w.set.undoStack()->count(), 0);
    QVERIFY(!w.menu->isBusy());
}

void tst_AlbumMenu::read_disc_ends_as_the_service_answers_data()
{
    QTest::addColumn<bool>("drive");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("title"); // filled; empty: the failure below
    QTest::addColumn<QString>("failure");
    const QByteArray two = answer({release("r1", "Mitten Songs", "GB", "Fen Records"),
                                   release("r2", "Mitten Songs (Deluxe)", "US", "Lake Tapes")});
    QTest::newRow("one release") << true << 200 << answer({release("r1", "Mitten Songs", "GB", "Fen Records")}) << 0
                                 << "Mitten Songs" << "";
    QTest::newRow("several, the second chosen") << true << 200 << two << 0 << "Mitten Songs (Deluxe)" << "";
    QTest::newRow("none") << true << 200 << answer({}) << 0 << "" << "MusicBrainz does not know this disc.";
    QTest::newRow("asked to slow down") << true << 503 << QByteArray("busy") << 0 << ""
                                        << "MusicBrainz asks us to slow down; try again in a minute.";
    QTest::newRow("past the timeout") << true << 200 << answer({}) << 1600 << ""
                                      << "MusicBrainz did not answer in time; try again later.";
    QTest::newRow("no disc in the drive") << false << 200 << QByteArray() << 0 << "" << "No disc";
}

void tst_AlbumMenu::read_disc_ends_as_the_service_answers()
{
    QFETCH(bool, drive);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, delayMs);
    QFETCH(QString, title);
    QFETCH(QString, failure);
    FakeService service;
    service.answer(DiscPath, {status, body, {}, delayMs});
    const QByteArray front = AlbumFixture::picture(Qt::red);
    for (const char *r : {"r1", "r2"}) {
        service.answer("/release/" + QByteArray(r) + "/front-1200", {307, {}, {{"Location", "/img/front.jpg"}}, 0});
    }
    service.answer("/img/front.jpg", {200, front, {{"Content-Type", "image/jpeg"}}, 0});
    Window w;
    w.base = service.base();
    w.release = 1;
    if (!drive) {
        w.toc = DiscToc();
        w.toc.error = QStringLiteral("No disc is in the drive.");
    }
    w.set.markClean();
    QCOMPARE(w.run([&] { return w.menu->readDisc(); }), !title.isEmpty());
    if (title.isEmpty()) {
        QCOMPARE(w.told.size(), 1);
        QVERIFY2(w.told.first().startsWith(failure), qPrintable(w.told.first()));
        QCOMPARE(w.set.undoStack()->count(), 0);
        QVERIFY(!w.set.isModified());
        if (!drive)
            QVERIFY(service.requests().isEmpty()); // nothing asked online for a disc not read
        return;
    }
    QCOMPARE(textOf(w.set, CoverKind::Front, WordRole::Title), title);
    QCOMPARE(textOf(w.set, CoverKind::Back, WordRole::Tracks), QStringLiteral("1. Über den Fluss 4:05"));
    QCOMPARE(w.set.picture(CoverKind::Front).encoded(), front);
    QCOMPARE(w.set.undoStack()->count(), 1);
    // Several releases: the user saw each with its country and label.
    if (w.offered.size() == 2) {
        QCOMPARE(w.offered[1].country, QStringLiteral("US"));
        QCOMPARE(w.offered[1].label, QStringLiteral("Lake Tapes"));
    }
    // The back picture is missing from the archive: told, not an error.
    QCOMPARE(w.told.size(), 1);
    for (const FakeService::Request &r : service.requests())
        QCOMPARE(r.userAgent, QByteArray("Kovra2/" KOVRA_VERSION " ( kovra2@example.org )"));
}

QTEST_MAIN(tst_AlbumMenu)
#include "tst_albummenu.moc"
