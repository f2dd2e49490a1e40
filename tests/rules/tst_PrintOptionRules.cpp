#include "CheckBox.h"
#include "CoverSet.h"
#include "RecordingMsgBox.h"
#include "frmcovercreator.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <memory>
#include <set>

namespace {

// What the eight boxes and Print show, in box order.
struct Boxes
{
    std::array<int, 8> value{};
    std::array<bool, 8> enabled{};
    bool print = false;

    bool operator==(const Boxes &) const = default;

    static Boxes of(const frmcovercreator &w)
    {
        Boxes b;
        for (int i = 1; i <= 8; ++i) {
            b.value[i - 1] = w.Check(i)->Value();
            b.enabled[i - 1] = w.Check(i)->isEnabled();
        }
        b.print = w.cmdPrint()->isEnabled();
        return b;
    }

    QString describe() const
    {
        QString s;
        for (int i = 0; i < 8; ++i)
            s += QStringLiteral("%1%2%3 ").arg(i + 1).arg(value[i] ? QLatin1Char('x') : QLatin1Char('-'))
                     .arg(enabled[i] ? QStringLiteral("on") : QStringLiteral("off"));
        return s + (print ? QStringLiteral("print:on") : QStringLiteral("print:off"));
    }
};

// The three kinds of state the user moves between, built from their definition.
Boxes nothingChosen()
{
    Boxes b;
    b.enabled.fill(true);
    return b;
}

Boxes jewelCase(std::set<int> chosen)
{
    Boxes b;
    for (int i = 1; i <= 3; ++i) {
        b.value[i - 1] = chosen.count(i) ? 1 : 0;
        b.enabled[i - 1] = true;
    }
    b.print = true;
    return b;
}

Boxes standalone(int k)
{
    Boxes b;
    b.value[k - 1] = 1;
    b.enabled[k - 1] = true;
    b.print = true;
    return b;
}

bool isTableState(const Boxes &b)
{
    if (b == nothingChosen())
        return true;
    for (int k = 4; k <= 8; ++k)
        if (b == standalone(k))
            return true;
    std::set<int> chosen;
    for (int i = 1; i <= 3; ++i)
        if (b.value[i - 1])
            chosen.insert(i);
    return !chosen.empty() && b == jewelCase(chosen);
}

QList<int> digits(const QString &clicks)
{
    QList<int> out;
    for (QChar c : clicks)
        if (c.isDigit())
            out.append(c.digitValue());
    return out;
}

std::unique_ptr<frmcovercreator> newWindow()
{
    auto w = std::make_unique<frmcovercreator>();
    w->show();
    return w;
}

// Clicks as the user does: only an enabled box can be toggled.
void userClick(frmcovercreator &w, int number)
{
    CheckBox *box = w.Check(number);
    QVERIFY2(box->isEnabled(), qPrintable(QStringLiteral("box %1 is disabled").arg(number)));
    QTest::mouseClick(box, Qt::LeftButton, {}, box->rect().center());
}

} // namespace

Q_DECLARE_METATYPE(Boxes)

class PrintOptionRulesTest : public QObject
{
    Q_OBJECT

private slots:
    void a_new_window_has_nothing_chosen()
    {
        auto w = newWindow();
        QCOMPARE(Boxes::of(*w).describe(), nothingChosen().describe());
    }

    void user_clicks_move_between_the_states_of_the_table_data()
    {
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<Boxes>("expected");
        for (int k = 1; k <= 3; ++k)
            QTest::addRow("ticking %d alone is a jewel case", k) << QString::number(k) << jewelCase({k});
        for (int k = 4; k <= 8; ++k)
            QTest::addRow("ticking %d alone is standalone", k) << QString::number(k) << standalone(k);
        QTest::newRow("front then back") << "1 3" << jewelCase({1, 3});
        QTest::newRow("inside then front") << "2 1" << jewelCase({1, 2});
        QTest::newRow("all three inserts") << "3 2 1" << jewelCase({1, 2, 3});
        QTest::newRow("front and back, front cleared") << "1 3 1" << jewelCase({3});
        QTest::newRow("three, inside cleared") << "1 2 3 2" << jewelCase({1, 3});
        QTest::newRow("front and back, both cleared") << "1 3 1 3" << nothingChosen();
        QTest::newRow("one insert cleared") << "2 2" << nothingChosen();
        for (int k = 4; k <= 8; ++k)
            QTest::addRow("standalone %d cleared", k) << QStringLiteral("%1 %1").arg(k) << nothingChosen();
        QTest::newRow("standalone after a cleared jewel case") << "1 1 7" << standalone(7);
        QTest::newRow("jewel case after a cleared standalone") << "5 5 2" << jewelCase({2});
    }

    void user_clicks_move_between_the_states_of_the_table()
    {
        QFETCH(QString, clicks);
        QFETCH(Boxes, expected);
        auto w = newWindow();
        for (int number : digits(clicks)) {
            userClick(*w, number);
            if (QTest::currentTestFailed())
                return;
        }
        QCOMPARE(Boxes::of(*w).describe(), expected.describe());
    }

