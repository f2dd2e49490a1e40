#include "PrintMenu.h"

#include "App.h"
#include "MsgBox.h"
#include "PrintSettings.h"
#include "frmcovercreator.h"

#include <QActionGroup>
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
    QAction *paper = paperMenu->menuAction();
    paper->setObjectName(QStringLiteral("Paper"));
    insertAfter(fileMenu, "A", paper);
}

} // namespace PrintMenu
