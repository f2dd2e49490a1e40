#include "PrintMenu.h"

#include "AlignmentSettings.h"
#include "App.h"
#include "Cases.h"
#include "MsgBox.h"
#include "PrintSettings.h"
#include "frmcovercreator.h"

#include <QActionGroup>
#include <QMap>
#include <QMenu>

namespace PrintMenu {

void insertAfter(QMenu *menu, const char *after, QAction *action)
{
    const QList<QAction *> actions = menu->actions();
    for (int i = 0; i < actions.size(); ++i) {
        if (actions[i]->objectName() == QLatin1String(after)) {
            menu->insertAction(i + 1 < actions.size() ? actions[i + 1] : nullptr, action);
            return;
        }
    }
    menu->addAction(action);
}

void addStockMenu(frmcovercreator &form, QMenu *paperMenu, PrintSettings *settings)
{
    auto *stockMenu = new QMenu(QStringLiteral("Label &Stock"), paperMenu);
    stockMenu->setObjectName(QStringLiteral("LabelStockMenu"));
    stockMenu->menuAction()->setObjectName(QStringLiteral("LabelStock"));
    auto *group = new QActionGroup(stockMenu);
    group->setExclusive(true);
    const QString current = settings ? settings->stock() : QString();
    const auto choose = [&form, settings](const QString &key) {
        if (settings && !settings->setStock(key))
            MsgBox::show(&form, QStringLiteral("The label stock could not be saved in kovra2.ini; it holds until Kovra 2 closes."),
                         MsgBox::OKOnly | MsgBox::Exclamation, App::Title());
    };
    QAction *none = stockMenu->addAction(QStringLiteral("&None (Plain Paper)"));
    none->setObjectName(QStringLiteral("StockNone"));
    none->setCheckable(true);
    group->addAction(none);
    QObject::connect(none, &QAction::triggered, &form, [choose] { choose(QString()); });
    stockMenu->addSeparator();

    const Cases &cases = Cases::installed();
    bool chosen = false;
    QMap<QString, QMenu *> brands; // a submenu per brand, in the data's order
    for (const Stock &stock : cases.stocks()) {
        QMenu *&brand = brands[stock.brand];
        if (!brand) {
            brand = stockMenu->addMenu(stock.brand);
            brand->setObjectName(QStringLiteral("StockBrand_") + stock.brand);
        }
        QAction *item = brand->addAction(stock.what.isEmpty() ? stock.part : QStringLiteral("%1 (%2)").arg(stock.part, stock.what));
        item->setObjectName(QStringLiteral("Stock_") + stock.key);
        item->setCheckable(true);
        item->setChecked(stock.key == current);
        chosen = chosen || stock.key == current;
        group->addAction(item);
        const QString key = stock.key;
        QObject::connect(item, &QAction::triggered, &form, [choose, key] { choose(key); });
    }
    // A stock whose file has gone prints on plain paper, as the menu says.
    none->setChecked(!chosen);
    if (cases.stocks().isEmpty()) {
        QAction *empty = stockMenu->addAction(QStringLiteral("No label stock installed"));
        empty->setObjectName(QStringLiteral("StockEmpty"));
        empty->setEnabled(false);
    }
    paperMenu->addMenu(stockMenu);
}

void addItems(frmcovercreator &form, QMenu *fileMenu, const Commands &commands)
{
    auto *preview = new QAction(QStringLiteral("Print Pre&view"), fileMenu);
    preview->setObjectName(QStringLiteral("PrintPreview"));
    QObject::connect(preview, &QAction::triggered, &form, [&form, commands] {
        if (commands.preview)
            commands.preview(form);
    });
    insertAfter(fileMenu, "Print", preview);

    auto *paperMenu = new QMenu(QStringLiteral("P&aper"), fileMenu);
    paperMenu->setObjectName(QStringLiteral("PaperMenu"));
    auto *group = new QActionGroup(paperMenu);
    group->setExclusive(true);
    const struct { const char *caption; const char *name; PaperPolicy policy; } choices[] = {
        {"&Automatic", "PaperAutomatic", PaperPolicy::Automatic},
        {"&Letter and Legal", "PaperLetterLegal", PaperPolicy::LetterLegal},
        {"A&4", "PaperA4", PaperPolicy::A4},
    };
    PrintSettings *settings = commands.settings;
    const PaperPolicy current = settings ? settings->paper() : PaperPolicy::Automatic;
    for (const auto &c : choices) {
        QAction *action = paperMenu->addAction(QString::fromLatin1(c.caption));
        action->setObjectName(QString::fromLatin1(c.name));
        action->setCheckable(true);
        action->setChecked(c.policy == current);
        group->addAction(action);
        const PaperPolicy policy = c.policy;
        QObject::connect(action, &QAction::triggered, &form, [&form, settings, policy] {
            if (settings && !settings->setPaper(policy))
                MsgBox::show(&form, QStringLiteral("The paper choice could not be saved in kovra2.ini; it holds until Kovra 2 closes."),
                             MsgBox::OKOnly | MsgBox::Exclamation, App::Title());
        });
    }
    paperMenu->addSeparator();
    addStockMenu(form, paperMenu, settings);

    QAction *paper = paperMenu->menuAction();
    paper->setObjectName(QStringLiteral("Paper"));
    insertAfter(fileMenu, "A", paper);

    // Off unless chosen: each picture then reaches the width set in the
    // alignment dialog past its cuts, so a cut a hair off shows no white.
    auto *bleed = new QAction(QStringLiteral("&Bleed"), fileMenu);
    bleed->setObjectName(QStringLiteral("Bleed"));
    bleed->setCheckable(true);
    bleed->setChecked(AlignmentSettings::bleed());
    QObject::connect(bleed, &QAction::toggled, &form, [&form](bool on) {
        if (!AlignmentSettings::setBleed(on))
            MsgBox::show(&form, QStringLiteral("The bleed choice could not be saved in kovra2.ini; it holds until Kovra 2 closes."),
                         MsgBox::OKOnly | MsgBox::Exclamation, App::Title());
    });
    insertAfter(fileMenu, "Paper", bleed);
}

} // namespace PrintMenu
