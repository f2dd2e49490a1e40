#include "ImagingHooks.h"

#include "MainWindowHooks.h"
#include "ScanTab.h"
#include "cGdiPlus.h"
#include "frmcovercreator.h"

#include <QPointer>

#include <memory>

namespace {

struct Imaging
{
    QPointer<ScanTab> scanTab;
    std::unique_ptr<cGdiPlus> gdip;
};

} // namespace

void addImagingHooks(MainWindowHooks &hooks)
{
    auto imaging = std::make_shared<Imaging>();
    hooks.buildScanTab = [imaging](frmcovercreator &window, QWidget *page) {
        imaging->scanTab = new ScanTab(window, page);
        imaging->scanTab->setExporter(imaging->gdip.get());
    };
    hooks.createExporter = [imaging](frmcovercreator &) {
        imaging->gdip = std::make_unique<cGdiPlus>();
        imaging->gdip->setObjectName(QStringLiteral("gdip"));
        if (imaging->scanTab)
            imaging->scanTab->setExporter(imaging->gdip.get());
    };
    hooks.releaseExporter = [imaging](frmcovercreator &) {
        if (imaging->scanTab)
            imaging->scanTab->setExporter(nullptr);
        imaging->gdip.reset();
    };
}
