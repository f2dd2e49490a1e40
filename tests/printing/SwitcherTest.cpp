// The default-printer switcher, the chooser and the start-up capture over
// in-memory stand-ins for the profile, the version and the spooler.
#include "Fakes.h"
#include "Form1.h"
#include "MainWindowHooks.h"
#include "PrintingSubsystem.h"
#include "RecordingMsgBox.h"
#include "RetainOriginalPrinter.h"
#include "Twips.h"
#include "cSetDfltPrinter.h"
#include "frmcovercreator.h"

#include <QApplication>
#include <QProcess>
#include <QLabel>
#include <QScreen>
#include <QListWidget>
#include <QPushButton>
#include <QTest>

class SwitcherTest : public QObject
{
    Q_OBJECT

    static void installTwoPrinters(FakeProfile &profile)
    {
        profile.set("windows", "Device", "Alpha,AlphaDriver,LPT1:");
        profile.set("PrinterPorts", "Alpha", "AlphaDriver,LPT1:,15,45");
        profile.set("PrinterPorts", "Beta", "BetaDriver,USB001,15,45");
    }

private slots:
    void creation_takes_the_device_name_before_the_first_comma_data()
    {
        QTest::addColumn<QString>("device");
        QTest::addColumn<QString>("current");
        QTest::newRow("name, driver, port") << "Alpha,AlphaDriver,LPT1:" << "Alpha";
        QTest::newRow("no entry") << "" << "";
        QTest::newRow("no comma") << "Alpha" << "Alpha";
        QTest::newRow("empty name") << ",x,y" << "";
    }
    void creation_takes_the_device_name_before_the_first_comma()
    {
        QFETCH(QString, device);
        QFETCH(QString, current);
        FakeProfile profile;
        if (!device.isEmpty())
            profile.set("windows", "Device", device);
        FakeVersion version;
        FakeSpooler spooler;
        QCOMPARE(cSetDfltPrinter(profile, version, spooler).CurrentDevice(), current);
    }

    void the_version_chooses_the_method_data()
    {
        QTest::addColumn<uint>("platform");
        QTest::addColumn<uint>("major");
        QTest::addColumn<uint>("minor");
        QTest::addColumn<uint>("build");
        QTest::addColumn<QString>("method");
        QTest::newRow("NT 3.51 build 1057") << 2u << 3u << 51u << 1057u << "profile";
        QTest::newRow("NT 3.51 other build") << 2u << 3u << 51u << 1000u << "none";
        QTest::newRow("95 family 4.0") << 1u << 4u << 0u << 950u << "attributes";
        QTest::newRow("95 family 4.90") << 1u << 4u << 90u << 3000u << "attributes";
        QTest::newRow("NT 4.0 build 1381") << 2u << 4u << 0u << 1381u << "profile";
        QTest::newRow("NT 4.0 other build") << 2u << 4u << 0u << 1380u << "none";
        QTest::newRow("NT 4.1") << 2u << 4u << 1u << 1381u << "none";
        QTest::newRow("major 5, any platform") << 2u << 5u << 1u << 2600u << "profile";
        QTest::newRow("Linux kernel 6") << uint(OsVersion::PlatformLinux) << 6u << 1u << 0u << "profile";
        QTest::newRow("Linux kernel 4.19") << uint(OsVersion::PlatformLinux) << 4u << 19u << 0u << "profile";
        QTest::newRow("Linux kernel 4.0 build 1381") << uint(OsVersion::PlatformLinux) << 4u << 0u << 1381u << "profile";
        QTest::newRow("Linux kernel 3.10") << uint(OsVersion::PlatformLinux) << 3u << 10u << 0u << "profile";
        QTest::newRow("Linux kernel 2.6") << uint(OsVersion::PlatformLinux) << 2u << 6u << 32u << "profile";
        QTest::newRow("major 3 on 95 platform") << 1u << 3u << 51u << 1057u << "none";
        QTest::newRow("major 2") << 2u << 2u << 0u << 0u << "none";
    }
    void the_version_chooses_the_method()
    {
        QFETCH(uint, platform);
        QFETCH(uint, major);
        QFETCH(uint, minor);
        QFETCH(uint, build);
        QFETCH(QString, method);
        FakeProfile profile;
        installTwoPrinters(profile);
        FakeVersion version(platform, major, minor, build);
        FakeSpooler spooler;
        spooler.printers["Beta"] = {QStringLiteral("Beta"), QStringLiteral("USB001"), 0x40, 15000, 45000};

        cSetDfltPrinter switcher(profile, version, spooler);
        const bool ok = switcher.SetPrinterAsDefault(QStringLiteral("Beta"));
        QCOMPARE(ok, method != QLatin1String("none"));
        QCOMPARE(!profile.writes.isEmpty(), method == QLatin1String("profile"));
        QCOMPARE(!spooler.setRecords.isEmpty(), method == QLatin1String("attributes"));
        QCOMPARE(switcher.CurrentDevice(), ok ? QStringLiteral("Beta") : QStringLiteral("Alpha"));
    }

