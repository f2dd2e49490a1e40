// Print Setup without a print server: the dialog driven by its controls'
// names over queues described in the test, what it keeps in kovra2.ini, and
// which job options a setup gives on a queue.
#include "PrintSetup.h"
#include "PrintSetupDialog.h"
#include "RecordingMsgBox.h"
#include "SettingsLocation.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

using Options = QList<QPair<QByteArray, QByteArray>>;
Q_DECLARE_METATYPE(JobSetup)
Q_DECLARE_METATYPE(JobChoices)

namespace {

const QString Plain = QStringLiteral("Plain A");
const QString Photo = QStringLiteral("Photo B");

JobChoices colourOnly()
{
    JobChoices c;
    c.known = true;
    c.colour = true;
    c.greyscale = false;
    c.quality = {{"4", QStringLiteral("Normal")}};
    c.qualityDefault = "4";
    c.maxCopies = 9999;
    return c;
}

JobChoices photoQueue()
{
    JobChoices c;
    c.known = true;
    c.colour = true;
    c.greyscale = true;
    c.quality = {{"3", QStringLiteral("Fast Draft")}, {"4", QStringLiteral("Normal")}, {"5", QStringLiteral("Best Photo")}};
    c.qualityDefault = "4";
    c.mediaType = {{"stationery", QStringLiteral("Plain Paper")}, {"photographic-glossy", QStringLiteral("Glossy Photo Paper")}};
    c.mediaTypeDefault = "stationery";
    c.maxCopies = 50;
    return c;
}

PrintSetupDialog::Sources sources()
{
    PrintSetupDialog::Sources s;
    s.queues = [] {
        return QList<PrintSetupDialog::Queue>{{Plain, QStringLiteral("Ready"), true},
                                              {Photo, QStringLiteral("Stopped: Paper jam"), false}};
    };
    s.choices = [](const QString &printer) { return printer == Photo ? photoQueue() : colourOnly(); };
    return s;
}

template<typename T> T *control(QWidget &dialog, const char *name)
{
    T *w = dialog.findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

void choose(QComboBox *box, const QVariant &data)
{
    const int index = box->findData(data);
    QVERIFY2(index >= 0, qPrintable(data.toString()));
    box->setCurrentIndex(index);
}

} // namespace

class PrintSetupTest : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    RecordingMsgBox m_boxes;

    QByteArray ini() const
    {
        QFile f(SettingsLocation::userFile());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        SettingsLocation::setFolderWritableForTests([](const QString &) { return false; });
        MsgBox::setPresenter(&m_boxes);
    }

    void init()
    {
        QFile::remove(SettingsLocation::userFile());
        SettingsLocation::writePath();
    }

    void cleanupTestCase()
    {
        MsgBox::setPresenter(nullptr);
        SettingsLocation::setFolderWritableForTests({});
    }

    void the_dialog_offers_each_queues_own_choices_and_keeps_them_per_printer()
    {
        PrintSetup setup;
        PrintSetupDialog dialog(setup, sources(), nullptr);
        auto *printer = control<QComboBox>(dialog, "cboPrinter");
        auto *copies = control<QSpinBox>(dialog, "spnCopies");
        auto *colour = control<QComboBox>(dialog, "cboColour");
        auto *quality = control<QComboBox>(dialog, "cboQuality");
        auto *media = control<QComboBox>(dialog, "cboMediaType");

        // The default printer first, with nothing to choose where its queue offers one way only.
        QCOMPARE(printer->currentData().toString(), Plain);
        QCOMPARE(printer->currentText(), QStringLiteral("Plain A (default printer)"));
        QCOMPARE(control<QLabel>(dialog, "lblPrinterState")->text(), QStringLiteral("Ready"));
        QVERIFY(!colour->isEnabled());
        QCOMPARE(colour->currentText(), QStringLiteral("Colour"));
        QVERIFY(!quality->isEnabled());
        QVERIFY(!media->isEnabled());
        QCOMPARE(copies->value(), 1);
        copies->setValue(4);

        choose(printer, Photo);
        QCOMPARE(control<QLabel>(dialog, "lblPrinterState")->text(), QStringLiteral("Stopped: Paper jam"));
        QVERIFY(colour->isEnabled() && quality->isEnabled() && media->isEnabled());
        QCOMPARE(quality->currentText(), QStringLiteral("Normal")); // the queue's default
        QCOMPARE(media->currentText(), QStringLiteral("Plain Paper"));
        QCOMPARE(copies->value(), 1); // this printer's own, not the other's
        QCOMPARE(copies->maximum(), 50);
        copies->setValue(3);
        choose(colour, true);
        choose(quality, QByteArray("5"));
        QCOMPARE(quality->currentText(), QStringLiteral("Best Photo"));
        choose(media, QByteArray("photographic-glossy"));

        // Looking at the other printer and back loses nothing.
        choose(printer, Plain);
        QCOMPARE(copies->value(), 4);
        choose(printer, Photo);
        QCOMPARE(copies->value(), 3);
        QCOMPARE(quality->currentText(), QStringLiteral("Best Photo"));

        QVERIFY(dialog.apply());
        QCOMPARE(setup.printer(), Photo);
        const JobSetup want{3, true, "5", "photographic-glossy"};
        QCOMPARE(PrintSetup().setupFor(Photo), want); // from the file, as the next run reads it
        QCOMPARE(PrintSetup().setupFor(Plain), (JobSetup{4, false, "4", {}}));
        const QByteArray text = ini();
        QVERIFY2(text.contains("[PRINT]"), text.constData());
        QVERIFY2(text.contains("Copies.Photo%20B=3"), text.constData());
        QVERIFY2(text.contains("Quality.Photo%20B=5"), text.constData());
        QVERIFY2(text.contains("MediaType.Photo%20B=photographic-glossy"), text.constData());
        QVERIFY2(text.contains("Colour.Photo%20B=Greyscale"), text.constData());
    }

