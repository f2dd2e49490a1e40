#include "MakerContact.h"
#include "Screen.h"
#include "Twips.h"
#include "frmAbout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

constexpr double PanelHeight = 3000;

// An about box laid out as on opening, its timer stopped so the test drives the ticks.
std::unique_ptr<frmAbout> openedBox()
{
    auto box = std::make_unique<frmAbout>();
    box->Timer1()->stop();
    box->show();
    return box;
}

void tick(frmAbout &box, int times)
{
    for (int i = 0; i < times; ++i)
        box.Timer1_Timer();
}

// Runs check on the modal box, once it is up and laid out, while showModal waits for it.
void whileModal(const std::function<void(frmAbout &)> &check)
{
    auto *poll = new QTimer(qApp);
    auto *waited = new QElapsedTimer;
    waited->start();
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, waited, check] {
        auto *box = qobject_cast<frmAbout *>(QApplication::activeModalWidget());
        const bool ready = box && box->isVisible() && box->Label1(box->CreditLineCount());
        if (!ready && waited->elapsed() < 10000)
            return;
        poll->deleteLater();
        delete waited;
        if (!ready) {
            // Never leave a modal loop running: the test would hang.
            for (QWidget *w : QApplication::topLevelWidgets())
                if (qobject_cast<frmAbout *>(w))
                    w->close();
            return;
        }
        check(*box);
        if (box->isVisible())
            box->close();
    });
    poll->start(5);
}
} // namespace