    void a_failed_version_read_cannot_switch()
    {
        FakeProfile profile;
        installTwoPrinters(profile);
        FakeVersion version;
        version.fail = true;
        FakeSpooler spooler;
        cSetDfltPrinter switcher(profile, version, spooler);
        QVERIFY(!switcher.SetPrinterAsDefault(QStringLiteral("Beta")));
        QVERIFY(profile.writes.isEmpty());
    }

    void printer_ports_shapes_data()
    {
        QTest::addColumn<QString>("ports");
        QTest::addColumn<bool>("switched");
        QTest::addColumn<QString>("device");
        QTest::newRow("driver, port, two time-outs") << "BetaDriver,USB001,15,45" << true << "Beta,BetaDriver,USB001";
        QTest::newRow("driver, port, one more field") << "BetaDriver,USB001," << true << "Beta,BetaDriver,USB001";
        QTest::newRow("only one comma") << "BetaDriver,USB001" << false << "";
        QTest::newRow("no comma") << "BetaDriver" << false << "";
        QTest::newRow("empty driver") << ",USB001,15,45" << false << "";
        QTest::newRow("empty port") << "BetaDriver,,15,45" << false << "";
        QTest::newRow("no entry") << "" << false << "";
    }
    void printer_ports_shapes()
    {
        QFETCH(QString, ports);
        QFETCH(bool, switched);
        QFETCH(QString, device);
        FakeProfile profile;
        profile.set("windows", "Device", "Alpha,AlphaDriver,LPT1:");
        if (!ports.isEmpty())
            profile.set("PrinterPorts", "Beta", ports);
        FakeVersion version;
        FakeSpooler spooler;
        cSetDfltPrinter switcher(profile, version, spooler);
        QCOMPARE(switcher.SetPrinterAsDefault(QStringLiteral("Beta")), switched);
        if (switched) {
            QCOMPARE(profile.writes, QStringList{QStringLiteral("windows/Device=") + device});
            QCOMPARE(profile.broadcasts, QStringList{QStringLiteral("windows")});
            QCOMPARE(switcher.CurrentDevice(), QStringLiteral("Beta"));
        } else {
            QVERIFY(profile.writes.isEmpty());
            QVERIFY(profile.broadcasts.isEmpty());
            QCOMPARE(profile.device(), QStringLiteral("Alpha,AlphaDriver,LPT1:"));
            QCOMPARE(switcher.CurrentDevice(), QStringLiteral("Alpha"));
        }
    }

    void asking_for_the_current_device_costs_nothing()
    {
        FakeProfile profile;
        installTwoPrinters(profile);
        FakeVersion version;
        FakeSpooler spooler;
        cSetDfltPrinter switcher(profile, version, spooler);
        profile.set("windows", "Device", "Gamma,G,G:"); // changed elsewhere meanwhile
        const int reads = profile.reads;
        QVERIFY(switcher.SetPrinterAsDefault(QStringLiteral("Alpha")));
        QCOMPARE(profile.reads, reads);
        QCOMPARE(version.calls, 0);
        QVERIFY(profile.writes.isEmpty());
        QVERIFY(profile.broadcasts.isEmpty());
        QCOMPARE(profile.device(), QStringLiteral("Gamma,G,G:"));
    }

