// Print Setup end to end on a private print server: the choices made in the
// dialog reach the job CUPS keeps, the job goes to the printer chosen while
// the user's default printer stays byte for byte as it was, and the preview
// and the alignment follow the printer chosen.
#include "App.h"
#include "CupsServer.h"
#include "Form1.h"
#include "JobAttributes.h"
#include "CoverSet.h"
#include "PictureLoader.h"
#include "PrintingWindow.h"
#include "TickCovers.h"
#include "frmcovercreator.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>

#include <cups/cups.h>

#include <functional>

namespace {

const QString Plain = QStringLiteral("KovraA");
const QString Photo = QStringLiteral("KovraPhoto");

// What a photo printer's driver offers beyond the generic one: media types
// and qualities under its own names.
const QByteArray PhotoOptions = R"(
*OpenUI *MediaType/Media Type: PickOne
*OrderDependency: 10 AnySetup *MediaType
*DefaultMediaType: Plain
*MediaType Plain/Plain Paper: ""
*MediaType Glossy/Glossy Photo Paper: ""
*CloseUI: *MediaType
*OpenUI *cupsPrintQuality/Print Quality: PickOne
*OrderDependency: 10 AnySetup *cupsPrintQuality
*DefaultcupsPrintQuality: Normal
*cupsPrintQuality Draft/Fast Draft: ""
*cupsPrintQuality Normal/Normal: ""
*cupsPrintQuality High/Best Photo: ""
*CloseUI: *cupsPrintQuality
)";

// The newest job's attributes as the server answers Get-Jobs for it.
QMap<QByteArray, QByteArray> newestJob()
{
    return newestJobAttributes();
}

QByteArray dump(const QMap<QByteArray, QByteArray> &job)
{
    QByteArray out;
    for (auto it = job.begin(); it != job.end(); ++it)
        out += it.key() + '=' + it.value() + ' ';
    return out;
}

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// Runs `act` on the first dialog of that name once it is shown modally.
void whenShown(QObject *context, const char *name, std::function<void(QDialog &)> act)
{
    QTimer::singleShot(0, context, [name, act] {
        for (int tries = 0; tries < 1000; ++tries) {
            if (auto *d = qobject_cast<QDialog *>(QApplication::activeModalWidget());
                d && d->objectName() == QLatin1String(name)) {
                act(*d);
                return;
            }
            QTest::qWait(10);
        }
        qWarning("dialog %s never showed", name);
    });
}

void select(QComboBox *box, const QVariant &data)
{
    if (box)
        box->setCurrentIndex(box->findData(data));
}

} // namespace

class PrintSetupCupsTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<CupsServer> m_cups;
    QTemporaryDir m_appDir;
    QTemporaryDir m_pictures;
    QString m_front;

    std::unique_ptr<PrintingWindow> openWindow()
    {
        auto s = PrintingWindow::open();
        s->form->coverSet().setPicture(CoverKind::Front, LoadPicture(m_front), m_front);
        return s;
    }

    QAction *action(frmcovercreator &form, const char *name)
    {
        return form.findChild<QAction *>(QString::fromLatin1(name));
    }

    // Print Setup on `printer` with the choices given, then OK.
    void setUp(frmcovercreator &form, const QString &printer, int copies, bool grey, const QByteArray &quality,
               const QByteArray &media, QStringList *words = nullptr)
    {
        bool seen = false;
        whenShown(&form, "PrintSetupDialog", [&](QDialog &d) {
            seen = true;
            select(d.findChild<QComboBox *>(QStringLiteral("cboPrinter")), printer);
            d.findChild<QSpinBox *>(QStringLiteral("spnCopies"))->setValue(copies);
            select(d.findChild<QComboBox *>(QStringLiteral("cboColour")), grey);
            if (!quality.isEmpty())
                select(d.findChild<QComboBox *>(QStringLiteral("cboQuality")), quality);
            if (!media.isEmpty())
                select(d.findChild<QComboBox *>(QStringLiteral("cboMediaType")), media);
            if (words)
                *words = QStringList{d.findChild<QComboBox *>(QStringLiteral("cboQuality"))->currentText(),
                                     d.findChild<QComboBox *>(QStringLiteral("cboMediaType"))->currentText()};
            d.accept();
        });
        QAction *setup = action(form, "PrintSetup");
        QVERIFY(setup);
        QCOMPARE(setup->text(), QStringLiteral("Print Setup..."));
        setup->trigger();
        QVERIFY(seen);
    }

