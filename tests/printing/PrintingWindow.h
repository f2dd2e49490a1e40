#pragma once

#include "MainWindowHooks.h"
#include "RecordingMsgBox.h"
#include "RetainOriginalPrinter.h"
#include "frmcovercreator.h"
#include "wiring.h"

#include <memory>

// The main window with the real printing subsystem and every message box
// answered and recorded, as the end-to-end printing tests drive it. The
// window's start-up (Form_Load) is left to the test.
struct PrintingWindow
{
    RecordingMsgBox boxes;
    std::unique_ptr<frmcovercreator> form;

    static std::unique_ptr<PrintingWindow> open()
    {
        auto s = std::make_unique<PrintingWindow>();
        RetainOriginalPrinter::setStartupPrinterName(QString());
        MainWindowHooks hooks;
        wiring::wirePrinting(hooks);
        hooks.endApplication = [] {};
        s->form = std::make_unique<frmcovercreator>(hooks);
        return s;
    }
};
