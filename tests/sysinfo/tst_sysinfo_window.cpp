// The system information window on scripted readings: what each label shows,
// the drive list and its picks, the fit rule, the clock and closing.
#include "App.h"
#include "FakeSystem.h"
#include "SettingsLocation.h"
#include "Screen.h"
#include "Twips.h"
#include "frmComputerInfo.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

struct Opened
{
    FakeSystem fakes;
    std::unique_ptr<frmComputerInfo> window;
    Opened() { window = std::make_unique<frmComputerInfo>(fakes.services()); }
    QString text(const char *name) const
    {
        QLabel *l = window->label(QString::fromLatin1(name));
        return l ? l->text() : QStringLiteral("<no such label>");
    }
};

FakeDrive fixedDrive(quint32 serial, quint64 total, quint64 free, const QString &label = QStringLiteral("DATA"))
{
    FakeDrive d;
    d.type = DriveFixed;
    d.info = VolumeInformation{label, serial, QStringLiteral("ext4")};
    d.total = total;
    d.free = free;
    return d;
}

const QStringList detailLabels = {QStringLiteral("lblDriveLabel"), QStringLiteral("lblFSN"), QStringLiteral("lblSerial"),
                                  QStringLiteral("lblTotalSpace"), QStringLiteral("lblFreeSpace")};

} // namespace

class SysinfoWindow : public QObject
{
    Q_OBJECT
private slots:
    void init() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }

    void controls_stand_at_their_places();
    void general_information_shows_each_reading();
    void failed_user_name_leaves_only_the_fixed_words();
    void drives_are_listed_in_order_and_the_first_fixed_one_is_shown();
    void picking_another_drive_shows_its_details();
    void no_fixed_drive_leaves_nothing_selected_and_details_empty();
    void unreadable_drive_shows_na_in_five_labels_and_makes_no_space_query();
    void fallback_space_query_multiplies_in_64_bits();
    void drive_label_is_recentred_after_every_pick();
    void monitor_and_mouse_show_their_readings_and_devices();
    void machine_without_devices_shows_empty_drivers_and_no_buttons();
    void too_wide_description_is_cut_with_full_text_in_tooltip();
    void description_that_fits_keeps_its_width_and_no_tooltip();
    void load_puts_the_pointer_back_and_runs_once();
    void clock_ticks_while_open_and_stops_at_close();
    void every_opening_repeats_the_probe();
    void the_settings_file_in_use_is_named_beside_close_data();
    void the_settings_file_in_use_is_named_beside_close();
};

void SysinfoWindow::controls_stand_at_their_places()
{
    Opened o;
    QCOMPARE(o.window->size(), Twips::size(8460, 5430));
    QCOMPARE(o.window->frame(QStringLiteral("frmDisks"))->geometry(), Twips::rect(4650, 960, 3735, 2535));
    QCOMPARE(o.window->frame(QStringLiteral("frmMouse"))->geometry(), Twips::rect(4650, 3495, 3735, 1320));
    QCOMPARE(o.window->Command1()->geometry(), Twips::rect(3360, 4920, 2295, 375));
    QCOMPARE(o.window->Command1()->text(), QStringLiteral("&Close"));
    QCOMPARE(o.window->label(QStringLiteral("lblTotRAM"))->pos(), Twips::rect(1560, 2400, 0, 0).topLeft());
    QCOMPARE(o.window->label(QStringLiteral("Label17"))->text(), QStringLiteral("Display driver:"));
    QCOMPARE(o.window->label(QStringLiteral("lblDispDriver"))->pos(), Twips::rect(1680, 960, 0, 0).topLeft());
    QCOMPARE(o.window->cmbDrives()->geometry(), Twips::rect(120, 240, 855, 315));
    QCOMPARE(o.text("lblLogged"), QStringLiteral("Logged in under ... on ..."));
    QCOMPARE(o.window->tmrTime()->interval(), 500);
    QVERIFY(o.window->frame(QStringLiteral("frmGeneralInfo"))->title().isEmpty());
    // Whatever the desktop's font, each caption ends before its value column.
    const QList<QPair<const char *, const char *>> rows = {
        {"Label1", "lblWindows"}, {"Label13", "lblTotRAM"}, {"Label5", "lblFSN"}, {"Label7", "lblTotalSpace"},
        {"Label18", "lblDispManuf"}, {"Label20", "lblMouseManuf"}, {"Label21", "lblButtons"}, {"Label10", "lblDate"}};
    for (const auto &[caption, value] : rows) {
        QLabel *c = o.window->label(QString::fromLatin1(caption));
        QVERIFY2(c->x() + c->width() < o.window->label(QString::fromLatin1(value))->x(), caption);
    }
}

