// A queue whose driver offers a disc tray says so; an ordinary one does not.
#include "CupsPrinterInfo.h"
#include "CupsServer.h"

#include <QFile>
#include <QProcess>
#include <QTest>

class DiscTrayCupsTest : public QObject
{
    Q_OBJECT

    CupsServer m_server{{QStringLiteral("KovraA")}};

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        // The generic PDF driver with a disc tray among its paper sources.
        QFile generic(QStringLiteral("/usr/share/ppd/cupsfilters/Generic-PDF_Printer-PDF.ppd"));
        QVERIFY(generic.open(QIODevice::ReadOnly));
        const QString ppd = m_server.dir() + QStringLiteral("/tray.ppd");
        QFile tray(ppd);
        QVERIFY(tray.open(QIODevice::WriteOnly));
        tray.write(generic.readAll());
        tray.write("*OpenUI *InputSlot/Media Source: PickOne\n*OrderDependency: 10 AnySetup *InputSlot\n"
                   "*DefaultInputSlot: Auto\n*InputSlot Auto/Automatic: \"\"\n*InputSlot Disc/Disc Tray: \"\"\n"
                   "*CloseUI: *InputSlot\n");
        tray.close();
        QProcess lpadmin;
        lpadmin.start(QStringLiteral("/usr/sbin/lpadmin"),
                      {QStringLiteral("-p"), QStringLiteral("KovraDisc"), QStringLiteral("-E"), QStringLiteral("-v"),
                       QStringLiteral("file://") + m_server.output(QStringLiteral("KovraDisc")), QStringLiteral("-P"), ppd});
        QVERIFY(lpadmin.waitForFinished(30000));
        QCOMPARE(lpadmin.exitCode(), 0);
    }

    void a_disc_tray_is_read_from_the_queue()
    {
        QVERIFY(CupsPrinterInfo::read(QStringLiteral("KovraDisc")).discTray);
        const PrinterCapabilities plain = CupsPrinterInfo::read(QStringLiteral("KovraA"));
        QVERIFY(!plain.papers.isEmpty());
        QVERIFY(!plain.discTray);
    }
};

QTEST_GUILESS_MAIN(DiscTrayCupsTest)
#include "DiscTrayCupsTest.moc"
