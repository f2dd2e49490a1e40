// The system information window on this machine's own readings, opened as
// the main window opens it: modal, fresh each time.
#include "DeviceTree.h"
#include "DisplayServerPointers.h"
#include "Screen.h"
#include "SysfsDevices.h"
#include "frmComputerInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

class SysinfoReal : public QObject
{
    Q_OBJECT
private slots:
    void opening_on_this_machine_fills_every_label_without_errors();
};

void SysinfoReal::opening_on_this_machine_fills_every_label_without_errors()
{
    // Whether this machine has the devices at all decides what their labels may show.
    DeviceTree tree;
    SysfsDevices::addTo(tree);
    DisplayServerPointers::addToIfNoMouse(tree, DisplayServerPointers::current());
    const bool hasDisplay = !tree.keysOfClass(QStringLiteral("DISPLAY")).empty();
    const bool hasMouse = !tree.keysOfClass(QStringLiteral("Mouse")).empty();

    int openings = 0;
    for (int round = 0; round < 2; ++round) {
        Screen::setMousePointer(Screen::Hourglass);
        bool inspected = false;
        frmComputerInfo::showFor(nullptr, [&](frmComputerInfo &w) {
            inspected = true;
            ++openings;
            // A failed check returns early: the window must close all the same.
            const auto closeAnyway = qScopeGuard([&w] { w.close(); });
            QVERIFY(w.isModal());
            QVERIFY(w.isVisible());
            QCOMPARE(Screen::MousePointer(), int(Screen::Default));
            QVERIFY(w.windowTitle().startsWith(QLatin1String("Information about ")));
            QVERIFY(w.windowTitle().size() > int(qstrlen("Information about ")));
            QVERIFY(w.tmrTime()->isActive());
            QVERIFY(w.cmbDrives()->count() > 0);

            QStringList mayBeEmpty = {QStringLiteral("lblDriveLabel")}; // many filesystems carry no label
            if (!hasDisplay)
                mayBeEmpty << QStringLiteral("lblDispDriver") << QStringLiteral("lblDispManuf");
            if (!hasMouse)
                mayBeEmpty << QStringLiteral("lblMouseDriver") << QStringLiteral("lblMouseManuf");
            const bool fixedShown = w.cmbDrives()->currentIndex() >= 0;
            for (QLabel *label : w.findChildren<QLabel *>()) {
                const QString name = label->objectName();
                const QString text = label->text();
                qInfo("%s: %s", qPrintable(name), qPrintable(text));
                QVERIFY2(!text.contains(QLatin1String("error"), Qt::CaseInsensitive), qPrintable(name));
                const bool diskDetail = name.startsWith(QLatin1String("lblDrive")) || name == QLatin1String("lblFSN")
                                        || name == QLatin1String("lblSerial") || name.endsWith(QLatin1String("Space"));
                if (mayBeEmpty.contains(name) || (diskDetail && !fixedShown))
                    continue;
                QVERIFY2(!text.isEmpty(), qPrintable(name));
            }
            QVERIFY(!w.label(QStringLiteral("lblLogged"))->text().contains(QLatin1String("...")));
            QCOMPARE(w.label(QStringLiteral("lblPlatform"))->text(), QStringLiteral("Unknown"));
            QVERIFY(w.label(QStringLiteral("lblTemp"))->text().endsWith(QLatin1Char('/')));
            QVERIFY(w.label(QStringLiteral("lblTotRAM"))->text().endsWith(QLatin1String("mega bytes")));
            if (!hasMouse)
                QCOMPARE(w.label(QStringLiteral("lblButtons"))->text(), QStringLiteral("0"));
            // For a look at the layout: KOVRA_SYSINFO_GRAB=/path/to/file.png
            if (qEnvironmentVariableIsSet("KOVRA_SYSINFO_GRAB"))
                w.grab().save(qEnvironmentVariable("KOVRA_SYSINFO_GRAB"));
            QTest::mouseClick(w.Command1(), Qt::LeftButton);
        });
        QVERIFY(inspected);
        QVERIFY(QApplication::activeModalWidget() == nullptr);
    }
    QCOMPARE(openings, 2);
}

QTEST_MAIN(SysinfoReal)
#include "tst_sysinfo_real.moc"