void SysinfoWindow::general_information_shows_each_reading()
{
    Opened o;
    o.fakes.general->temp = QStringLiteral("/var/tmp/");
    o.fakes.general->osVersion = OsVersionInfo{PlatformIdLinux, 4, 10, 17};
    o.fakes.general->memory = MemoryStatus{7, quint64(24) << 30};
    o.window->Form_Load();
    QCOMPARE(o.text("lblLogged"), QStringLiteral("Logged in under alice on desk"));
    QCOMPARE(o.window->windowTitle(), QStringLiteral("Information about desk"));
    // Linux's paths as they are spelled: upper-cased they would name no folder.
    QCOMPARE(o.text("lblWindows"), QStringLiteral("/usr"));
    QCOMPARE(o.text("lblSystem"), QStringLiteral("/usr/lib/x86_64-linux-gnu"));
    QCOMPARE(o.text("lblTemp"), QStringLiteral("/var/tmp/"));
    QCOMPARE(o.text("lblPlatform"), QStringLiteral("Linux (Debian GNU/Linux 12 (bookworm))"));
    QCOMPARE(o.text("lblVersion"), QStringLiteral("4.10"));
    QCOMPARE(o.text("lblTotRAM"), QStringLiteral("24576 mega bytes"));
    QCOMPARE(o.text("lblResources"), QStringLiteral("7%"));
    // Auto-size: a label is as wide as its text.
    QLabel *temp = o.window->label(QStringLiteral("lblTemp"));
    QCOMPARE(temp->width(), temp->sizeHint().width());
    QCOMPARE(temp->height(), Twips::toPixels(195));
}

void SysinfoWindow::failed_user_name_leaves_only_the_fixed_words()
{
    Opened o;
    o.fakes.general->user.clear();
    o.window->Form_Load();
    QCOMPARE(o.text("lblLogged"), QStringLiteral("Logged in under  on desk"));
}

void SysinfoWindow::drives_are_listed_in_order_and_the_first_fixed_one_is_shown()
{
    Opened o;
    FakeDrive floppy;
    floppy.type = DriveRemovable;
    floppy.readable = false;
    o.fakes.disks->add(QStringLiteral("/media/floppy"), floppy);
    o.fakes.disks->add(QStringLiteral("/"), fixedDrive(3000000000u, 80023715840ull, 1234567, QStringLiteral("SYSTEM")));
    o.fakes.disks->add(QStringLiteral("/home"), fixedDrive(42, 5, 0, QStringLiteral("HOME")));
    o.window->Form_Load();
    QComboBox *list = o.window->cmbDrives();
    QCOMPARE(list->count(), 3);
    QCOMPARE(list->itemText(0), QStringLiteral("/media/floppy"));
    QCOMPARE(list->itemText(1), QStringLiteral("/"));
    QCOMPARE(list->itemText(2), QStringLiteral("/home"));
    QCOMPARE(list->currentIndex(), 1);
    QCOMPARE(o.text("lblDriveType"), QStringLiteral("Drive Fixed"));
    QCOMPARE(o.text("lblDriveLabel"), QStringLiteral("SYSTEM"));
    QCOMPARE(o.text("lblFSN"), QStringLiteral("ext4"));
    QCOMPARE(o.text("lblSerial"), QStringLiteral("3000000000"));
    QCOMPARE(o.text("lblTotalSpace"), QStringLiteral("80,023,715,840 bytes"));
    QCOMPARE(o.text("lblFreeSpace"), QStringLiteral("1,234,567 bytes"));
    QCOMPARE(o.fakes.disks->spaceQueries, 1);
}

