#include "AlbumFixture.h"
#include "AnswerCache.h"
#include "FakeService.h"
#include "MusicBrainzClient.h"
#include "OnlineSettings.h"
#include "RateLimiter.h"

#include <QDir>
#include <QSignalSpy>
#include <QtTest>

namespace {

const QString Disc = QStringLiteral("49HHV7Eb8UKF3aQiNmu1GR8vKTY-");
const QByteArray DiscPath = "/ws/2/discid/49HHV7Eb8UKF3aQiNmu1GR8vKTY-?inc=artist-credits+labels+recordings&fmt=json";

QByteArray track(int position, const char *title, int length, const char *artist = "Ann Arbor")
{
    return QStringLiteral(R"({"id":"t%1","position":%1,"number":"%1","title":"%2","length":%3,)"
                          R"("artist-credit":[{"name":"%4","joinphrase":"","artist":{"id":"a1","name":"%4"}}],)"
                          R"("recording":{"id":"r%1","title":"%2","length":%3}})")
        .arg(position)
        .arg(QString::fromUtf8(title))
        .arg(length)
        .arg(QString::fromUtf8(artist))
        .toUtf8();
}

// A release as the web service's discid answer lists it.
QByteArray release(const char *id, const char *title, const char *country, const char *date, const QByteArray &media)
{
    return QStringLiteral(R"({"id":"%1","title":"%2","status":"Official","country":"%3","date":"%4",)"
                          R"("artist-credit":[{"name":"Ann Arbor","joinphrase":" & ","artist":{"name":"Ann Arbor"}},)"
                          R"({"name":"The Lakes","joinphrase":"","artist":{"name":"The Lakes"}}],)"
                          R"("label-info":[{"catalog-number":"X1","label":{"id":"l1","name":"Fen Records"}}],)"
                          R"("media":[%5]})")
        .arg(QLatin1String(id), QString::fromUtf8(title), QLatin1String(country), QLatin1String(date),
             QString::fromUtf8(media))
        .toUtf8();
}

QByteArray medium(int position, const char *discId, const QByteArray &tracks)
{
    return QStringLiteral(R"({"position":%1,"title":"","format":"CD","discs":[{"id":"%2","sectors":95462}],)"
                          R"("track-count":2,"tracks":[%3]})")
        .arg(position)
        .arg(QLatin1String(discId), QString::fromUtf8(tracks))
        .toUtf8();
}

QByteArray answer(const QList<QByteArray> &releases)
{
    QByteArray joined;
    for (const QByteArray &r : releases)
        joined += (joined.isEmpty() ? "" : ",") + r;
    return R"({"id":"49HHV7Eb8UKF3aQiNmu1GR8vKTY-","sectors":95462,"offset-count":6,"offsets":[150,15363,32314,46592,63414,80489],"releases":[)"
           + joined + "]}";
}

const QByteArray OneRelease = answer({release(
    "rel-1", "Mitten Songs", "GB", "1990-05-01",
    medium(1, "49HHV7Eb8UKF3aQiNmu1GR8vKTY-", track(1, "Über den Fluss", 245000) + "," + track(2, "Ice", 3723000)))});
const QByteArray TwoReleases = answer(
    {release("rel-1", "Mitten Songs", "GB", "1990-05-01",
             medium(1, "49HHV7Eb8UKF3aQiNmu1GR8vKTY-", track(1, "A", 1000) + "," + track(2, "B", 2000))),
     release("rel-2", "Mitten Songs (Deluxe)", "US", "2004",
             medium(1, "otherdisc", track(1, "Bonus", 1000)) + ","
                 + medium(2, "49HHV7Eb8UKF3aQiNmu1GR8vKTY-", track(1, "A", 1000) + "," + track(2, "B", 2000, "Guest")))});

class Lookup
{
public:
    explicit Lookup(const FakeService &service, int timeoutMs = 2000)
    {
        m_settings.musicBrainz = service.base();
        m_settings.coverArtArchive = service.base();
        m_settings.timeoutMs = timeoutMs;
        m_settings.cacheFolder = m_cache.path();
        client = std::make_unique<MusicBrainzClient>(m_settings);
        client->setRateLimiters(nullptr, nullptr); // pacing is checked on its own
    }
    QString cacheFolder() const { return m_cache.path(); }
    std::unique_ptr<MusicBrainzClient> client;

private:
    QTemporaryDir m_cache;
    OnlineSettings m_settings;
};

QString userAgent()
{
    return QStringLiteral("Kovra2/" KOVRA_VERSION " ( kovra2@example.org )");
}

} // namespace

