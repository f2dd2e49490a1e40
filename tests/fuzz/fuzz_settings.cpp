// The settings reader on any kovra2.ini, followed by a few clicks on the
// print boxes: after reading, and after every click, the boxes are in a state
// the user could have reached by clicking (nothing chosen; one cover that
// prints alone, the rest disabled; or jewel-case inserts only, the other
// covers cleared and disabled), Print is enabled exactly when something is
// ticked, and the tab is one of the nine.
//
// Input: a byte n, n bytes naming boxes to click, then the file's bytes.

#include "App.h"
#include "CheckBox.h"
#include "FuzzSupport.h"
#include "MainWindowHooks.h"
#include "SSTab.h"
#include "SettingsControls.h"
#include "SettingsFile.h"
#include "frmcovercreator.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>

#include <memory>

namespace {

frmcovercreator *form = nullptr;

QByteArray state(const frmcovercreator &w)
{
    QByteArray s;
    for (int i = 1; i <= 8; ++i)
        s += QByteArray::number(i) + (w.Check(i)->Value() ? 'x' : '-') + (w.Check(i)->isEnabled() ? "on " : "off ");
    return s + (w.cmdPrint()->isEnabled() ? "print:on" : "print:off");
}

void checkReachable(const frmcovercreator &w, const char *when)
{
    int jewel = 0, alone = 0;
    for (int i = 1; i <= 8; ++i)
        (i <= 3 ? jewel : alone) += w.Check(i)->Value();
    bool ok = w.cmdPrint()->isEnabled() == (jewel + alone > 0);
    for (int i = 1; i <= 8 && ok; ++i) {
        const bool isJewel = i <= 3;
        const bool ticked = w.Check(i)->Value() == 1;
        if (alone == 0 && jewel == 0)
            ok = w.Check(i)->isEnabled();
        else if (alone == 1 && jewel == 0)
            ok = w.Check(i)->isEnabled() == ticked;
        else if (alone == 0)
            ok = w.Check(i)->isEnabled() == isJewel;
        else
            ok = false;
    }
    if (!ok)
        fuzz::fail(when, state(w));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The window lives until the process ends, so its application must too:
    // destroyed at exit under a window still standing, Qt's thread clean-up
    // reads a context already gone.
    static QApplication *app = new QApplication(*argc, *argv);
    Q_UNUSED(app);
    App::setPath(fuzz::scratch());
    MainWindowHooks hooks;
    hooks.readSettings = [](frmcovercreator &w) { SettingsFile::readini(settingsControls(w)); };
    hooks.endApplication = [] {};
    form = new frmcovercreator(hooks);
    form->Form_Load();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const int clickCount = in.u8() % 16;
    QList<int> clicks;
    for (int i = 0; i < clickCount; ++i)
        clicks.append(1 + in.u8() % 8);
    const QByteArray file = in.rest();
    {
        QFile out(SettingsFile::FilePath());
        fuzz::check(out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(file) == file.size(),
                    "settings file written");
    }

    SettingsFile::readini(settingsControls(*form));
    fuzz::check(form->SSTab1()->Tab() >= 0 && form->SSTab1()->Tab() <= 8, "the tab is one of the nine");
    checkReachable(*form, "after reading the settings the boxes are in a reachable state");
    for (int number : clicks) {
        CheckBox *box = form->Check(number);
        if (!box->isEnabled())
            continue; // the user cannot click it
        box->click();
        checkReachable(*form, "after a click the boxes are in a reachable state");
    }
    return 0;
}