void SysinfoWindow::picking_another_drive_shows_its_details()
{
    Opened o;
    o.fakes.disks->add(QStringLiteral("/"), fixedDrive(7, 1000, 10));
    o.fakes.disks->add(QStringLiteral("/home"), fixedDrive(42, 5, 0, QStringLiteral("HOME")));
    o.window->Form_Load();
    o.window->cmbDrives()->setCurrentIndex(1);
    QCOMPARE(o.text("lblDriveLabel"), QStringLiteral("HOME"));
    QCOMPARE(o.text("lblSerial"), QStringLiteral("42"));
    QCOMPARE(o.text("lblTotalSpace"), QStringLiteral("5 bytes"));
    QCOMPARE(o.text("lblFreeSpace"), QStringLiteral("0 bytes"));
    // Picking the shown drive again, later, reads it again; a pick that changes the index reads once.
    QCoreApplication::processEvents();
    o.fakes.disks->drives[QStringLiteral("/home")].free = 3;
    const int before = o.fakes.disks->spaceQueries;
    emit o.window->cmbDrives()->activated(1);
    QCOMPARE(o.fakes.disks->spaceQueries, before + 1);
    QCOMPARE(o.text("lblFreeSpace"), QStringLiteral("3 bytes"));
    QCoreApplication::processEvents();
    o.window->cmbDrives()->setCurrentIndex(0);
    emit o.window->cmbDrives()->activated(0);
    QCOMPARE(o.fakes.disks->spaceQueries, before + 2);
}

void SysinfoWindow::no_fixed_drive_leaves_nothing_selected_and_details_empty()
{
    Opened o;
    FakeDrive net = fixedDrive(9, 100, 50);
    net.type = DriveRemote;
    FakeDrive ram = fixedDrive(10, 100, 50);
    ram.type = DriveRamDisk;
    o.fakes.disks->add(QStringLiteral("/mnt/share"), net);
    o.fakes.disks->add(QStringLiteral("/run/user/1000"), ram);
    o.window->Form_Load();
    QCOMPARE(o.window->cmbDrives()->count(), 2);
    QCOMPARE(o.window->cmbDrives()->currentIndex(), -1);
    for (const QString &name : detailLabels + QStringList{QStringLiteral("lblDriveType")})
        QVERIFY2(o.window->label(name)->text().isEmpty(), qPrintable(name));
    o.window->cmbDrives()->setCurrentIndex(0);
    QCOMPARE(o.text("lblDriveType"), QStringLiteral("Remote (network) drive"));
    o.window->cmbDrives()->setCurrentIndex(1);
    QCOMPARE(o.text("lblDriveType"), QStringLiteral("Ram disk"));
}

void SysinfoWindow::unreadable_drive_shows_na_in_five_labels_and_makes_no_space_query()
{
    Opened o;
    FakeDrive empty;
    empty.type = DriveRemovable;
    empty.readable = false;
    FakeDrive zeroSerial = fixedDrive(0, 1000, 10);
    o.fakes.disks->add(QStringLiteral("/media/usb"), empty);
    o.fakes.disks->add(QStringLiteral("/"), zeroSerial);
    o.window->Form_Load();
    QCOMPARE(o.text("lblDriveType"), QStringLiteral("Drive Fixed"));
    for (const QString &name : detailLabels)
        QCOMPARE(o.window->label(name)->text(), QStringLiteral("NA"));
    o.window->cmbDrives()->setCurrentIndex(0);
    QCOMPARE(o.text("lblDriveType"), QStringLiteral("Removable"));
    for (const QString &name : detailLabels)
        QCOMPARE(o.window->label(name)->text(), QStringLiteral("NA"));
    QCOMPARE(o.fakes.disks->spaceQueries, 0);
}

