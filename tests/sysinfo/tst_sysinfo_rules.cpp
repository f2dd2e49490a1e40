// The system information window's formatting and decision rules, and the
// device search over a registry held in memory.
#include "ComputerInfoFormat.h"
#include "FakeSystem.h"
#include "frmComputerInfo.h"

#include <QLocale>
#include <QTest>

class SysinfoRules : public QObject
{
    Q_OBJECT
private slots:
    void total_memory_switches_units_at_the_thresholds_data();
    void total_memory_switches_units_at_the_thresholds();
    void memory_load_is_a_percentage();
    void platform_ids_outside_windows_read_unknown_data();
    void platform_ids_outside_windows_read_unknown();
    void linux_reads_as_linux_with_its_distribution();
    void version_is_major_dot_minor();
    void time_and_date_use_two_digit_fields_data();
    void time_and_date_use_two_digit_fields();
    void drive_types_map_to_their_texts_data();
    void drive_types_map_to_their_texts();
    void serial_is_unsigned_decimal_without_separators();
    void sizes_group_by_three_with_the_users_separator_data();
    void sizes_group_by_three_with_the_users_separator();
    void fit_cuts_only_a_label_wider_than_the_room_data();
    void fit_cuts_only_a_label_wider_than_the_room();

    void search_finds_a_device_three_levels_down_and_stops_at_the_first();
    void search_compares_the_class_with_letter_case();
    void search_does_not_look_below_a_matching_key();
    void search_without_enum_key_finds_nothing_and_writes_nothing();
    void search_closes_every_key_it_opened();
    void registry_values_read_by_type_data();
    void registry_values_read_by_type();
    void strip_terminator_keeps_the_text_before_the_first_nul();
};

void SysinfoRules::total_memory_switches_units_at_the_thresholds_data()
{
    QTest::addColumn<quint64>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("exactly 1 MiB") << quint64(1048576) << "1024 kilo bytes";
    QTest::newRow("1 MiB and a byte") << quint64(1048577) << "1 mega bytes";
    QTest::newRow("exactly 1 KiB") << quint64(1024) << "1024 bytes";
    QTest::newRow("1 KiB and a byte") << quint64(1025) << "1 kilo bytes";
    QTest::newRow("nothing") << quint64(0) << "0 bytes";
    QTest::newRow("bit 31 set") << quint64(2147483648u) << "2048 mega bytes";
    QTest::newRow("4 GiB does not wrap") << (quint64(4) << 30) << "4096 mega bytes";
    QTest::newRow("24 GiB") << (quint64(24) << 30) << "24576 mega bytes";
    QTest::newRow("fraction dropped") << quint64(3 * 1048576 - 1) << "2 mega bytes";
}

void SysinfoRules::total_memory_switches_units_at_the_thresholds()
{
    QFETCH(quint64, bytes);
    QFETCH(QString, text);
    QCOMPARE(ComputerInfoFormat::totalMemory(bytes), text);
}

void SysinfoRules::memory_load_is_a_percentage()
{
    QCOMPARE(ComputerInfoFormat::memoryLoad(7), QStringLiteral("7%"));
    QCOMPARE(ComputerInfoFormat::memoryLoad(100), QStringLiteral("100%"));
}

void SysinfoRules::platform_ids_outside_windows_read_unknown_data()
{
    QTest::addColumn<quint32>("id");
    QTest::addColumn<QString>("text");
    QTest::newRow("0") << 0u << "Windows 32s on Windows 3.1";
    QTest::newRow("1") << 1u << "Windows 95/98";
    QTest::newRow("2") << 2u << "Windows NT";
    QTest::newRow("3") << 3u << "Unknown";
    QTest::newRow("Linux") << PlatformIdLinux << "Unknown";
}

void SysinfoRules::platform_ids_outside_windows_read_unknown()
{
    QFETCH(quint32, id);
    QFETCH(QString, text);
    QCOMPARE(ComputerInfoFormat::platform(id), text);
}

void SysinfoRules::linux_reads_as_linux_with_its_distribution()
{
    QCOMPARE(ComputerInfoFormat::platform(PlatformIdLinux, QStringLiteral("Debian GNU/Linux 12 (bookworm)")),
             QStringLiteral("Linux (Debian GNU/Linux 12 (bookworm))"));
    QCOMPARE(ComputerInfoFormat::platform(PlatformIdLinux, QString()), QStringLiteral("Linux"));
    QCOMPARE(ComputerInfoFormat::platform(2, QStringLiteral("Debian")), QStringLiteral("Windows NT"));
    QCOMPARE(ComputerInfoFormat::platform(3, QStringLiteral("Debian")), QStringLiteral("Unknown"));
}