private slots:
    void initTestCase()
    {
        QStandardPaths::setTestModeEnabled(true);
        App::setPath(m_appDir.path());
        m_cups = std::make_unique<CupsServer>(QStringList{Plain, Photo});
        QVERIFY(m_cups->start());
        QFile ppd(m_cups->ppd(Photo));
        QVERIFY(ppd.open(QIODevice::ReadOnly));
        const QString photoPpd = m_cups->dir() + QStringLiteral("/photo.ppd");
        QFile out(photoPpd);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(ppd.readAll() + PhotoOptions);
        out.close();
        int exitCode = -1;
        CupsServer::run(QStringLiteral("lpadmin"), {QStringLiteral("-p"), Photo, QStringLiteral("-P"), photoPpd}, &exitCode);
        QCOMPARE(exitCode, 0);

        QImage image(600, 600, QImage::Format_RGB32);
        image.fill(QColor(200, 40, 40));
        m_front = m_pictures.filePath(QStringLiteral("front.jpg"));
        QVERIFY(image.save(m_front, "jpg", 90));
    }

    void cleanupTestCase() { m_cups.reset(); }

    void the_job_goes_to_the_printer_chosen_with_the_choices_made_and_the_default_stays()
    {
        QDir().mkpath(m_cups->home() + QStringLiteral("/.cups"));
        {
            QFile f(m_cups->lpoptions());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // Lines of another program's, kept as they are.
            f.write("Dest KovraPhoto sides=one-sided\r\nDefault KovraA\n# kept\n");
        }
        const QByteArray before = fileBytes(m_cups->lpoptions());
        m_cups->clearOutputs();

        auto s = openWindow();
        QStringList words;
        setUp(*s->form, Photo, 2, true, "5", "photographic-glossy", &words);
        // The driver's own names for its choices.
        QCOMPARE(words, (QStringList{"Best Photo", "Glossy Photo Paper"}));
        QCOMPARE(fileBytes(m_cups->lpoptions()), before);
        QCOMPARE(m_cups->userDefault(), Plain);

        tickCovers(*s->form, {CoverKind::Front});
        s->form->cmdPrint()->click();
        QVERIFY(m_cups->waitForJobs());
        const auto job = newestJob();
        QVERIFY2(job.value("job-printer-uri").endsWith("/" + Photo.toUtf8()), job.value("job-printer-uri").constData());
        QVERIFY2(job.value("copies") == "2", dump(job).constData());
        QCOMPARE(job.value("print-color-mode"), QByteArray("monochrome"));
        QCOMPARE(job.value("print-quality"), QByteArray("high"));
        QCOMPARE(job.value("media-type"), QByteArray("photographic-glossy"));
        QVERIFY(QFile::exists(m_cups->output(Photo)));
        QVERIFY(!QFile::exists(m_cups->output(Plain)));
        QCOMPARE(fileBytes(m_cups->lpoptions()), before);
    }

    void a_queue_offering_one_way_gets_its_copies_and_colour_as_before()
    {
        m_cups->clearOutputs();
        auto s = openWindow();
        setUp(*s->form, Plain, 3, false, {}, {});
        tickCovers(*s->form, {CoverKind::Front});
        s->form->cmdPrint()->click();
        QVERIFY(m_cups->waitForJobs());
        // The server may list the new job a moment before it lists its attributes.
        QTRY_VERIFY_WITH_TIMEOUT(newestJob().value("copies") == "3", 5000);
        const auto job = newestJob();
        QVERIFY2(job.value("job-printer-uri").endsWith("/" + Plain.toUtf8()), job.value("job-printer-uri").constData());
        QVERIFY2(job.value("copies") == "3", dump(job).constData());
        QCOMPARE(job.value("print-color-mode"), QByteArray("color"));
    }

    void the_preview_and_the_alignment_follow_the_printer_chosen_until_select_printer()
    {
        auto s = openWindow();
        setUp(*s->form, Photo, 1, false, {}, {});
        tickCovers(*s->form, {CoverKind::Front});

        QString previewPrinter;
        whenShown(s->form.get(), "PrintPreview", [&](QDialog &d) {
            previewPrinter = d.findChild<QLabel *>(QStringLiteral("PreviewPrinter"))->text();
            d.reject();
        });
        action(*s->form, "PrintPreview")->trigger();
        QVERIFY2(previewPrinter.startsWith(QStringLiteral("Printer: ") + Photo), qPrintable(previewPrinter));

        const auto alignmentPrinter = [&] {
            QString shown;
            whenShown(s->form.get(), "PrinterAlignmentDialog", [&](QDialog &d) {
                shown = d.findChild<QLabel *>(QStringLiteral("lblPrinter"))->text();
                d.reject();
            });
            action(*s->form, "PrinterAlignment")->trigger();
            return shown;
        };
        QCOMPARE(alignmentPrinter(), QStringLiteral("Printer: ") + Photo);

        // The alignment page goes there too, once, whatever the copies chosen for covers.
        setUp(*s->form, Photo, 3, false, {}, {});
        whenShown(s->form.get(), "PrinterAlignmentDialog", [&](QDialog &d) {
            d.findChild<QPushButton *>(QStringLiteral("cmdPrintAlignmentPage"))->click();
            d.reject();
        });
        action(*s->form, "PrinterAlignment")->trigger();
        QVERIFY(m_cups->waitForJobs());
        const auto page = newestJob();
        QVERIFY2(page.value("job-printer-uri").endsWith("/" + Photo.toUtf8()), dump(page).constData());
        QVERIFY2(page.value("copies", "1") == "1", dump(page).constData());

        // Select Printer is the newer choice: the jobs follow the default again.
        s->form->A_Click();
        auto *chooser = s->form->findChild<Form1 *>(QStringLiteral("Form1"));
        QVERIFY(chooser);
        const auto items = chooser->List1()->findItems(Plain, Qt::MatchExactly);
        QCOMPARE(items.size(), 1);
        items.first()->setSelected(true);
        chooser->Command1_Click();
        QCOMPARE(alignmentPrinter(), QStringLiteral("Printer: ") + Plain);
    }
};

QTEST_MAIN(PrintSetupCupsTest)
#include "PrintSetupCupsTest.moc"