void SysinfoWindow::fallback_space_query_multiplies_in_64_bits()
{
    Opened o;
    o.fakes.disks->extended = false;
    FakeDrive d = fixedDrive(1, 0, 0);
    d.sectorsPerCluster = 64;
    d.bytesPerSector = 512;
    d.totalClusters = 100000;
    d.freeClusters = 200000; // more than 4 GiB free would wrap in 32 bits
    o.fakes.disks->add(QStringLiteral("/"), d);
    o.window->Form_Load();
    QVERIFY(!o.window->HasFreeSpaceEx());
    QCOMPARE(o.text("lblTotalSpace"), QStringLiteral("3,276,800,000 bytes"));
    QCOMPARE(o.text("lblFreeSpace"), QStringLiteral("6,553,600,000 bytes"));
}

void SysinfoWindow::drive_label_is_recentred_after_every_pick()
{
    Opened o;
    o.fakes.disks->add(QStringLiteral("/"), fixedDrive(5, 1, 1));
    FakeDrive gone;
    gone.readable = false;
    gone.type = DriveRemote;
    o.fakes.disks->add(QStringLiteral("/mnt/gone"), gone);
    o.window->Form_Load();
    QLabel *label = o.window->label(QStringLiteral("lblDriveLabel"));
    QComboBox *list = o.window->cmbDrives();
    const int centred = list->y() + (list->height() - label->height()) / 2;
    QCOMPARE(label->y(), centred);
    QCOMPARE(label->y(), Twips::toPixels(300));
    label->move(label->x(), 0);
    list->setCurrentIndex(1);
    QCOMPARE(label->text(), QStringLiteral("NA"));
    QCOMPARE(label->y(), centred);
}

void SysinfoWindow::monitor_and_mouse_show_their_readings_and_devices()
{
    Opened o;
    o.fakes.display->width = 3840 * 7.5;
    o.fakes.display->height = 2160 * 7.5;
    o.fakes.display->perX = o.fakes.display->perY = 7.5;
    o.fakes.display->bits = 24;
    o.fakes.display->buttons = 5;
    o.fakes.tree->setString(QStringLiteral("Enum\\PCI\\VEN_1\\0"), QStringLiteral("Class"), QStringLiteral("DISPLAY"));
    o.fakes.tree->setString(QStringLiteral("Enum\\PCI\\VEN_1\\0"), QStringLiteral("DeviceDesc"), QStringLiteral("GPU"));
    o.fakes.tree->setString(QStringLiteral("Enum\\PCI\\VEN_1\\0"), QStringLiteral("Mfg"), QStringLiteral("Maker"));
    o.fakes.tree->setString(QStringLiteral("Enum\\USB\\VID_2\\0"), QStringLiteral("Class"), QStringLiteral("Mouse"));
    o.fakes.tree->setString(QStringLiteral("Enum\\USB\\VID_2\\0"), QStringLiteral("DeviceDesc"), QStringLiteral("<b>Optical</b> Mouse"));
    o.fakes.tree->setString(QStringLiteral("Enum\\USB\\VID_2\\0"), QStringLiteral("Mfg"), QStringLiteral("Logi"));
    o.window->Form_Load();
    QCOMPARE(o.text("lblResolution"), QStringLiteral("3840x2160"));
    QCOMPARE(o.text("lblColors"), QStringLiteral("24 bit"));
    QCOMPARE(o.text("lblDispDriver"), QStringLiteral("GPU"));
    QCOMPARE(o.text("lblDispManuf"), QStringLiteral("Maker"));
    // A device's own name is shown as it is, never as markup.
    QCOMPARE(o.text("lblMouseDriver"), QStringLiteral("<b>Optical</b> Mouse"));
    QCOMPARE(o.window->label(QStringLiteral("lblMouseDriver"))->textFormat(), Qt::PlainText);
    QCOMPARE(o.text("lblMouseManuf"), QStringLiteral("Logi"));
    QCOMPARE(o.text("lblButtons"), QStringLiteral("5"));
}