void SysinfoRules::version_is_major_dot_minor()
{
    QCOMPARE(ComputerInfoFormat::version(4, 10), QStringLiteral("4.10"));
    QCOMPARE(ComputerInfoFormat::version(6, 1), QStringLiteral("6.1"));
}

void SysinfoRules::time_and_date_use_two_digit_fields_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<int>("month");
    QTest::addColumn<int>("day");
    QTest::addColumn<int>("dayOfWeek");
    QTest::addColumn<int>("hour");
    QTest::addColumn<int>("minute");
    QTest::addColumn<int>("second");
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("date");
    QTest::newRow("midnight new year 2006") << 2006 << 1 << 1 << 0 << 0 << 0 << 0 << "00:00:00" << "Sunday, 01-01-2006";
    QTest::newRow("morning in March") << 2024 << 3 << 5 << 2 << 9 << 5 << 3 << "09:05:03" << "Tuesday, 03-05-2024";
    QTest::newRow("24-hour clock") << 2025 << 12 << 31 << 3 << 23 << 59 << 59 << "23:59:59" << "Wednesday, 12-31-2025";
    QTest::newRow("saturday") << 2026 << 12 << 19 << 6 << 12 << 0 << 0 << "12:00:00" << "Saturday, 12-19-2026";
    QTest::newRow("year keeps all digits") << 12345 << 6 << 7 << 5 << 1 << 2 << 3 << "01:02:03" << "Friday, 06-07-12345";
}

void SysinfoRules::time_and_date_use_two_digit_fields()
{
    QFETCH(int, year);
    QFETCH(int, month);
    QFETCH(int, day);
    QFETCH(int, dayOfWeek);
    QFETCH(int, hour);
    QFETCH(int, minute);
    QFETCH(int, second);
    const SystemTime t{year, month, dayOfWeek, day, hour, minute, second};
    QTEST(ComputerInfoFormat::time(t), "time");
    QTEST(ComputerInfoFormat::date(t), "date");
}

void SysinfoRules::drive_types_map_to_their_texts_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("text");
    QTest::newRow("unknown") << 0 << "Unrecognized";
    QTest::newRow("no root") << 1 << "Unrecognized";
    QTest::newRow("removable") << 2 << "Removable";
    QTest::newRow("fixed") << 3 << "Drive Fixed";
    QTest::newRow("remote") << 4 << "Remote (network) drive";
    QTest::newRow("optical") << 5 << "Cd-Rom";
    QTest::newRow("ram") << 6 << "Ram disk";
    QTest::newRow("beyond") << 7 << "Unrecognized";
}

void SysinfoRules::drive_types_map_to_their_texts()
{
    QFETCH(int, type);
    QFETCH(QString, text);
    QCOMPARE(ComputerInfoFormat::driveType(type), text);
}

void SysinfoRules::serial_is_unsigned_decimal_without_separators()
{
    QCOMPARE(ComputerInfoFormat::serial(3000000000u), QStringLiteral("3000000000"));
    QCOMPARE(ComputerInfoFormat::serial(0xffffffffu), QStringLiteral("4294967295"));
}

void SysinfoRules::sizes_group_by_three_with_the_users_separator_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<quint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("80 GB, comma") << "en_US" << quint64(80023715840ull) << "80,023,715,840 bytes";
    QTest::newRow("5 bytes") << "en_US" << quint64(5) << "5 bytes";
    QTest::newRow("zero") << "en_US" << quint64(0) << "0 bytes";
    QTest::newRow("exactly three digits") << "en_US" << quint64(999) << "999 bytes";
    QTest::newRow("four digits") << "en_US" << quint64(1000) << "1,000 bytes";
    QTest::newRow("beyond the pattern's groups") << "en_US" << quint64(18446744073709551615ull)
                                                << "18,446,744,073,709,551,615 bytes";
    QTest::newRow("dot separator") << "de_DE" << quint64(3276800000ull) << "3.276.800.000 bytes";
}

void SysinfoRules::sizes_group_by_three_with_the_users_separator()
{
    QFETCH(QString, locale);
    QFETCH(quint64, value);
    QFETCH(QString, text);
    QCOMPARE(ComputerInfoFormat::bytes(value, QLocale(locale)), text);
}