    void the_name_is_compared_with_its_case()
    {
        FakeProfile profile;
        installTwoPrinters(profile);
        FakeVersion version;
        FakeSpooler spooler;
        cSetDfltPrinter switcher(profile, version, spooler);
        // "alpha" is not the shortcut; the profile (whose keys ignore case) does the switch.
        QVERIFY(switcher.SetPrinterAsDefault(QStringLiteral("alpha")));
        QCOMPARE(profile.writes.size(), 1);
        QCOMPARE(switcher.CurrentDevice(), QStringLiteral("alpha"));
    }

    void switching_back_and_forth_writes_each_time_and_the_same_printer_once()
    {
        FakeProfile profile;
        installTwoPrinters(profile);
        FakeVersion version;
        FakeSpooler spooler;
        cSetDfltPrinter switcher(profile, version, spooler);
        QVERIFY(switcher.SetPrinterAsDefault(QStringLiteral("Beta")));
        QVERIFY(switcher.SetPrinterAsDefault(QStringLiteral("Beta")));
        QCOMPARE(profile.writes.size(), 1);
        QVERIFY(switcher.SetPrinterAsDefault(QStringLiteral("Alpha")));
        QCOMPARE(profile.writes.size(), 2);
        QCOMPARE(profile.device(), QStringLiteral("Alpha,AlphaDriver,LPT1:"));
    }

    void an_empty_name_fails_unless_there_was_no_default_either()
    {
        FakeVersion version;
        FakeSpooler spooler;
        FakeProfile withDefault;
        installTwoPrinters(withDefault);
        QVERIFY(!cSetDfltPrinter(withDefault, version, spooler).SetPrinterAsDefault(QString()));
        FakeVersion win95(1, 4, 0, 950);
        QVERIFY(!cSetDfltPrinter(withDefault, win95, spooler).SetPrinterAsDefault(QString()));
        QVERIFY(withDefault.writes.isEmpty());

        FakeProfile none;
        QVERIFY(cSetDfltPrinter(none, version, spooler).SetPrinterAsDefault(QString()));
        QVERIFY(none.writes.isEmpty());
    }

    void an_unknown_printer_fails_by_either_method()
    {
        FakeProfile profile;
        installTwoPrinters(profile);
        FakeSpooler spooler;
        FakeVersion nt(2, 6, 1, 0);
        FakeVersion win95(1, 4, 10, 0);
        cSetDfltPrinter byProfile(profile, nt, spooler);
        cSetDfltPrinter byAttributes(profile, win95, spooler);
        QVERIFY(!byProfile.SetPrinterAsDefault(QStringLiteral("Nowhere")));
        QVERIFY(!byAttributes.SetPrinterAsDefault(QStringLiteral("Nowhere")));
        QCOMPARE(byProfile.CurrentDevice(), QStringLiteral("Alpha"));
        QCOMPARE(byAttributes.CurrentDevice(), QStringLiteral("Alpha"));
        QVERIFY(profile.writes.isEmpty());
    }

    void a_failed_profile_write_changes_nothing()
    {
        FakeProfile profile;
        installTwoPrinters(profile);
        profile.failWrites = true;
        FakeVersion version;
        FakeSpooler spooler;
        cSetDfltPrinter switcher(profile, version, spooler);
        QVERIFY(!switcher.SetPrinterAsDefault(QStringLiteral("Beta")));
        QVERIFY(profile.broadcasts.isEmpty());
        QCOMPARE(switcher.CurrentDevice(), QStringLiteral("Alpha"));
    }