class AboutBoxTest : public QObject
{
    Q_OBJECT
private slots:
    void the_window_and_its_panel_are_laid_out_as_designed()
    {
        auto box = openedBox();
        QCOMPARE(box->windowTitle(), QStringLiteral("About"));
        QCOMPARE(box->size(), Twips::size(4830, 3015));
        QCOMPARE(box->Picture1()->geometry(), Twips::rect(0, 0, 4800, 3000));
        QCOMPARE(box->Picture1()->toolTip(), QStringLiteral("Double click to stop credits."));
        QCOMPARE(box->Picture1()->palette().color(QPalette::Window), QApplication::palette().color(QPalette::ButtonText));
        QVERIFY(!(box->windowFlags() & Qt::WindowMinimizeButtonHint));
        QVERIFY(!(box->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(!box->Text1()->isVisible());
        QCOMPARE(box->Text1()->text(), QStringLiteral("Text1"));
        QCOMPARE(box->Timer1()->interval(), 40);
        QCOMPARE(box->CreditLineCount(), 43);
    }

    void the_credits_hold_43_lines_with_their_headings_in_place()
    {
        auto box = openedBox();
        const QStringList texts = frmAbout::creditTexts();
        QCOMPARE(texts.size(), 43);
        for (int i = 1; i <= 43; ++i) {
            QVERIFY(box->Label1(i));
            QCOMPARE(box->Label1(i)->text(), texts[i - 1]);
            QCOMPARE(box->Label1(i)->font().pointSize(), 12);
            QCOMPARE(box->Label1(i)->palette().color(QPalette::WindowText), QColor(224, 224, 224));
            QCOMPARE(box->Label1(i)->parentWidget(), box->Picture1());
        }
        QVERIFY(!box->Label1(44));
        const auto line = [&](int i) { return texts[i - 1]; };
        QCOMPARE(line(1), QStringLiteral("Kovra 2"));
        QCOMPARE(line(2), QStringLiteral("8-9-3 Release"));
        QCOMPARE(line(3), QStringLiteral("Version 2.0.0"));
        QCOMPARE(line(4), QString::fromUtf8(MakerContact::SupportEmail));
        QCOMPARE(line(5), QString::fromUtf8(MakerContact::Website));
        for (int empty : {6, 10, 16, 21, 27})
            QVERIFY2(line(empty).isEmpty(), qPrintable(QString::number(empty)));
        QCOMPARE(line(7), QStringLiteral("Programming"));
        QCOMPARE(line(8), QString(11, QLatin1Char('-')));
        QCOMPARE(line(11), QStringLiteral("Beta Testers"));
        QCOMPARE(line(12), QString(12, QLatin1Char('-')));
        QCOMPARE(line(17), QStringLiteral("Documentation"));
        QCOMPARE(line(18), QString(13, QLatin1Char('-')));
        QCOMPARE(line(22), QStringLiteral("Design"));
        QCOMPARE(line(23), line(18)); // as long as the one under Documentation
        QCOMPARE(line(28), QStringLiteral("Special Thanks To"));
        QCOMPARE(line(29), QString(17, QLatin1Char('-')));
        QCOMPARE(line(13), line(9));
        QCOMPARE(line(19), line(9));
        QCOMPARE(line(20), line(14));
        QVERIFY(line(9).contains(QStringLiteral("Kovra 2")));
        for (int name : {9, 13, 14, 15, 19, 20, 24, 25, 26, 30, 31, 32, 33, 34, 35, 36, 37, 43})
            QVERIFY2(!line(name).isEmpty(), qPrintable(QString::number(name)));
        for (int address = 38; address <= 42; ++address)
            QVERIFY2(line(address).startsWith(QStringLiteral("http")), qPrintable(line(address)));
    }

    void the_lines_start_below_the_panel_centred()
    {
        auto box = openedBox();
        for (int i = 1; i <= 43; ++i) {
            CreditLabel *label = box->Label1(i);
            QCOMPARE(label->Top(), PanelHeight + label->Height());
            QCOMPARE(label->Left(), (4800 - label->Width()) / 2);
            QVERIFY(label->isVisible());
        }
    }

    void line_positions_after_ticks_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<QString>("text1");
        // Line i stands at panel height + 400 i - offset.
        QTest::newRow("tick 1: line 1 at panel height + 380") << 1 << "20";
        QTest::newRow("tick 20: line 1 at the panel's bottom edge") << 20 << "400";
        QTest::newRow("tick 500") << 500 << "10000";
        QTest::newRow("tick 1020: the last line just at -200, no restart") << 1020 << "20400";
    }

    void line_positions_after_ticks()
    {
        QFETCH(int, ticks);
        QFETCH(QString, text1);
        auto box = openedBox();
        tick(*box, ticks);
        QCOMPARE(box->Text1()->text(), text1);
        const double offset = 20.0 * ticks;
        for (int i = 1; i <= 43; ++i)
            QCOMPARE(box->Label1(i)->Top(), PanelHeight + 400 * i - offset);
        if (ticks == 20)
            QCOMPARE(box->Label1(1)->Top(), PanelHeight);
        // Shown where it stands, to the pixel.
        QCOMPARE(box->Label1(1)->y(), Twips::toPixels(box->Label1(1)->Top()));
    }

    void tick_1021_restarts_the_credits_below_the_panel()
    {
        auto box = openedBox();
        tick(*box, 1020);
        QCOMPARE(box->Label1(43)->Top(), -200.0);
        tick(*box, 1);
        QCOMPARE(box->Text1()->text(), QStringLiteral("0"));
        for (int i = 1; i <= 43; ++i) {
            CreditLabel *label = box->Label1(i);
            QCOMPARE(label->Top(), PanelHeight + label->Height());
            QCOMPARE(label->Left(), (4800 - label->Width()) / 2);
            QCOMPARE(label->font().pointSize(), 12);
        }
        tick(*box, 1);
        QCOMPARE(box->Text1()->text(), QStringLiteral("20"));
        QCOMPARE(box->Label1(1)->Top(), PanelHeight + 380);
        QCOMPARE(box->Label1(43)->Top(), PanelHeight + 400 * 43 - 20);
    }

    void resizing_mid_scroll_parks_the_lines_and_keeps_the_offset()
    {
        auto box = openedBox();
        tick(*box, 100);
        const QRect panel = box->Picture1()->geometry();
        box->resize(box->width() + 120, box->height() + 90);
        QCOMPARE(box->Picture1()->geometry(), panel);
        QCOMPARE(box->Text1()->text(), QStringLiteral("2000"));
        for (int i = 1; i <= 43; ++i) {
            CreditLabel *label = box->Label1(i);
            QCOMPARE(label->Top(), PanelHeight + label->Height());
            QCOMPARE(label->Left(), (4800 - label->Width()) / 2);
        }
        tick(*box, 1);
        for (int i = 1; i <= 43; ++i)
            QCOMPARE(box->Label1(i)->Top(), PanelHeight + 400 * i - 2020);
    }

    void ticks_before_the_layout_move_only_the_design_line()
    {
        frmAbout box;
        box.Timer1()->stop();
        QVERIFY(box.Label1(1));
        QVERIFY(!box.Label1(2));
        tick(box, 3);
        QCOMPARE(box.Text1()->text(), QStringLiteral("60"));
        QCOMPARE(box.Label1(1)->Top(), PanelHeight + 400 - 60);
        // The layout then makes the other lines and parks all of them; the next tick goes on from 60.
        box.show();
        QVERIFY(box.Label1(43));
        tick(box, 1);
        QCOMPARE(box.Label1(43)->Top(), PanelHeight + 400 * 43 - 80);
    }

    void the_offset_box_reads_the_number_at_the_start_of_its_text_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::newRow("design text") << "Text1" << "20";
        QTest::newRow("empty") << "" << "20";
        QTest::newRow("number") << "980" << "1000";
        QTest::newRow("number then letters") << "100abc" << "120";
        QTest::newRow("leading blanks") << "  40" << "60";
        QTest::newRow("negative") << "-60" << "-40";
    }