void SysinfoRules::fit_cuts_only_a_label_wider_than_the_room_data()
{
    QTest::addColumn<int>("room");
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("cut");
    QTest::newRow("wider by a twip") << 2655 << 2656 << true;
    QTest::newRow("exactly as wide") << 2655 << 2655 << false;
    QTest::newRow("narrower") << 1935 << 900 << false;
}

void SysinfoRules::fit_cuts_only_a_label_wider_than_the_room()
{
    QFETCH(int, room);
    QFETCH(int, width);
    QTEST(ComputerInfoFormat::needsCut(room, width), "cut");
}

namespace {

void device(DeviceTree &tree, const QString &key, const QString &cls, const QString &desc, const QString &mfg)
{
    tree.setString(key, QStringLiteral("Class"), cls);
    tree.setString(key, QStringLiteral("DeviceDesc"), desc);
    tree.setString(key, QStringLiteral("Mfg"), mfg);
}

struct Search
{
    FakeSystem fakes;
    std::unique_ptr<frmComputerInfo> window;
    Search() { window = std::make_unique<frmComputerInfo>(fakes.services()); }
    DeviceTree &tree() { return *fakes.tree; }
};

} // namespace

void SysinfoRules::search_finds_a_device_three_levels_down_and_stops_at_the_first()
{
    Search s;
    device(s.tree(), QStringLiteral("Enum\\ACPI\\PNP0A03\\0"), QStringLiteral("System"), QStringLiteral("Bus"), QStringLiteral("Std"));
    device(s.tree(), QStringLiteral("Enum\\PCI\\VEN_10DE&DEV_1C82\\000800"), QStringLiteral("DISPLAY"),
           QStringLiteral("GeForce GTX 1050 Ti"), QStringLiteral("NVIDIA Corporation"));
    device(s.tree(), QStringLiteral("Enum\\PCI\\VEN_8086&DEV_3E92\\000010"), QStringLiteral("DISPLAY"),
           QStringLiteral("UHD Graphics 630"), QStringLiteral("Intel Corporation"));
    QString desc, mfg;
    QVERIFY(s.window->FindDeviceByClass(QStringLiteral("Enum"), QStringLiteral("DISPLAY"), desc, mfg));
    QCOMPARE(desc, QStringLiteral("GeForce GTX 1050 Ti"));
    QCOMPARE(mfg, QStringLiteral("NVIDIA Corporation"));
}

void SysinfoRules::search_compares_the_class_with_letter_case()
{
    Search s;
    device(s.tree(), QStringLiteral("Enum\\PCI\\A\\0"), QStringLiteral("Display"), QStringLiteral("wrong case"), QStringLiteral("x"));
    device(s.tree(), QStringLiteral("Enum\\PCI\\B\\0"), QStringLiteral("DISPLAYS"), QStringLiteral("longer"), QStringLiteral("x"));
    QString desc = QStringLiteral("untouched"), mfg = QStringLiteral("untouched");
    QVERIFY(!s.window->FindDeviceByClass(QStringLiteral("Enum"), QStringLiteral("DISPLAY"), desc, mfg));
    QCOMPARE(desc, QStringLiteral("untouched"));
    QCOMPARE(mfg, QStringLiteral("untouched"));
    device(s.tree(), QStringLiteral("Enum\\PCI\\C\\0"), QStringLiteral("DISPLAY"), QStringLiteral("right"), QStringLiteral("y"));
    QVERIFY(s.window->FindDeviceByClass(QStringLiteral("Enum"), QStringLiteral("DISPLAY"), desc, mfg));
    QCOMPARE(desc, QStringLiteral("right"));
}

void SysinfoRules::search_does_not_look_below_a_matching_key()
{
    Search s;
    // The parent matches without a description of its own: its value is what is found.
    s.tree().setString(QStringLiteral("Enum\\HID\\Parent"), QStringLiteral("Class"), QStringLiteral("Mouse"));
    device(s.tree(), QStringLiteral("Enum\\HID\\Parent\\Child"), QStringLiteral("Mouse"), QStringLiteral("child"), QStringLiteral("c"));
    QString desc = QStringLiteral("before"), mfg = QStringLiteral("before");
    QVERIFY(s.window->FindDeviceByClass(QStringLiteral("Enum"), QStringLiteral("Mouse"), desc, mfg));
    QCOMPARE(desc, QString());
    QCOMPARE(mfg, QString());
}