    void the_attribute_method_adds_the_default_bit_and_always_closes_the_printer_data()
    {
        QTest::addColumn<bool>("failGet");
        QTest::addColumn<bool>("failSet");
        QTest::newRow("switched") << false << false;
        QTest::newRow("record cannot be read") << true << false;
        QTest::newRow("record cannot be written") << false << true;
    }
    void the_attribute_method_adds_the_default_bit_and_always_closes_the_printer()
    {
        QFETCH(bool, failGet);
        QFETCH(bool, failSet);
        FakeProfile profile;
        installTwoPrinters(profile);
        FakeVersion version(1, 4, 0, 950);
        FakeSpooler spooler;
        spooler.printers["Beta"] = {QStringLiteral("Beta"), QStringLiteral("USB001"), 0x240, 15000, 45000};
        spooler.failGet = failGet;
        spooler.failSet = failSet;
        cSetDfltPrinter switcher(profile, version, spooler);
        const bool ok = switcher.SetPrinterAsDefault(QStringLiteral("Beta"));
        QCOMPARE(ok, !failGet && !failSet);
        QCOMPARE(spooler.opened, 1);
        QVERIFY(spooler.open.isEmpty()); // closed on every path
        QCOMPARE(switcher.CurrentDevice(), ok ? QStringLiteral("Beta") : QStringLiteral("Alpha"));
        if (ok) {
            const PRINTER_INFO_5 &set = spooler.setRecords.front();
            QCOMPARE(set.pPrinterName, QStringLiteral("Beta"));
            QCOMPARE(set.pPortName, QStringLiteral("USB001"));
            QCOMPARE(set.Attributes, 0x244u);
            QCOMPARE(set.DeviceNotSelectedTimeout, 15000u);
            QCOMPARE(set.TransmissionRetryTimeout, 45000u);
        }
        QVERIFY(profile.writes.isEmpty());
    }

    void texts_from_the_printer_record_are_cut_at_511_characters()
    {
        FakeProfile profile;
        FakeVersion version(1, 4, 0, 950);
        FakeSpooler spooler;
        const QString longPort(600, QLatin1Char('p'));
        spooler.printers["Beta"] = {QStringLiteral("Beta"), longPort, 0, 1, 2};
        cSetDfltPrinter switcher(profile, version, spooler);
        QVERIFY(switcher.SetPrinterAsDefault(QStringLiteral("Beta")));
        QCOMPARE(spooler.setRecords.front().pPortName, longPort.left(511));
        QCOMPARE(spooler.setRecords.front().pPrinterName, QStringLiteral("Beta"));
    }

    // Through the real uname: on the running kernel, and on a 2.6 kernel as
    // setarch makes uname report it (this test run again under it).
    void the_running_kernel_takes_the_profile_method_data()
    {
        QTest::addColumn<QString>("personality"); // empty: this process
        QTest::newRow("running kernel") << "";
        QTest::newRow("kernel 2.6 as uname reports it") << "--uname-2.6";
    }