void SysinfoWindow::machine_without_devices_shows_empty_drivers_and_no_buttons()
{
    Opened o;
    o.fakes.display->buttons = 0;
    o.window->Form_Load();
    for (const char *name : {"lblDispDriver", "lblDispManuf", "lblMouseDriver", "lblMouseManuf"})
        QVERIFY2(o.text(name).isEmpty(), name);
    QCOMPARE(o.text("lblButtons"), QStringLiteral("0"));
}

void SysinfoWindow::too_wide_description_is_cut_with_full_text_in_tooltip()
{
    Opened o;
    const QString longText = QStringLiteral("Advanced Micro Devices Navi 21 Radeon RX 6800/6800 XT / 6900 XT with a long name");
    o.fakes.tree->setString(QStringLiteral("Enum\\PCI\\A\\0"), QStringLiteral("Class"), QStringLiteral("DISPLAY"));
    o.fakes.tree->setString(QStringLiteral("Enum\\PCI\\A\\0"), QStringLiteral("DeviceDesc"), longText);
    o.fakes.tree->setString(QStringLiteral("Enum\\PCI\\A\\0"), QStringLiteral("Mfg"), longText);
    o.fakes.tree->setString(QStringLiteral("Enum\\USB\\B\\0"), QStringLiteral("Class"), QStringLiteral("Mouse"));
    o.fakes.tree->setString(QStringLiteral("Enum\\USB\\B\\0"), QStringLiteral("DeviceDesc"), longText);
    o.window->Form_Load();
    QLabel *display = o.window->label(QStringLiteral("lblDispDriver"));
    QCOMPARE(display->width(), Twips::toPixels(2655));
    QCOMPARE(display->toolTip(), longText);
    QCOMPARE(display->text(), longText);
    QLabel *mouse = o.window->label(QStringLiteral("lblMouseDriver"));
    QCOMPARE(mouse->width(), Twips::toPixels(1935));
    QCOMPARE(mouse->toolTip(), longText);
    // The maker's label is never fitted.
    QLabel *maker = o.window->label(QStringLiteral("lblDispManuf"));
    QCOMPARE(maker->width(), maker->sizeHint().width());
    QVERIFY(maker->toolTip().isEmpty());
}

void SysinfoWindow::description_that_fits_keeps_its_width_and_no_tooltip()
{
    Opened o;
    o.fakes.tree->setString(QStringLiteral("Enum\\PCI\\A\\0"), QStringLiteral("Class"), QStringLiteral("DISPLAY"));
    o.fakes.tree->setString(QStringLiteral("Enum\\PCI\\A\\0"), QStringLiteral("DeviceDesc"), QStringLiteral("VGA"));
    o.window->Form_Load();
    QLabel *display = o.window->label(QStringLiteral("lblDispDriver"));
    QCOMPARE(display->width(), display->sizeHint().width());
    QVERIFY(display->toolTip().isEmpty());
}

void SysinfoWindow::load_puts_the_pointer_back_and_runs_once()
{
    Opened o;
    Screen::setMousePointer(Screen::Hourglass);
    o.window->show();
    QVERIFY(QTest::qWaitForWindowExposed(o.window.get()));
    QCOMPARE(Screen::MousePointer(), int(Screen::Default));
    QCOMPARE(o.window->pos(), QPoint(0, 0));
    QCOMPARE(o.fakes.disks->probes, 1);
    o.window->hide();
    o.window->show();
    QCOMPARE(o.fakes.disks->probes, 1);
    o.window->close();
}