void SysinfoRules::search_without_enum_key_finds_nothing_and_writes_nothing()
{
    Search s;
    device(s.tree(), QStringLiteral("Elsewhere\\PCI\\0"), QStringLiteral("DISPLAY"), QStringLiteral("d"), QStringLiteral("m"));
    QString desc, mfg;
    QVERIFY(!s.window->FindDeviceByClass(QStringLiteral("Enum"), QStringLiteral("DISPLAY"), desc, mfg));
    QVERIFY(desc.isEmpty());
    QVERIFY(mfg.isEmpty());
    QCOMPARE(s.tree().openHandleCount(), 0);
}

void SysinfoRules::search_closes_every_key_it_opened()
{
    Search s;
    for (int i = 0; i < 5; ++i)
        s.tree().addKey(QStringLiteral("Enum\\USB\\VID_%1\\inst").arg(i));
    device(s.tree(), QStringLiteral("Enum\\USB\\VID_9\\inst"), QStringLiteral("Mouse"), QStringLiteral("m"), QStringLiteral("x"));
    QString desc, mfg;
    QVERIFY(s.window->FindDeviceByClass(QStringLiteral("Enum"), QStringLiteral("Mouse"), desc, mfg));
    QVERIFY(!s.window->FindDeviceByClass(QStringLiteral("Enum"), QStringLiteral("Keyboard"), desc, mfg));
    QCOMPARE(s.tree().openHandleCount(), 0);
}

void SysinfoRules::registry_values_read_by_type_data()
{
    QTest::addColumn<quint32>("type");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("text");
    QTest::newRow("string with its NUL") << Reg::REG_SZ << QByteArray("Mouse\0", 6) << "Mouse";
    QTest::newRow("string without NUL") << Reg::REG_SZ << QByteArray("Mouse") << "Mouse";
    QTest::newRow("string, empty data") << Reg::REG_SZ << QByteArray() << "";
    QTest::newRow("string cut at first NUL") << Reg::REG_SZ << QByteArray("ab\0cd\0", 6) << "ab";
    QTest::newRow("string in UTF-8") << Reg::REG_SZ << QByteArray("Souris \xc3\xa0 boule") << QString::fromUtf8("Souris \xc3\xa0 boule");
    QTest::newRow("binary, one byte") << Reg::REG_BINARY << QByteArray("\xc8", 1) << "200";
    QTest::newRow("binary, two bytes") << Reg::REG_BINARY << QByteArray("\x34\x12", 2) << "4660";
    QTest::newRow("binary, negative") << Reg::REG_BINARY << QByteArray("\xff\xff", 2) << "-1";
    QTest::newRow("binary, four bytes do not fit") << Reg::REG_BINARY << QByteArray("\x01\x02\x03\x04", 4) << "";
    QTest::newRow("dword") << Reg::REG_DWORD << QByteArray("\x05\0\0\0", 4) << "";
    QTest::newRow("expandable string") << Reg::REG_EXPAND_SZ << QByteArray("%x%\0", 4) << "";
}

void SysinfoRules::registry_values_read_by_type()
{
    QFETCH(quint32, type);
    QFETCH(QByteArray, data);
    Search s;
    s.tree().setValue(QStringLiteral("Enum\\K"), QStringLiteral("Value"), type, data);
    Reg::HKEY key = 0;
    QCOMPARE(s.tree().RegOpenKeyA(Reg::HKEY_LOCAL_MACHINE, QStringLiteral("enum\\k"), &key), Reg::ERROR_SUCCESS);
    QTEST(s.window->ReadRegistryValue(key, QStringLiteral("value")), "text");
    QCOMPARE(s.window->ReadRegistryValue(key, QStringLiteral("Missing")), QString());
    s.tree().RegCloseKey(key);
    QCOMPARE(s.window->ReadRegistryValue(0, QStringLiteral("Value")), QString());
}

void SysinfoRules::strip_terminator_keeps_the_text_before_the_first_nul()
{
    QCOMPARE(frmComputerInfo::StripTerminator(QString::fromLatin1("PCI\0\0\0", 6)), QStringLiteral("PCI"));
    QCOMPARE(frmComputerInfo::StripTerminator(QString::fromLatin1("\0PCI", 4)), QString());
    QCOMPARE(frmComputerInfo::StripTerminator(QStringLiteral("whole")), QStringLiteral("whole"));
}

QTEST_MAIN(SysinfoRules)
#include "tst_sysinfo_rules.moc"