    void the_running_kernel_takes_the_profile_method()
    {
        QFETCH(QString, personality);
        if (!personality.isEmpty()) {
            if (QProcess::execute(QStringLiteral("setarch"), {QStringLiteral("x86_64"), personality, QStringLiteral("true")}) != 0)
                QSKIP("setarch cannot change what uname reports here");
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KOVRA_SWITCHER_EXPECT_MAJOR"), QStringLiteral("2"));
            child.setProcessEnvironment(env);
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(QStringLiteral("setarch"),
                        {QStringLiteral("x86_64"), personality, QCoreApplication::applicationFilePath(),
                         QStringLiteral("the_running_kernel_takes_the_profile_method:running kernel")});
            QVERIFY(child.waitForFinished(60000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : SwitcherTest::the_running_kernel_takes_the_profile_method(running kernel)"),
                     output.constData());
            return;
        }

        OSVERSIONINFO running;
        QVERIFY(SystemOsVersion().GetVersionEx(running));
        QCOMPARE(running.dwPlatformId, OsVersion::PlatformLinux);
        const QByteArray expectMajor = qgetenv("KOVRA_SWITCHER_EXPECT_MAJOR");
        if (!expectMajor.isEmpty())
            QCOMPARE(running.dwMajorVersion, expectMajor.toUInt());
        OSVERSIONINFO wrongSize;
        wrongSize.dwOSVersionInfoSize = 0;
        QVERIFY(!SystemOsVersion().GetVersionEx(wrongSize));

        FakeProfile profile;
        installTwoPrinters(profile);
        SystemOsVersion version;
        FakeSpooler spooler;
        cSetDfltPrinter switcher(profile, version, spooler);
        QVERIFY(switcher.SetPrinterAsDefault(QStringLiteral("Beta")));
        QCOMPARE(profile.device(), QStringLiteral("Beta,BetaDriver,USB001"));
        QCOMPARE(switcher.CurrentDevice(), QStringLiteral("Beta"));
    }

    void the_startup_printer_is_an_exact_match_data()
    {
        QTest::addColumn<QString>("device"); // "-" for no entry
        QTest::addColumn<QString>("startup");
        QTest::newRow("installed") << "Beta,BetaDriver,USB001" << "Beta";
        QTest::newRow("differs in case") << "beta,BetaDriver,USB001" << "";
        QTest::newRow("not installed") << "Gamma,G,G:" << "";
        QTest::newRow("no entry") << "-" << "";
        QTest::newRow("empty entry") << "" << "";
    }
    void the_startup_printer_is_an_exact_match()
    {
        QFETCH(QString, device);
        QFETCH(QString, startup);
        FakeProfile profile;
        if (device != QLatin1String("-"))
            profile.set("windows", "device", device);
        FakePrinters printers;
        printers.names = {QStringLiteral("Alpha"), QStringLiteral("Beta")};
        RetainOriginalPrinter::setStartupPrinterName(QString());
        RetainOriginalPrinter::CaptureStartupPrinter(profile, printers);
        QCOMPARE(RetainOriginalPrinter::StartupPrinterName(), startup);
    }
};

// The chooser window and the start-up and shutdown steps, through the main
// window's hooks, over the same stand-ins.
class ChooserTest : public QObject
{
    Q_OBJECT

    struct Run
    {
        RecordingMsgBox boxes;
        std::shared_ptr<PrintingPlatform> platform = std::make_shared<PrintingPlatform>();
        FakeProfile *profile = nullptr;
        FakePrinters *printers = nullptr;
        std::unique_ptr<frmcovercreator> form;
        bool ended = false;

        Run()
        {
            auto p = std::make_unique<FakeProfile>();
            profile = p.get();
            p->set("windows", "Device", "Alpha,AlphaDriver,LPT1:");
            p->set("PrinterPorts", "Alpha", "AlphaDriver,LPT1:,15,45");
            p->set("PrinterPorts", "Beta", "BetaDriver,USB001,15,45");
            p->set("PrinterPorts", "Gamma", "GammaDriver,NET:,15,45");
            platform->profile = std::move(p);
            platform->version = std::make_unique<FakeVersion>();
            platform->spooler = std::make_unique<FakeSpooler>();
            auto printerList = std::make_unique<FakePrinters>();
            printers = printerList.get();
            printerList->names = {QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("Gamma")};
            platform->printers = std::move(printerList);
            MainWindowHooks hooks;
            PrintingSubsystem::wire(hooks, platform);
            hooks.endApplication = [this] { ended = true; };
            RetainOriginalPrinter::setStartupPrinterName(QString());
            form = std::make_unique<frmcovercreator>(hooks);
            form->Form_Load();
        }

        Form1 *chooser() const { return form->findChild<Form1 *>(QStringLiteral("Form1")); }

