// The print job's exact calls on the printer object, for every choice of covers.
#include "TickCovers.h"
#include "CheckBox.h"
#include "CoverCatalogue.h"
#include "CoverSet.h"
#include "CoverPrintJob.h"
#include "ImageControl.h"
#include "MainWindowHooks.h"
#include "RecordingMsgBox.h"
#include "RecordingPrinter.h"
#include "SoftCovers.h"
#include "frmcovercreator.h"

#include <QPushButton>
#include <QSignalBlocker>
#include <QTest>

#include <memory>

class PrintJobTest : public QObject
{
    Q_OBJECT

    RecordingPrinter m_printer;

    std::unique_ptr<frmcovercreator> mainWindow()
    {
        MainWindowHooks hooks;
        hooks.printCovers = [this](frmcovercreator &form) { CoverPrintJob::cmdPrint_Click(form.coverSet(), &form, m_printer); };
        hooks.endApplication = [] {};
        auto form = std::make_unique<frmcovercreator>(hooks);
        // Each slot holds a picture whose width names its kind: 101 for Front ... 108 for SLIM.
        for (CoverKind k : CoverCatalogue::kinds()) {
            QImage image(101 + CoverCatalogue::index(k), 10, QImage::Format_RGB32);
            image.fill(Qt::red);
            form->coverSet().setPicture(k, Picture::fromImage(image));
        }
        return form;
    }

    static void tick(frmcovercreator &form, const QList<CoverKind> &kinds) { tickCovers(form, kinds); }

private slots:
    void init()
    {
        m_printer.calls.clear();
        m_printer.fail = false;
        m_printer.caps = {};
    }

    void the_job_drives_the_printer_as_laid_out_data()
    {
        QTest::addColumn<QList<CoverKind>>("ticked");
        QTest::addColumn<bool>("legal");
        QTest::addColumn<QStringList>("calls");
        using K = CoverKind;
        const QString t = QStringLiteral("TrackDefault=1");
        QTest::newRow("dvd") << QList<K>{K::DVD} << true
                             << QStringList{t, "PaperSize=5", "Orientation=2", "PaintPicture 104 0,0 15390x10260", "EndDoc", "PaperSize=1"};
        QTest::newRow("mini cd") << QList<K>{K::Mini} << false
                                 << QStringList{t, "PaperSize=1", "Orientation=2", "PaintPicture 105 0,0 4680x4968", "EndDoc"};
        QTest::newRow("psp") << QList<K>{K::PSP} << false
                             << QStringList{t, "PaperSize=1", "Orientation=2", "PaintPicture 106 0,0 11880x9540", "EndDoc"};
        QTest::newRow("ds sets the orientation first") << QList<K>{K::DS} << true
                             << QStringList{t, "Orientation=2", "PaperSize=5", "PaintPicture 107 0,0 15652.8x6580.8", "EndDoc", "PaperSize=1"};
        QTest::newRow("slim") << QList<K>{K::SLIM} << true
                              << QStringList{t, "PaperSize=5", "Orientation=2", "PaintPicture 108 0,0 15030x10260", "EndDoc", "PaperSize=1"};
        const QString cd1 = QStringLiteral("PaperSize=1"), cd2 = QStringLiteral("Orientation=1");
        QTest::newRow("code 5 front") << QList<K>{K::Front} << false
                                      << QStringList{t, cd1, cd2, "PaintPicture 101 0,0 6840x6840", "EndDoc"};
        QTest::newRow("code 10 inside at the top") << QList<K>{K::Inside} << false
                                                   << QStringList{t, cd1, cd2, "PaintPicture 102 0,0 6840x6840", "EndDoc"};
        QTest::newRow("code 15 front inside") << QList<K>{K::Front, K::Inside} << false
                                              << QStringList{t, cd1, cd2, "PaintPicture 101 0,0 6840x6840", "PaintPicture 102 0,7563 6840x6840", "EndDoc"};
        QTest::newRow("code 20 back") << QList<K>{K::Back} << false
                                      << QStringList{t, cd1, cd2, "PaintPicture 103 0,0 8496x6696", "EndDoc"};
        QTest::newRow("code 25 front back") << QList<K>{K::Front, K::Back} << false
                                            << QStringList{t, cd1, cd2, "PaintPicture 101 0,0 6840x6840", "PaintPicture 103 0,7563 8496x6696", "EndDoc"};
        QTest::newRow("code 30 inside back") << QList<K>{K::Inside, K::Back} << false
                                             << QStringList{t, cd1, cd2, "PaintPicture 102 0,0 6840x6840", "PaintPicture 103 0,7563 8496x6696", "EndDoc"};
        QTest::newRow("code 35 breaks the page before back")
            << QList<K>{K::Front, K::Inside, K::Back} << false
            << QStringList{t, cd1, cd2, "PaintPicture 101 0,0 6840x6840", "PaintPicture 102 0,7563 6840x6840", "NewPage",
                           "PaintPicture 103 0,0 8496x6696", "EndDoc"};
        QTest::newRow("code 0 prints nothing") << QList<K>{} << false << QStringList{t};
        QTest::newRow("a standalone kind wins over inserts") << QList<K>{K::Mini, K::Front, K::Back} << false
            << QStringList{t, "PaperSize=1", "Orientation=2", "PaintPicture 105 0,0 4680x4968", "EndDoc"};
        QTest::newRow("dvd comes before ds") << QList<K>{K::DS, K::DVD} << true
            << QStringList{t, "PaperSize=5", "Orientation=2", "PaintPicture 104 0,0 15390x10260", "EndDoc", "PaperSize=1"};
        QTest::newRow("psp first, legal text for slim") << QList<K>{K::SLIM, K::PSP} << true
            << QStringList{t, "PaperSize=1", "Orientation=2", "PaintPicture 106 0,0 11880x9540", "EndDoc"};
    }