class tst_MusicBrainz : public QObject
{
    Q_OBJECT
private slots:
    void lookups_end_as_the_service_answers_data();
    void lookups_end_as_the_service_answers();
    void nothing_listening_is_no_network();
    void a_cancelled_lookup_says_nothing_more();
    void a_chosen_release_fills_the_album_with_its_disc_and_pictures();
    void picture_troubles_are_warnings_and_the_album_still_comes_data();
    void picture_troubles_are_warnings_and_the_album_still_comes();
    void every_request_names_us_and_keeps_a_second_apart();
    void the_pace_is_kept_by_the_clock();
    void an_answer_is_asked_once_and_kept();
    void settings_point_the_lookups_elsewhere_data();
    void settings_point_the_lookups_elsewhere();
    void the_cache_lives_under_xdg_cache_home();
};

void tst_MusicBrainz::lookups_end_as_the_service_answers_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QStringList>("captions"); // the releases found
    QTest::addColumn<QString>("failure");
    QTest::newRow("one release") << 200 << OneRelease << 0
                                 << QStringList{"Mitten Songs – Ann Arbor & The Lakes (GB, 1990, Fen Records)"} << "";
    QTest::newRow("several releases")
        << 200 << TwoReleases << 0
        << QStringList{"Mitten Songs – Ann Arbor & The Lakes (GB, 1990, Fen Records)",
                       "Mitten Songs (Deluxe) – Ann Arbor & The Lakes (US, 2004, Fen Records)"}
        << "";
    QTest::newRow("no releases") << 200 << answer({}) << 0 << QStringList{} << "MusicBrainz does not know this disc.";
    QTest::newRow("unknown disc") << 404 << QByteArray(R"({"error":"Not Found"})") << 0 << QStringList{}
                                  << "MusicBrainz does not know this disc.";
    QTest::newRow("asked to slow down") << 503 << QByteArray("busy") << 0 << QStringList{}
                                        << "MusicBrainz asks us to slow down; try again in a minute.";
    QTest::newRow("slower than the timeout") << 200 << OneRelease << 1500 << QStringList{}
                                             << "MusicBrainz did not answer in time; try again later.";
    QTest::newRow("not json") << 200 << QByteArray("<html>") << 0 << QStringList{}
                              << "MusicBrainz's answer could not be read.";
    QTest::newRow("larger than any answer") << 200 << OneRelease + QByteArray(17 << 20, ' ') << 0 << QStringList{}
                                            << "MusicBrainz's answer could not be read.";
    QTest::newRow("server error") << 500 << QByteArray() << 0 << QStringList{}
                                  << "MusicBrainz answered with an error (HTTP 500).";
}

void tst_MusicBrainz::lookups_end_as_the_service_answers()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, delayMs);
    QFETCH(QStringList, captions);
    QFETCH(QString, failure);
    FakeService service;
    service.answer(DiscPath, {status, body, {}, delayMs});
    // A short timeout only where the row is about it: a loaded machine may
    // take longer than that to pass a large answer over the loopback.
    Lookup lookup(service, delayMs > 0 ? 300 : 15000);
    QSignalSpy found(lookup.client.get(), &MusicBrainzClient::releasesFound);
    QSignalSpy failed(lookup.client.get(), &MusicBrainzClient::failed);
    QElapsedTimer clock;
    clock.start();
    lookup.client->lookUpDisc(Disc);
    QTRY_VERIFY_WITH_TIMEOUT(found.size() + failed.size() == 1, 20000);
    QTest::qWait(50); // and nothing after it
    QCOMPARE(found.size() + failed.size(), 1);
    if (failure.isEmpty()) {
        QCOMPARE(found.size(), 1);
        QStringList got;
        for (const MusicBrainzRelease &r : found.at(0).at(0).value<QList<MusicBrainzRelease>>())
            got.append(r.caption());
        QCOMPARE(got, captions);
    } else {
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.at(0).at(0).toString(), failure);
    }
    if (delayMs > 0)
        QVERIFY2(clock.elapsed() < delayMs, "the timeout ends the wait, not the answer");
    QVERIFY(!lookup.client->isBusy());
    // Only good answers are kept.
    QCOMPARE(QDir(lookup.cacheFolder()).entryList(QDir::Files).size(), failure.isEmpty() ? 1 : 0);
}