        void select(const QString &name)
        {
            form->A_Click();
            Form1 *c = chooser();
            c->List1()->clearSelection();
            if (!name.isEmpty())
                c->List1()->findItems(name, Qt::MatchExactly).front()->setSelected(true);
            c->Command1()->click();
        }
    };

private slots:
    void choosing_another_printer_lasts_until_exit()
    {
        Run run;
        QCOMPARE(RetainOriginalPrinter::StartupPrinterName(), QStringLiteral("Alpha"));
        run.select(QStringLiteral("Beta"));
        QCOMPARE(run.boxes.shown.last().text, QStringLiteral("Beta has successfully been set as the temporary printer."));
        QCOMPARE(run.boxes.shown.last().flags, MsgBox::Information | MsgBox::OKOnly);
        QCOMPARE(run.boxes.shown.last().title, QStringLiteral("Kovra2"));
        QVERIFY(!run.chooser()->isVisible());
        QCOMPARE(run.profile->device(), QStringLiteral("Beta,BetaDriver,USB001"));

        run.form->close();
        QVERIFY(run.ended);
        QCOMPARE(run.profile->device(), QStringLiteral("Alpha,AlphaDriver,LPT1:"));
    }

    void choosing_the_present_default_writes_nothing()
    {
        Run run;
        run.select(QStringLiteral("Alpha"));
        QCOMPARE(run.boxes.shown.last().text, QStringLiteral("Alpha has successfully been set as the temporary printer."));
        run.form->close();
        QVERIFY(run.profile->writes.isEmpty()); // never switched: nothing written at exit either
    }

    void the_chooser_keeps_its_switcher_across_openings()
    {
        Run run;
        run.select(QStringLiteral("Beta"));
        QCOMPARE(run.profile->writes.size(), 1);
        run.select(QStringLiteral("Beta"));
        QCOMPARE(run.profile->writes.size(), 1);
        QCOMPARE(run.boxes.shown.last().text, QStringLiteral("Beta has successfully been set as the temporary printer."));

        // Changed elsewhere to Gamma: choosing Beta again is this switcher's shortcut.
        run.profile->set("windows", "Device", "Gamma,GammaDriver,NET:");
        run.select(QStringLiteral("Beta"));
        QCOMPARE(run.profile->writes.size(), 1);
        QCOMPARE(run.profile->device(), QStringLiteral("Gamma,GammaDriver,NET:"));

        run.form->close();
        QCOMPARE(run.profile->device(), QStringLiteral("Alpha,AlphaDriver,LPT1:"));
    }

    void select_without_a_selection_asks_for_one_and_stays_open()
    {
        Run run;
        run.select(QString());
        QCOMPARE(run.boxes.shown.last().text, QStringLiteral("Please select a printer from the list."));
        QCOMPARE(run.boxes.shown.last().flags, MsgBox::Exclamation | MsgBox::OKOnly);
        QCOMPARE(run.boxes.shown.last().title, QStringLiteral("Kovra2"));
        QVERIFY(run.chooser()->isVisible());
        QVERIFY(!run.chooser()->switcher());
    }

    void a_failed_switch_says_so_and_keeps_the_selection()
    {
        Run run;
        run.printers->names.append(QStringLiteral("Delta")); // installed, but unknown to the profile
        run.select(QStringLiteral("Delta"));
        QCOMPARE(run.boxes.shown.last().text, QStringLiteral("Delta has failed to be set as the temporary printer."));
        QCOMPARE(run.boxes.shown.last().flags, MsgBox::Exclamation | MsgBox::OKOnly);
        QVERIFY(run.chooser()->isVisible());
        QCOMPARE(run.chooser()->List1()->selectedItems().front()->text(), QStringLiteral("Delta"));
    }

    void the_menu_shows_the_open_chooser_again_and_refills_a_closed_one()
    {
        Run run;
        run.form->A_Click();
        Form1 *first = run.chooser();
        QCOMPARE(first->List1()->count(), 3);
        QCOMPARE(first->windowTitle(), QStringLiteral("Set Temporary Printer"));
        run.printers->names.append(QStringLiteral("Delta"));
        run.form->A_Click();
        QCOMPARE(run.form->findChildren<Form1 *>().size(), 1);
        QCOMPARE(first->List1()->count(), 3); // not loaded a second time
        first->Command2()->click();
        QVERIFY(!first->isVisible());
        run.form->A_Click();
        QCOMPARE(run.chooser()->List1()->count(), 4);
        QVERIFY(run.chooser()->List1()->selectedItems().isEmpty());
    }