    void the_job_drives_the_printer_as_laid_out()
    {
        QFETCH(QList<CoverKind>, ticked);
        QFETCH(bool, legal);
        QFETCH(QStringList, calls);
        RecordingMsgBox boxes;
        auto form = mainWindow();
        tick(*form, ticked);
        form->cmdPrint()->click();

        QCOMPARE(boxes.shown.size(), 1);
        // The test's pictures are a few pixels: the confirmation names them as soft.
        QCOMPARE(boxes.shown[0].text, (legal ? QStringLiteral("Please make sure your printer is on and you are using LEGAL sized paper!")
                                             : QStringLiteral("Please make sure your printer is on and full of paper."))
                                          + softLines(*form, ticked));
        QCOMPARE(boxes.shown[0].title, QStringLiteral("Printing Covers"));
        QCOMPARE(boxes.shown[0].flags, MsgBox::OKCancel | MsgBox::Information);
        QCOMPARE(m_printer.calls, calls);
    }

    void cancel_leaves_the_printer_untouched_but_for_track_default()
    {
        RecordingMsgBox boxes;
        boxes.answers = {MsgBox::Cancel};
        auto form = mainWindow();
        tick(*form, {CoverKind::Front, CoverKind::Back});
        form->cmdPrint()->click();
        QCOMPARE(m_printer.calls, QStringList{QStringLiteral("TrackDefault=1")});
    }

    void every_failing_step_is_skipped_and_the_job_goes_on()
    {
        RecordingMsgBox boxes;
        m_printer.fail = true;
        auto form = mainWindow();
        form->coverSet().setPicture(CoverKind::Front, Picture()); // an empty slot among them
        tick(*form, {CoverKind::Front, CoverKind::Inside, CoverKind::Back});
        form->cmdPrint()->click();
        QCOMPARE(m_printer.calls,
                 (QStringList{"TrackDefault=1", "PaperSize=1", "Orientation=1", "PaintPicture none 0,0 6840x6840",
                              "PaintPicture 102 0,7563 6840x6840", "NewPage", "PaintPicture 103 0,0 8496x6696", "EndDoc"}));
        QCOMPARE(boxes.shown.size(), 1); // nothing reported
    }