void tst_MusicBrainz::nothing_listening_is_no_network()
{
    QString base;
    {
        FakeService gone;
        base = gone.base();
    }
    QTemporaryDir cache;
    OnlineSettings s;
    s.musicBrainz = base;
    s.cacheFolder = cache.path();
    MusicBrainzClient client(s);
    client.setRateLimiters(nullptr, nullptr);
    QSignalSpy failed(&client, &MusicBrainzClient::failed);
    client.lookUpDisc(Disc);
    QVERIFY(failed.wait(5000));
    QCOMPARE(failed.at(0).at(0).toString(), QStringLiteral("MusicBrainz could not be reached: check the network connection."));
}

void tst_MusicBrainz::a_cancelled_lookup_says_nothing_more()
{
    FakeService service;
    service.answer(DiscPath, {200, OneRelease, {}, 300});
    Lookup lookup(service);
    QSignalSpy found(lookup.client.get(), &MusicBrainzClient::releasesFound);
    QSignalSpy failed(lookup.client.get(), &MusicBrainzClient::failed);
    lookup.client->lookUpDisc(Disc);
    QTRY_COMPARE(service.requests().size(), 1);
    lookup.client->cancel();
    QVERIFY(!lookup.client->isBusy());
    QTest::qWait(600);
    QCOMPARE(found.size() + failed.size(), 0);
    QCOMPARE(QDir(lookup.cacheFolder()).entryList(QDir::Files).size(), 0);
}

void tst_MusicBrainz::a_chosen_release_fills_the_album_with_its_disc_and_pictures()
{
    FakeService service;
    service.answer(DiscPath, {200, TwoReleases, {}, 0});
    const QByteArray front = AlbumFixture::picture(Qt::red);
    service.answer("/release/rel-2/front-1200", {307, {}, {{"Location", "/img/rel-2-front.jpg"}}, 0});
    service.answer("/img/rel-2-front.jpg", {200, front, {{"Content-Type", "image/jpeg"}}, 0});
    // back-1200: nothing there (the service's 404).
    Lookup lookup(service);
    QSignalSpy found(lookup.client.get(), &MusicBrainzClient::releasesFound);
    lookup.client->lookUpDisc(Disc);
    QVERIFY(found.wait(20000));
    const auto releases = found.at(0).at(0).value<QList<MusicBrainzRelease>>();
    QCOMPARE(releases.size(), 2);

    QSignalSpy ready(lookup.client.get(), &MusicBrainzClient::albumReady);
    lookup.client->fetchAlbum(releases[1]);
    QVERIFY(ready.wait(20000));
    const AlbumInfo album = ready.at(0).at(0).value<AlbumInfo>();
    QCOMPARE(album.title, QStringLiteral("Mitten Songs (Deluxe)"));
    QCOMPARE(album.artist, QStringLiteral("Ann Arbor & The Lakes"));
    QCOMPARE(album.year, QStringLiteral("2004"));
    // Only the medium that holds this disc.
    QCOMPARE(album.discs.size(), 1);
    QCOMPARE(album.discs[0].number, 2);
    QVERIFY(album.variousArtists);
    QCOMPARE(AlbumWords::coverWords(album).trackLines,
             (QList<TrackLine>{{"1. Ann Arbor - A", "0:01", false}, {"2. Guest - B", "0:02", false}}));
    QCOMPARE(album.front.bytes, front);
    QCOMPARE(album.front.format, QByteArray("jpeg"));
    QVERIFY(album.back.isNull());
    QCOMPARE(album.warnings, QStringList{QStringLiteral("The Cover Art Archive has no back picture for this release.")});

    // All media, when asked.
    lookup.client->fetchAlbum(releases[1], true);
    QVERIFY(ready.wait(20000));
    QCOMPARE(ready.at(1).at(0).value<AlbumInfo>().discs.size(), 2);
}