    void the_chooser_is_laid_out_as_designed()
    {
        Run run;
        run.form->A_Click();
        Form1 *c = run.chooser();
        QCOMPARE(c->windowTitle(), QStringLiteral("Set Temporary Printer"));
        QCOMPARE(c->size(), Twips::size(4620, 3195));
        QCOMPARE(c->minimumSize(), c->maximumSize());
        QVERIFY(!(c->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(c->isWindow());
        QCOMPARE(c->parentWidget(), run.form.get()); // a window of the main window: not in the task bar
        QVERIFY(!c->isModal());
        QVERIFY(qAbs(c->frameGeometry().center().x() - c->screen()->availableGeometry().center().x()) <= 1);
        QVERIFY(qAbs(c->frameGeometry().center().y() - c->screen()->availableGeometry().center().y()) <= 1);

        QCOMPARE(c->Label1()->text(), QStringLiteral("Select a printer:"));
        QVERIFY(c->Label1()->font().bold());
        QCOMPARE(c->Label1()->font().pointSizeF(), 8.25);
        QCOMPARE(c->Command1()->text(), QStringLiteral("Select"));
        QCOMPARE(c->Command2()->text(), QStringLiteral("Cancel"));
        QCOMPARE(c->Label1()->geometry(), Twips::rect(240, 120, 4095, 255));
        QCOMPARE(c->List1()->geometry(), Twips::rect(240, 360, 4095, 2010));
        QCOMPARE(c->Command1()->geometry(), Twips::rect(240, 2640, 1935, 375));
        QCOMPARE(c->Command2()->geometry(), Twips::rect(2400, 2640, 1935, 375));
        QCOMPARE(c->List1()->selectionMode(), QAbstractItemView::SingleSelection);

        // Tab order: the list, Select, Cancel; the label takes no focus.
        QList<QWidget *> order;
        QWidget *w = c->List1();
        do {
            if (w->focusPolicy() & Qt::TabFocus)
                order.append(w);
            w = w->nextInFocusChain();
        } while (w != c->List1());
        QCOMPARE(order, (QList<QWidget *>{c->List1(), c->Command1(), c->Command2()}));
    }

    void closing_the_main_window_with_the_chooser_open_still_restores()
    {
        Run run;
        run.select(QStringLiteral("Beta"));
        run.form->A_Click();
        QVERIFY(run.chooser()->isVisible());
        run.form->close();
        QVERIFY(run.ended);
        QCOMPARE(run.profile->device(), QStringLiteral("Alpha,AlphaDriver,LPT1:"));
    }

    void no_printer_installed_leaves_the_list_empty()
    {
        Run run;
        run.printers->names.clear();
        run.select(QString());
        QCOMPARE(run.chooser()->List1()->count(), 0);
        QCOMPARE(run.boxes.shown.last().text, QStringLiteral("Please select a printer from the list."));
    }

    void no_identifiable_startup_printer_restores_nothing()
    {
        Run run;
        run.profile->set("windows", "Device", "alpha,AlphaDriver,LPT1:"); // differs in case
        RetainOriginalPrinter::setStartupPrinterName(QString());
        RetainOriginalPrinter::CaptureStartupPrinter(*run.platform->profile, *run.platform->printers);
        QVERIFY(RetainOriginalPrinter::StartupPrinterName().isEmpty());
        run.select(QStringLiteral("Beta"));
        run.form->close();
        QCOMPARE(run.profile->device(), QStringLiteral("Beta,BetaDriver,USB001"));
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    int status = 0;
    {
        SwitcherTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    // Run again under another kernel version, only the switcher's row is asked for.
    if (qEnvironmentVariableIsSet("KOVRA_SWITCHER_EXPECT_MAJOR"))
        return status;
    {
        ChooserTest t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}

#include "SwitcherTest.moc"