    void the_offset_box_reads_the_number_at_the_start_of_its_text()
    {
        QFETCH(QString, text);
        QFETCH(QString, after);
        auto box = openedBox();
        box->Text1()->setText(text);
        tick(*box, 1);
        QCOMPARE(box->Text1()->text(), after);
    }

    void the_timer_scrolls_the_credits_by_itself()
    {
        auto box = std::make_unique<frmAbout>();
        box->show();
        QVERIFY(box->Timer1()->isActive());
        QTRY_VERIFY(box->Text1()->text() != QStringLiteral("Text1"));
    }

    void opening_is_modal_and_puts_the_pointer_back_from_the_hourglass()
    {
        QWidget opener;
        opener.resize(600, 400);
        opener.show();
        Screen::setMousePointer(Screen::Hourglass);
        bool modal = false, centred = false;
        int pointer = -1;
        whileModal([&](frmAbout &box) {
            modal = box.isModal();
            pointer = Screen::MousePointer();
            centred = (box.frameGeometry().center() - opener.frameGeometry().center()).manhattanLength() <= 2;
        });
        frmAbout::showModal(&opener);
        QVERIFY(modal);
        QCOMPARE(pointer, int(Screen::Default));
        QVERIFY(centred);
        Screen::setMousePointer(Screen::Default);
    }

    void double_clicking_the_panel_closes_the_box_and_reopening_starts_afresh()
    {
        QWidget opener;
        opener.show();
        bool closedByDoubleClick = false;
        whileModal([&](frmAbout &box) {
            box.Timer1()->stop();
            tick(box, 300);
            QTest::mouseDClick(box.Picture1(), Qt::LeftButton, {}, QPoint(160, 100));
            closedByDoubleClick = !box.isVisible();
        });
        frmAbout::showModal(&opener);
        QVERIFY(closedByDoubleClick);
        QVERIFY(!QApplication::activeModalWidget());

        QString text1;
        double firstTop = 0, firstHeight = 0;
        whileModal([&](frmAbout &box) {
            box.Timer1()->stop();
            text1 = box.Text1()->text();
            firstTop = box.Label1(1)->Top();
            firstHeight = box.Label1(1)->Height();
        });
        frmAbout::showModal(&opener);
        // The real timer may have ticked once or twice before the check ran;
        // the 300 ticks of the first opening are gone either way.
        if (text1 == QLatin1String("Text1")) {
            QCOMPARE(firstTop, PanelHeight + firstHeight);
        } else {
            const int offset = text1.toInt();
            QVERIFY2(offset > 0 && offset <= 400, qPrintable(text1));
            // Ticked after the layout, or during it (then still parked below the panel).
            QVERIFY(firstTop == PanelHeight + 400 - offset || firstTop == PanelHeight + firstHeight);
        }
    }

    void a_double_click_on_a_credit_line_closes_the_box_too()
    {
        auto box = openedBox();
        tick(*box, 60); // line 1 now in the panel, at 3000 - 1200 + 400 = 2200 twips
        CreditLabel *line = box->Label1(1);
        const QPoint onLine = line->geometry().center();
        QCOMPARE(box->Picture1()->childAt(onLine), nullptr);
        QTest::mouseDClick(box->Picture1(), Qt::LeftButton, {}, onLine);
        QVERIFY(!box->isVisible());
    }
};

QTEST_MAIN(AboutBoxTest)
#include "tst_aboutbox.moc"