void tst_MusicBrainz::picture_troubles_are_warnings_and_the_album_still_comes_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("warning");
    QTest::newRow("not a picture") << 200 << QByteArray("<html>moved</html>") << 0
                                   << "The front picture from the Cover Art Archive was not taken: not a picture.";
    QTest::newRow("busy") << 503 << QByteArray() << 0
                          << "The Cover Art Archive answered with an error (HTTP 503) for the front picture.";
    QTest::newRow("slow") << 200 << AlbumFixture::picture(Qt::red) << 1500
                          << "The Cover Art Archive did not send the front picture in time.";
}

void tst_MusicBrainz::picture_troubles_are_warnings_and_the_album_still_comes()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, delayMs);
    QFETCH(QString, warning);
    FakeService service;
    service.answer(DiscPath, {200, OneRelease, {}, 0});
    service.answer("/release/rel-1/front-1200", {status, body, {}, delayMs});
    service.answer("/release/rel-1/back-1200", {200, AlbumFixture::picture(Qt::blue), {}, 0});
    Lookup lookup(service, delayMs > 0 ? 300 : 15000);
    QSignalSpy found(lookup.client.get(), &MusicBrainzClient::releasesFound);
    QSignalSpy ready(lookup.client.get(), &MusicBrainzClient::albumReady);
    lookup.client->lookUpDisc(Disc);
    QVERIFY(found.wait(20000));
    lookup.client->fetchAlbum(found.at(0).at(0).value<QList<MusicBrainzRelease>>().at(0));
    QVERIFY(ready.wait(20000));
    const AlbumInfo album = ready.at(0).at(0).value<AlbumInfo>();
    QVERIFY(album.front.isNull());
    QCOMPARE(album.back.bytes, AlbumFixture::picture(Qt::blue));
    QCOMPARE(album.warnings, QStringList{warning});
    QCOMPARE(AlbumWords::coverWords(album).trackLines,
             (QList<TrackLine>{{"1. Über den Fluss", "4:05", false}, {"2. Ice", "1:02:03", false}}));
}

void tst_MusicBrainz::every_request_names_us_and_keeps_a_second_apart()
{
    FakeService service;
    service.answer(DiscPath, {200, OneRelease, {}, 0});
    OnlineSettings s;
    s.musicBrainz = service.base();
    s.coverArtArchive = QStringLiteral("http://localhost:%1").arg(QUrl(service.base()).port());
    QTemporaryDir cache;
    s.cacheFolder = cache.path();
    MusicBrainzClient client(s); // the program's own pace per service
    QSignalSpy found(&client, &MusicBrainzClient::releasesFound);
    QSignalSpy failed(&client, &MusicBrainzClient::failed);
    QSignalSpy ready(&client, &MusicBrainzClient::albumReady);
    client.lookUpDisc(Disc);
    QVERIFY(found.wait(20000));
    // Another disc at once: the service must not see it within the second.
    client.lookUpDisc(QStringLiteral("AAAAAAAAAAAAAAAAAAAAAAAAAAA-"));
    QVERIFY(failed.wait(5000));
    client.fetchAlbum(found.at(0).at(0).value<QList<MusicBrainzRelease>>().at(0));
    QVERIFY(ready.wait(8000));

    const QList<FakeService::Request> &r = service.requests();
    QCOMPARE(r.size(), 4);
    for (const FakeService::Request &q : r)
        QCOMPARE(QString::fromUtf8(q.userAgent), userAgent());
    QVERIFY(r[1].path.startsWith("/ws/2/discid/AAAA"));
    QVERIFY2(r[1].atMs - r[0].atMs >= 1000, qPrintable(QString::number(r[1].atMs - r[0].atMs)));
    QCOMPARE(r[2].path, QByteArray("/release/rel-1/front-1200"));
    QCOMPARE(r[3].path, QByteArray("/release/rel-1/back-1200"));
    QVERIFY2(r[3].atMs - r[2].atMs >= 1000, qPrintable(QString::number(r[3].atMs - r[2].atMs)));
}

void tst_MusicBrainz::the_pace_is_kept_by_the_clock()
{
    qint64 now = 5000;
    RateLimiter pace(1000, [&] { return now; });
    QCOMPARE(pace.reserve(), 0);   // the first goes at once
    QCOMPARE(pace.reserve(), 1000); // the next waits for its slot
    QCOMPARE(pace.reserve(), 2000); // and the one after that for the slot after
    now += 2500;
    QCOMPARE(pace.reserve(), 500);
    now += 10000;
    QCOMPARE(pace.reserve(), 0);   // an idle service is asked at once
}

