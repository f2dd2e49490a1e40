// The system information window on this machine's own readings, opened as
// the main window opens it: modal, fresh each time.
#include "DeviceTree.h"
#include "DisplayServerPointers.h"
#include "Screen.h"
#include "SysfsDevices.h"
#include "frmComputerInfo.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>

namespace {

QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// What this machine has, read apart from the window's own detection: the
// PCI class codes (through lspci where it is installed, else sysfs) and
// the kernel's graphics cards.
bool machineHasDisplayAdapter()
{
    QProcess lspci;
    lspci.start(QStringLiteral("lspci"), {QStringLiteral("-n")});
    if (lspci.waitForFinished(30000) && lspci.exitStatus() == QProcess::NormalExit && lspci.exitCode() == 0) {
        // "00:02.0 0300: 8086:3e92": the class is the second field.
        for (const QByteArray &line : lspci.readAllStandardOutput().split('\n'))
            if (line.split(' ').value(1).startsWith("03"))
                return true;
    } else {
        const QDir pci(QStringLiteral("/sys/bus/pci/devices"));
        for (const QString &slot : pci.entryList(QDir::Dirs | QDir::System | QDir::NoDotAndDotDot))
            if (readFile(pci.filePath(slot) + QStringLiteral("/class")).trimmed().startsWith("0x03"))
                return true;
    }
    const QStringList cards = QDir(QStringLiteral("/sys/class/drm")).entryList({QStringLiteral("card*")}, QDir::Dirs | QDir::System);
    static const QRegularExpression card(QStringLiteral("^card[0-9]+$"));
    for (const QString &name : cards)
        if (card.match(name).hasMatch())
            return true;
    return false;
}

// The kernel's own list of input devices: a pointing device gets its
// "mouseN" handler; udev's database names them too where udev runs.
bool machineHasPointingDevice()
{
    for (const QByteArray &line : readFile(QStringLiteral("/proc/bus/input/devices")).split('\n')) {
        static const QRegularExpression mouseHandler(QStringLiteral("\\bmouse[0-9]+\\b"));
        if (line.startsWith("H: Handlers=") && mouseHandler.match(QString::fromLatin1(line)).hasMatch())
            return true;
    }
    QProcess udevadm;
    udevadm.start(QStringLiteral("udevadm"), {QStringLiteral("info"), QStringLiteral("--export-db")});
    if (udevadm.waitForFinished(30000) && udevadm.exitStatus() == QProcess::NormalExit && udevadm.exitCode() == 0) {
        const QByteArray db = udevadm.readAllStandardOutput();
        if (db.contains("E: ID_INPUT_MOUSE=1") || db.contains("E: ID_INPUT_TOUCHPAD=1"))
            return true;
    }
    return false;
}

// "Linux (PRETTY_NAME)", the name read by the shell from the file's first place.
QString platformAsTheShellReadsIt()
{
    QProcess sh;
    sh.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                    QStringLiteral("if [ -r /etc/os-release ]; then . /etc/os-release; "
                                                   "elif [ -r /usr/lib/os-release ]; then . /usr/lib/os-release; fi; "
                                                   "printf '%s' \"${PRETTY_NAME:-$NAME}\"")});
    sh.waitForFinished(30000);
    const QString name = QString::fromUtf8(sh.readAllStandardOutput());
    return name.isEmpty() ? QStringLiteral("Linux") : QStringLiteral("Linux (%1)").arg(name);
}

} // namespace

class SysinfoReal : public QObject
{
    Q_OBJECT
private slots:
    void opening_on_this_machine_fills_every_label_without_errors();
};

void SysinfoReal::opening_on_this_machine_fills_every_label_without_errors()
{
    // Whether this machine has the devices at all decides what their labels
    // may show, read apart from the detection under test: a detection that
    // finds nothing must not make the test expect nothing. What the machine
    // lacks, the window may still find (the display server's pointer).
    const bool machineDisplay = machineHasDisplayAdapter();
    const bool machineMouse = machineHasPointingDevice();
    DeviceTree tree;
    SysfsDevices::addTo(tree);
    DisplayServerPointers::addToIfNoMouse(tree, DisplayServerPointers::current());
    const bool hasDisplay = machineDisplay || !tree.keysOfClass(QStringLiteral("DISPLAY")).empty();
    const bool hasMouse = machineMouse || !tree.keysOfClass(QStringLiteral("Mouse")).empty();
    qInfo("display adapter on this machine: %s, pointing device: %s", machineDisplay ? "yes" : "no",
          machineMouse ? "yes" : "no");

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
            // The distribution as the shell reads os-release, and folders that exist.
            QCOMPARE(w.label(QStringLiteral("lblPlatform"))->text(), platformAsTheShellReadsIt());
            for (const char *path : {"lblWindows", "lblSystem", "lblTemp"})
                QVERIFY2(QFileInfo(w.label(QString::fromLatin1(path))->text()).isDir(), path);
            QVERIFY(w.label(QStringLiteral("lblTemp"))->text().endsWith(QLatin1Char('/')));
            QVERIFY(w.label(QStringLiteral("lblTotRAM"))->text().endsWith(QLatin1String("mega bytes")));
            if (!hasMouse)
                QCOMPARE(w.label(QStringLiteral("lblButtons"))->text(), QStringLiteral("0"));
            if (machineMouse)
                QVERIFY(w.label(QStringLiteral("lblButtons"))->text().toInt() > 0);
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
