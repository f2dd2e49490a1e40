#include "DiscId.h"

#include <QTemporaryDir>
#include <QtTest>

class tst_DiscId : public QObject
{
    Q_OBJECT
private slots:
    void the_published_table_of_contents_gives_its_published_id();
    void tables_that_are_not_a_disc_are_refused_data();
    void tables_that_are_not_a_disc_are_refused();
    void no_drive_gives_one_clear_message();
};

void tst_DiscId::the_published_table_of_contents_gives_its_published_id()
{
    const DiscToc toc = DiscIdReader::fromToc(1, 6, 95462, {150, 15363, 32314, 46592, 63414, 80489});
    QVERIFY2(toc.ok, qPrintable(toc.error + toc.detail));
    QCOMPARE(toc.id, QStringLiteral("49HHV7Eb8UKF3aQiNmu1GR8vKTY-"));
    QCOMPARE(toc.firstTrack, 1);
    QCOMPARE(toc.lastTrack, 6);
    QCOMPARE(toc.leadOut, 95462);
    // 75 sectors a second: track 1 runs 15213 sectors, the last to the lead-out.
    const QList<qint64> lengths = toc.trackLengthsMs();
    QCOMPARE(lengths.size(), 6);
    QCOMPARE(lengths.front(), qint64(15213) * 1000 / 75);
    QCOMPARE(lengths.back(), qint64(95462 - 80489) * 1000 / 75);
}

void tst_DiscId::tables_that_are_not_a_disc_are_refused_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<int>("leadOut");
    QTest::addColumn<QList<int>>("offsets");
    QTest::newRow("too few offsets") << 1 << 3 << 9000 << QList<int>{150, 3000};
    QTest::newRow("last before first") << 3 << 1 << 9000 << QList<int>{};
    QTest::newRow("track 100") << 1 << 100 << 9000 << QList<int>(100, 150);
    QTest::newRow("lead-out before a track") << 1 << 2 << 2000 << QList<int>{150, 3000};
}

void tst_DiscId::tables_that_are_not_a_disc_are_refused()
{
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(int, leadOut);
    QFETCH(QList<int>, offsets);
    const DiscToc toc = DiscIdReader::fromToc(first, last, leadOut, offsets);
    QVERIFY(!toc.ok);
    QVERIFY(toc.id.isEmpty());
    QCOMPARE(toc.error, QStringLiteral("That is not a table of contents of an audio CD."));
}

void tst_DiscId::no_drive_gives_one_clear_message()
{
    QTemporaryDir dir;
    const QString device = dir.filePath(QStringLiteral("no-such-drive"));
    const DiscToc toc = DiscIdReader::readDrive(device);
    QVERIFY(!toc.ok);
    QCOMPARE(toc.error, QStringLiteral("No audio CD could be read from the drive %1: check that there is a drive and an "
                                       "audio CD in it.")
                            .arg(device));
    QVERIFY(!toc.detail.isEmpty());

    QFuture<DiscToc> later = DiscIdReader::readDriveLater(device);
    later.waitForFinished();
    QCOMPARE(later.result().error, toc.error);
}

QTEST_GUILESS_MAIN(tst_DiscId)
#include "tst_discid.moc"
