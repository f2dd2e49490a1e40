// The default-printer write as libcups and lpstat read the file back, with a
// private CUPS server: lines past libcups' 8191-byte buffer among them.
#include "CupsDestinations.h"
#include "CupsServer.h"

#include <QDir>
#include <QFile>
#include <QTest>

class LpoptionsCupsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsServer> m_cups;

private slots:
    void initTestCase()
    {
        m_cups = std::make_unique<CupsServer>();
        QVERIFY(m_cups->start());
        QVERIFY(QDir().mkpath(m_cups->home() + QStringLiteral("/.cups")));
    }
    void cleanupTestCase() { m_cups.reset(); }

    void the_new_default_is_the_one_libcups_reads_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("was"); // the default as lpstat names it before
        QTest::addColumn<QString>("name");
        // 14 + 8177 bytes fill libcups' line: the Default after them is a line of its own to it.
        const QByteArray full = "Dest KovraA a=" + QByteArray(8177, 'x');
        QTest::newRow("a Default read after a full line") << full + "Default KovraA\n" << "KovraA" << "KovraB";
        QTest::newRow("a full line's Dest grows into the Default")
            << full + "Default KovraB\n" << "KovraB" << "KovraA";
        QTest::newRow("a full line, then its own line end") << full + "\nDefault KovraB\n" << "KovraB" << "KovraA";
        QTest::newRow("a line twice as long, a Default in its second half")
            << "Dest KovraB a=" + QByteArray(8177, 'y') + "Default KovraA b=" + QByteArray(8174, 'z') + "\n"
            << "KovraA" << "KovraB";
    }

    void the_new_default_is_the_one_libcups_reads()
    {
        QFETCH(QByteArray, before);
        QFETCH(QString, was);
        QFETCH(QString, name);
        QFile file(m_cups->lpoptions());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(before);
        file.close();
        QCOMPARE(m_cups->userDefault(), was); // the fixture reads as it is meant to

        QVERIFY(CupsDestinations::setUserDefault(name));
        QCOMPARE(m_cups->userDefault(), name);                       // lpstat -d
        const auto read = CupsDestinations::userDefault();           // libcups in this process
        QVERIFY(read);
        QCOMPARE(read->name, name);
        // Nothing else lost: the other queue's long options still there.
        QFile after(m_cups->lpoptions());
        QVERIFY(after.open(QIODevice::ReadOnly));
        const QByteArray written = after.readAll();
        QVERIFY(written.contains(QByteArray(8000, before.at(20))));
    }
};

QTEST_GUILESS_MAIN(LpoptionsCupsTest)
#include "LpoptionsCupsTest.moc"