    // Every state reachable by clicks is in the table, and there no rule runs another.
    void clicks_never_leave_the_table_and_never_nest()
    {
        QList<QList<int>> frontier = {{}};
        QList<Boxes> seen;
        while (!frontier.isEmpty()) {
            const QList<int> path = frontier.takeFirst();
            for (int number = 1; number <= 8; ++number) {
                auto w = newWindow();
                for (int step : path)
                    w->Check(step)->click();
                if (!w->Check(number)->isEnabled())
                    continue;
                std::vector<std::unique_ptr<QSignalSpy>> spies;
                for (int i = 1; i <= 8; ++i)
                    spies.push_back(std::make_unique<QSignalSpy>(w->Check(i), &CheckBox::Click));
                userClick(*w, number);
                int clicksRaised = 0;
                for (auto &spy : spies)
                    clicksRaised += int(spy->count());
                QCOMPARE(clicksRaised, 1);
                const Boxes after = Boxes::of(*w);
                QVERIFY2(isTableState(after), qPrintable(after.describe()));
                if (!seen.contains(after)) {
                    seen.append(after);
                    frontier.append(path + QList<int>{number});
                }
            }
        }
        QCOMPARE(seen.size(), 1 + 7 + 5); // nothing, the seven jewel subsets, the five standalones
    }

    void the_space_bar_toggles_a_box_like_a_click()
    {
        auto w = newWindow();
        w->activateWindow();
        w->Check(6)->setFocus();
        QTest::keyClick(w->Check(6), Qt::Key_Space);
        QCOMPARE(Boxes::of(*w).describe(), standalone(6).describe());
        QTest::keyClick(w->Check(6), Qt::Key_Space);
        QCOMPARE(Boxes::of(*w).describe(), nothingChosen().describe());
    }

    // Values set in code in box order, as the settings file restores them:
    // clearing a ticked box runs its rule inside the rule that cleared it.
    void code_writes_run_the_rules_nested_data()
    {
        QTest::addColumn<QString>("ticked");
        QTest::addColumn<Boxes>("expected");
        QTest::newRow("front and slim end on slim") << "1 8" << standalone(8);
        QTest::newRow("front, back and inside stay a jewel case") << "1 2 3" << jewelCase({1, 2, 3});
        QTest::newRow("a single standalone") << "5" << standalone(5);
        // Inside's rule clears all five standalones, SLIM among them, and SLIM's
        // own rule then goes on from where it was: nothing stays ticked.
        Boxes insideSlim;
        insideSlim.enabled[7] = true;
        insideSlim.print = true;
        QTest::newRow("inside and slim end with nothing ticked") << "2 8" << insideSlim;
        // Back still ticked keeps Front's nested rule in its first branch, which disables all five.
        Boxes frontBackDvd;
        frontBackDvd.print = true;
        QTest::newRow("front, back and dvd end with every box disabled") << "1 3 4" << frontBackDvd;
    }

    void code_writes_run_the_rules_nested()
    {
        QFETCH(QString, ticked);
        QFETCH(Boxes, expected);
        auto w = newWindow();
        const QList<int> on = digits(ticked);
        for (int i = 1; i <= 8; ++i)
            w->Check(i)->setValue(on.contains(i) ? 1 : 0);
        QCOMPARE(Boxes::of(*w).describe(), expected.describe());
        // The cover set holds what the boxes show once the nested runs are over.
        for (CoverKind kind : CoverCatalogue::kinds())
            QCOMPARE(w->coverSet().isTicked(kind), w->checkFor(kind)->Value() == 1);
    }

    void a_disabled_slim_set_in_code_runs_its_rule_and_fronts_rule_leaves_it_ticked()
    {
        auto w = newWindow();
        w->Check(1)->setValue(1);
        QVERIFY(!w->Check(8)->isEnabled());
        QSignalSpy front(w->Check(1), &CheckBox::Click);
        QSignalSpy slim(w->Check(8), &CheckBox::Click);
        w->Check(8)->setValue(1);     // SLIM's rule clears Front, whose rule must not clear SLIM
        QCOMPARE(slim.count(), 1);
        QCOMPARE(front.count(), 1);
        QCOMPARE(Boxes::of(*w).describe(), standalone(8).describe());
    }

    void setting_the_value_a_box_has_runs_nothing()
    {
        auto w = newWindow();
        w->Check(4)->click();
        const Boxes before = Boxes::of(*w);
        QSignalSpy spy(w->Check(4), &CheckBox::Click);
        w->Check(4)->setValue(1);
        w->Check(2)->setValue(0);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(Boxes::of(*w).describe(), before.describe());
    }

    void print_command_with_nothing_chosen_shows_the_message_and_prints_nothing_data()
    {
        QTest::addColumn<bool>("fromToolbar");
        QTest::newRow("toolbar button") << true;
        QTest::newRow("file menu") << false;
    }

    void print_command_with_nothing_chosen_shows_the_message_and_prints_nothing()
    {
        QFETCH(bool, fromToolbar);
        RecordingMsgBox boxes;
        auto w = newWindow();
        QSignalSpy printed(w.get(), &frmcovercreator::printRequested);
        if (fromToolbar)
            w->Toolbar1_ButtonClick(1);
        else
            w->menuItem(QStringLiteral("Print"))->trigger();
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(boxes.shown[0].text, QStringLiteral("Please select a cover option to print!"));
        QCOMPARE(boxes.shown[0].title, QStringLiteral("No Cover Option Selected!"));
        QCOMPARE(printed.count(), 0);

        userClick(*w, 2);
        w->Toolbar1_ButtonClick(1);
        QCOMPARE(boxes.shown.size(), 1);
        QCOMPARE(printed.count(), 1);
    }
};

QTEST_MAIN(PrintOptionRulesTest)
#include "tst_PrintOptionRules.moc"