    void on_a_known_printer_the_plan_and_the_messages_follow_its_papers_data()
    {
        QTest::addColumn<QList<int>>("papers");
        QTest::addColumn<bool>("stopped");
        QTest::addColumn<QList<CoverKind>>("ticked");
        QTest::addColumn<QList<CoverKind>>("empty");
        QTest::addColumn<QStringList>("texts");
        QTest::addColumn<QStringList>("calls");
        using K = CoverKind;
        const QString t = QStringLiteral("TrackDefault=1");
        const QString a4 = QStringLiteral("Please make sure your printer is on and you are using A4 sized paper!");
        const QString full = QStringLiteral("Please make sure your printer is on and full of paper.");
        const QList<int> classic{1, 5, 9}, a4Only{9};
        QTest::newRow("classic papers, classic calls") << classic << false << QList<K>{K::DVD} << QList<K>{}
            << QStringList{"Please make sure your printer is on and you are using LEGAL sized paper!"}
            << QStringList{t, "PaperSize=5", "Orientation=2", "PaintPicture 104 0,0 15390x10260", "EndDoc", "PaperSize=1"};
        QTest::newRow("a4 only, inserts") << a4Only << false << QList<K>{K::Front, K::Inside, K::Back} << QList<K>{}
            << QStringList{a4}
            << QStringList{t, "PaperSize=9", "Orientation=1", "PaintPicture 101 0,0 6840x6840", "PaintPicture 102 0,7563 6840x6840",
                           "NewPage", "PaintPicture 103 0,0 8496x6696", "EndDoc"};
        QTest::newRow("a4 only, ds keeps its order of steps") << a4Only << false << QList<K>{K::DS} << QList<K>{}
            << QStringList{a4 + "\nThe DS cover is larger than what Office can print on A4 paper: 4.5 mm (0.18 in) at its right edge will not print."}
            << QStringList{t, "Orientation=2", "PaperSize=9", "PaintPicture 107 0,0 15652.8x6580.8", "EndDoc", "PaperSize=1"};
        QTest::newRow("all without pictures: nothing sent") << classic << false << QList<K>{K::Inside, K::Back}
            << QList<K>{K::Inside, K::Back}
            << QStringList{"The Inside and Back covers have no picture. Choose a picture for each cover you want to print."}
            << QStringList{t};
        QTest::newRow("one without a picture: the rest moves up") << classic << false << QList<K>{K::Front, K::Inside, K::Back}
            << QList<K>{K::Inside}
            << QStringList{full + "\nThe Inside cover has no picture. Print the Front and Back covers without it?"}
            << QStringList{t, "PaperSize=1", "Orientation=1", "PaintPicture 101 0,0 6840x6840", "PaintPicture 103 0,7563 8496x6696", "EndDoc"};
        QTest::newRow("stopped") << classic << true << QList<K>{K::Mini} << QList<K>{}
            << QStringList{full + "\nOffice is stopped: Out of paper."}
            << QStringList{t, "PaperSize=1", "Orientation=2", "PaintPicture 105 0,0 4680x4968", "EndDoc"};
        QTest::newRow("two warnings: one box, the confirmation first") << classic << true
            << QList<K>{K::Front, K::Inside, K::Back} << QList<K>{K::Inside}
            << QStringList{full + "\nThe Inside cover has no picture. Print the Front and Back covers without it?"
                                  "\nOffice is stopped: Out of paper."}
            << QStringList{t, "PaperSize=1", "Orientation=1", "PaintPicture 101 0,0 6840x6840", "PaintPicture 103 0,7563 8496x6696", "EndDoc"};
    }

    void on_a_known_printer_the_plan_and_the_messages_follow_its_papers()
    {
        QFETCH(QList<int>, papers);
        QFETCH(bool, stopped);
        QFETCH(QList<CoverKind>, ticked);
        QFETCH(QList<CoverKind>, empty);
        QFETCH(QStringList, texts);
        QFETCH(QStringList, calls);
        m_printer.caps.name = QStringLiteral("Office");
        for (int p : papers)
            m_printer.caps.papers.append(PaperOffer{p, QMarginsF(18, 36, 18, 36)});
        m_printer.caps.stopped = stopped;
        m_printer.caps.stateMessage = stopped ? QStringLiteral("Out of paper") : QString();
        RecordingMsgBox boxes;
        auto form = mainWindow();
        for (CoverKind k : empty)
            form->coverSet().setPicture(k, Picture());
        tick(*form, ticked);
        form->cmdPrint()->click();
        QStringList shown;
        for (const auto &b : boxes.shown)
            shown.append(b.text);
        // The test's pictures are a few pixels: the confirmation names them as soft.
        for (QString &text : texts)
            if (text.startsWith(QLatin1String("Please make sure")))
                text += softLines(*form, ticked);
        QCOMPARE(shown, texts);
        QCOMPARE(m_printer.calls, calls);
    }

    void menu_and_toolbar_print_press_the_button_or_refuse()
    {
        RecordingMsgBox boxes;
        auto form = mainWindow();
        form->Print_Click(); // nothing ticked, button disabled
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, QStringLiteral("Please select a cover option to print!"));
        QCOMPARE(boxes.shown[0].title, QStringLiteral("No Cover Option Selected!"));
        QVERIFY(m_printer.calls.isEmpty());

        tick(*form, {CoverKind::PSP});
        form->Toolbar1_ButtonClick(1);
        QCOMPARE(boxes.shown.last().title, QStringLiteral("Printing Covers"));
        QCOMPARE(m_printer.calls.size(), 5);
    }
};

QTEST_MAIN(PrintJobTest)
#include "PrintJobTest.moc"