void SysinfoWindow::clock_ticks_while_open_and_stops_at_close()
{
    Opened o;
    o.window->show();
    QCOMPARE(o.text("lblTime"), QStringLiteral("00:00:00"));
    QCOMPARE(o.text("lblDate"), QStringLiteral("Sunday, 01-01-2006"));
    QVERIFY(o.window->tmrTime()->isActive());
    o.fakes.clock->now = SystemTime{2006, 1, 0, 1, 0, 0, 1};
    QTRY_COMPARE_WITH_TIMEOUT(o.text("lblTime"), QStringLiteral("00:00:01"), 60000);
    QTest::mouseClick(o.window->Command1(), Qt::LeftButton);
    QVERIFY(!o.window->isVisible());
    QVERIFY(!o.window->tmrTime()->isActive());
    const int reads = o.fakes.clock->reads;
    // A timer of the same interval started now fires after the clock's would
    // have: once it has fired twice, a clock left running would have ticked,
    // however slowly this machine runs the events.
    int probeTicks = 0;
    QTimer probe;
    probe.setInterval(o.window->tmrTime()->interval());
    QObject::connect(&probe, &QTimer::timeout, [&probeTicks] { ++probeTicks; });
    probe.start();
    QTRY_VERIFY_WITH_TIMEOUT(probeTicks >= 2, 60000);
    QCOMPARE(o.fakes.clock->reads, reads);
}

void SysinfoWindow::every_opening_repeats_the_probe()
{
    int probes = 0;
    for (int opening = 0; opening < 2; ++opening) {
        Opened o;
        o.fakes.disks->add(QStringLiteral("/"), fixedDrive(1, 1, 1));
        o.window->show();
        probes += o.fakes.disks->probes;
        QCOMPARE(o.window->cmbDrives()->count(), 1);
        o.window->close();
    }
    QCOMPARE(probes, 2);
}

void SysinfoWindow::the_settings_file_in_use_is_named_beside_close_data()
{
    QTest::addColumn<bool>("programWritable");
    QTest::addColumn<QString>("configHome"); // under the test's folder
    QTest::newRow("beside the program") << true << "";
    QTest::newRow("the user's own file, long path")
        << false << "a-rather-long-home-folder-name/with/several/levels/.config";
}

void SysinfoWindow::the_settings_file_in_use_is_named_beside_close()
{
    QFETCH(bool, programWritable);
    QFETCH(QString, configHome);
    QTemporaryDir dir;
    App::setPath(dir.filePath(QStringLiteral("app")));
    const QByteArray before = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(configHome)));
    SettingsLocation::setFolderWritableForTests([programWritable](const QString &) { return programWritable; });
    const QString expected = programWritable ? dir.filePath(QStringLiteral("app/kovra2.ini"))
                                             : dir.filePath(configHome + QStringLiteral("/kovra2/kovra2.ini"));
    Opened o;
    SettingsLocation::setFolderWritableForTests({});
    qputenv("XDG_CONFIG_HOME", before);
    App::setPath(QString());

    QLabel *line = o.window->label(QStringLiteral("lblSettings"));
    QVERIFY(line);
    QCOMPARE(line->toolTip(), expected);
    QCOMPARE(line->accessibleDescription(), QStringLiteral("Settings file: ") + expected);
    QVERIFY(line->text().startsWith(QStringLiteral("Settings file: ")));
    // The file's own name stays readable even when the folders are cut.
    QVERIFY2(line->text().endsWith(QStringLiteral("kovra2.ini")), qPrintable(line->text()));
    QVERIFY(line->fontMetrics().horizontalAdvance(line->text()) <= line->width());
    // On the free row left of Close, inside the window; Close where it was.
    QCOMPARE(o.window->Command1()->geometry(), Twips::rect(3360, 4920, 2295, 375));
    QVERIFY(line->geometry().right() < o.window->Command1()->x());
    QVERIFY(line->geometry().top() >= o.window->Command1()->y());
    QVERIFY(line->geometry().bottom() <= o.window->Command1()->geometry().bottom());
}

QTEST_MAIN(SysinfoWindow)
#include "tst_sysinfo_window.moc"