    void the_run_printer_starts_as_the_chosen_one_and_a_stored_choice_the_queue_dropped_shows_its_default()
    {
        PrintSetup setup;
        QVERIFY(setup.setSetupFor(Photo, JobSetup{2, false, "7", "transparency"}));
        setup.setPrinter(Photo);
        PrintSetupDialog dialog(setup, sources(), nullptr);
        QCOMPARE(control<QComboBox>(dialog, "cboPrinter")->currentData().toString(), Photo);
        QCOMPARE(control<QSpinBox>(dialog, "spnCopies")->value(), 2);
        QCOMPARE(control<QComboBox>(dialog, "cboQuality")->currentText(), QStringLiteral("Normal"));
        QCOMPARE(control<QComboBox>(dialog, "cboMediaType")->currentText(), QStringLiteral("Plain Paper"));
    }

    void without_printers_nothing_can_be_chosen()
    {
        PrintSetup setup;
        PrintSetupDialog::Sources none;
        none.queues = [] { return QList<PrintSetupDialog::Queue>{}; };
        PrintSetupDialog dialog(setup, none, nullptr);
        QVERIFY(!control<QComboBox>(dialog, "cboPrinter")->isEnabled());
        QVERIFY(!control<QSpinBox>(dialog, "spnCopies")->isEnabled());
        QVERIFY(dialog.apply());
        QCOMPARE(setup.printer(), QString());
    }

    void stored_values_a_hand_may_have_spoilt_read_as_defaults_data()
    {
        QTest::addColumn<QByteArray>("lines");
        QTest::addColumn<JobSetup>("want");
        QTest::newRow("as written") << QByteArray("Copies.Photo%20B=7\nColour.Photo%20B=Greyscale\nQuality.Photo%20B=5\n")
                                    << JobSetup{7, true, "5", {}};
        QTest::newRow("no number") << QByteArray("Copies.Photo%20B=many\n") << JobSetup{};
        QTest::newRow("no copies") << QByteArray("Copies.Photo%20B=0\n") << JobSetup{};
        QTest::newRow("too many") << QByteArray("Copies.Photo%20B=100\n") << JobSetup{};
        QTest::newRow("blanks kept off") << QByteArray("Copies.Photo%20B= 12 \nColour.Photo%20B= greyscale\n")
                                         << JobSetup{12, true, {}, {}};
        QTest::newRow("words in a keyword") << QByteArray("Quality.Photo%20B=5 --job-hold\nMediaType.Photo%20B=a=b\n")
                                            << JobSetup{};
        QTest::newRow("the raw name is not the key") << QByteArray("Copies.Photo B=5\n") << JobSetup{};
    }

    void stored_values_a_hand_may_have_spoilt_read_as_defaults()
    {
        QFETCH(QByteArray, lines);
        QFETCH(JobSetup, want);
        QFile f(SettingsLocation::userFile());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[PRINT]\n" + lines);
        f.close();
        QCOMPARE(PrintSetup().setupFor(Photo), want);
    }

    void a_setup_becomes_the_job_options_its_queue_offers_data()
    {
        QTest::addColumn<JobSetup>("setup");
        QTest::addColumn<JobChoices>("queue");
        QTest::addColumn<Options>("want");
        QTest::newRow("all offered") << JobSetup{3, true, "5", "photographic-glossy"} << photoQueue()
                                     << Options{{"copies", "3"}, {"print-color-mode", "monochrome"},
                                                {"print-quality", "5"}, {"media-type", "photographic-glossy"}};
        QTest::newRow("colour where both are offered") << JobSetup{} << photoQueue()
                                                       << Options{{"copies", "1"}, {"print-color-mode", "color"}};
        QTest::newRow("greyscale the queue does not offer") << JobSetup{2, true, {}, {}} << colourOnly()
                                                            << Options{{"copies", "2"}};
        QTest::newRow("a quality and type it dropped") << JobSetup{1, false, "7", "transparency"} << photoQueue()
                                                       << Options{{"copies", "1"}, {"print-color-mode", "color"}};
        JobChoices few = colourOnly();
        few.maxCopies = 5;
        QTest::newRow("more copies than it takes") << JobSetup{20, false, {}, {}} << few << Options{{"copies", "5"}};
        QTest::newRow("a queue that did not answer") << JobSetup{4, true, "5", "photographic-glossy"} << JobChoices{}
                                                    << Options{{"copies", "4"}, {"print-color-mode", "monochrome"},
                                                               {"print-quality", "5"}, {"media-type", "photographic-glossy"}};
        QTest::newRow("copies out of range") << JobSetup{0, false, {}, {}} << colourOnly() << Options{{"copies", "1"}};
    }

    void a_setup_becomes_the_job_options_its_queue_offers()
    {
        QFETCH(JobSetup, setup);
        QFETCH(JobChoices, queue);
        QFETCH(Options, want);
        QCOMPARE(PrintSetup::jobOptions(setup, queue), want);
    }
};

QTEST_MAIN(PrintSetupTest)
#include "PrintSetupTest.moc"