void tst_MusicBrainz::an_answer_is_asked_once_and_kept()
{
    FakeService service;
    service.answer(DiscPath, {200, OneRelease, {}, 0});
    Lookup lookup(service);
    QSignalSpy found(lookup.client.get(), &MusicBrainzClient::releasesFound);
    lookup.client->lookUpDisc(Disc);
    QVERIFY(found.wait(20000));
    Lookup again(service);
    MusicBrainzClient second(lookup.client->settings()); // the same cache folder
    second.setRateLimiters(nullptr, nullptr);
    QSignalSpy foundAgain(&second, &MusicBrainzClient::releasesFound);
    second.lookUpDisc(Disc);
    QVERIFY(foundAgain.wait(5000));
    QCOMPARE(service.requests().size(), 1);
    QCOMPARE(foundAgain.at(0).at(0).value<QList<MusicBrainzRelease>>().at(0).title, QStringLiteral("Mitten Songs"));
}

void tst_MusicBrainz::settings_point_the_lookups_elsewhere_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("musicBrainz");
    QTest::addColumn<QString>("coverArt");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QString>("agent");
    const QString agent = userAgent();
    QTest::newRow("no section") << QByteArray("[MAIN]\nTab=1\n") << "https://musicbrainz.org"
                                << "https://coverartarchive.org" << 15000 << agent;
    QTest::newRow("local server")
        << QByteArray("[ONLINE]\nMusicBrainz=http://127.0.0.1:8080/\nCoverArtArchive=http://127.0.0.1:8081\n"
                      "TimeoutMs=300\nContact=me@example.net\n")
        << "http://127.0.0.1:8080" << "http://127.0.0.1:8081" << 300
        << QStringLiteral("Kovra2/" KOVRA_VERSION " ( me@example.net )");
    QTest::newRow("not web addresses, nonsense numbers, a header break")
        << QByteArray("[ONLINE]\nMusicBrainz=file:///etc/passwd\nCoverArtArchive=just words\nTimeoutMs=0\n"
                      "Contact=x)\r\n")
        << "https://musicbrainz.org" << "https://coverartarchive.org" << 15000 << agent;
}

void tst_MusicBrainz::settings_point_the_lookups_elsewhere()
{
    QFETCH(QByteArray, ini);
    QFETCH(QString, musicBrainz);
    QFETCH(QString, coverArt);
    QFETCH(int, timeoutMs);
    QFETCH(QString, agent);
    QTemporaryDir dir;
    AlbumFixture::writeFile(dir.filePath("kovra2.ini"), ini);
    const OnlineSettings s = OnlineSettings::read(dir.filePath("kovra2.ini"));
    QCOMPARE(s.musicBrainz, musicBrainz);
    QCOMPARE(s.coverArtArchive, coverArt);
    QCOMPARE(s.timeoutMs, timeoutMs);
    QCOMPARE(s.userAgent(), agent);
}

void tst_MusicBrainz::the_cache_lives_under_xdg_cache_home()
{
    const QByteArray saved = qgetenv("XDG_CACHE_HOME");
    QTemporaryDir dir;
    qputenv("XDG_CACHE_HOME", dir.path().toUtf8());
    QCOMPARE(OnlineSettings().cacheDir(), dir.path() + QStringLiteral("/kovra2"));
    qputenv("XDG_CACHE_HOME", "relative/path");
    QCOMPARE(OnlineSettings().cacheDir(), QDir::homePath() + QStringLiteral("/.cache/kovra2"));
    qputenv("XDG_CACHE_HOME", saved);

    AnswerCache cache(dir.filePath("kovra2"));
    QVERIFY(!cache.get("http://x/a"));
    QVERIFY(cache.put("http://x/a", "answer"));
    QCOMPARE(*cache.get("http://x/a"), QByteArray("answer"));
    QVERIFY(!cache.get("http://x/b"));
    QCOMPARE(QFileInfo(dir.filePath("kovra2")).permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
}

QTEST_GUILESS_MAIN(tst_MusicBrainz)
#include "tst_musicbrainz.moc"
