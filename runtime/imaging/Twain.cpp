#include "Twain.h"

#include "ImageWriter.h"
#include "SaneScanner.h"
#include "ScanFile.h"

#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFutureWatcher>
#include <QEventLoop>
#include <QLabel>
#include <QListWidget>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <atomic>
#include <functional>
#include <new>
#include <optional>
#include <thread>

namespace {

QString &chosenSource()
{
    static QString device;
    return device;
}

// Runs blocking scanner work on a thread of its own while this thread keeps
// handling events, so the window repaints and Cancel can be pressed.
void runWhilePumping(const std::function<void()> &work, const std::function<void()> &onTick = {})
{
    std::atomic<bool> done{false};
    std::thread worker([&] {
        work();
        done = true;
    });
    QEventLoop loop;
    QTimer tick;
    tick.setInterval(30);
    QObject::connect(&tick, &QTimer::timeout, &loop, [&] {
        if (onTick)
            onTick();
        if (done)
            loop.quit();
    });
    tick.start();
    if (!done)
        loop.exec(QEventLoop::AllEvents);
    worker.join();
}

// Listing may take seconds (network backends). Meanwhile the main window
// takes no input, as under the synchronous call it stands for: a modal
// progress dialog with Cancel, the listing on a pool thread. nullopt when the
// user cancels; the listing then finishes unseen (SANE cannot stop it).
std::optional<QList<SaneScanner::Device>> listDevices(QWidget *hWnd)
{
    QProgressDialog progress(QStringLiteral("Looking for scanners..."), QStringLiteral("Cancel"), 0, 0, hWnd);
    progress.setObjectName(QStringLiteral("sourceProgress"));
    progress.setWindowTitle(QStringLiteral("Select Source"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);

    QFutureWatcher<QList<SaneScanner::Device>> watcher;
    QObject::connect(&watcher, &QFutureWatcherBase::finished, &progress, &QDialog::accept);
    watcher.setFuture(QtConcurrent::run([] { return SaneScanner::devices(); }));
    // No hourglass: the dialog says what goes on, and its Cancel must look live.
    const int answer = progress.exec();
    if (answer != QDialog::Accepted || !watcher.isFinished())
        return std::nullopt;
    return watcher.result();
}

} // namespace

namespace Twain {

QString currentSource()
{
    return chosenSource();
}

void setCurrentSource(const QString &device)
{
    chosenSource() = device;
}

} // namespace Twain

void TWAIN_SelectImageSource(QWidget *hWnd)
{
    const std::optional<QList<SaneScanner::Device>> listed = listDevices(hWnd);
    if (!listed)
        return; // cancelled: the source stays as it was
    const QList<SaneScanner::Device> &devices = *listed;

    QDialog dialog(hWnd);
    dialog.setObjectName(QStringLiteral("selectSource"));
    dialog.setWindowTitle(QStringLiteral("Select Source"));
    auto *layout = new QVBoxLayout(&dialog);
    auto *label = new QLabel(devices.isEmpty() ? QStringLiteral("No scanners were found.")
                                               : QStringLiteral("Sources:"), &dialog);
    layout->addWidget(label);
    auto *list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("sources"));
    list->setAccessibleName(QStringLiteral("Sources"));
    label->setBuddy(list);
    layout->addWidget(list);
    for (const SaneScanner::Device &device : devices) {
        // Two scanners of one model differ only by their device names, so those come first.
        auto *item = new QListWidgetItem(QStringLiteral("%1   %2").arg(device.name, device.description), list);
        item->setToolTip(device.description);
        item->setData(Qt::UserRole, device.name);
        if (device.name == chosenSource() || (chosenSource().isEmpty() && list->count() == 1))
            list->setCurrentItem(item);
    }
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Select"));
    layout->addWidget(buttons);
    auto updateOk = [buttons, list] { buttons->button(QDialogButtonBox::Ok)->setEnabled(list->currentItem() != nullptr); };
    updateOk();
    QObject::connect(list, &QListWidget::currentItemChanged, &dialog, updateOk);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    dialog.resize(480, 280);
    if (dialog.exec() == QDialog::Accepted && list->currentItem())
        chosenSource() = list->currentItem()->data(Qt::UserRole).toString();
}

short TWAIN_AcquireToFilename(QWidget *hWnd, const QString &file)
{
    SaneScanner::Job job;
    job.device = chosenSource();

    QProgressDialog progress(QStringLiteral("Scanning..."), QStringLiteral("Cancel"), 0, 1000, hWnd);
    progress.setObjectName(QStringLiteral("scanProgress"));
    progress.setWindowTitle(QStringLiteral("Scanning"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(0);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    progress.setValue(0);
    QObject::connect(&progress, &QProgressDialog::canceled, &progress, [&job, &progress] {
        job.cancel = true;
        progress.setLabelText(QStringLiteral("Cancelling..."));
    });
    progress.show();

    QImage page;
    SaneScanner::Result result = SaneScanner::Result::DeviceError;
    runWhilePumping([&] {
                        try {
                            result = SaneScanner::scanPage(job, &page);
                        } catch (const std::bad_alloc &) {
                            result = SaneScanner::Result::DeviceError; // a page too large for memory
                        }
                    },
                    [&] {
                        if (progress.wasCanceled())
                            job.cancel = true;
                        if (job.cancel)
                            return;
                        const int permille = job.permille;
                        if (permille < 0) {
                            progress.setRange(0, 0); // a busy bar
                        } else {
                            progress.setRange(0, 1000);
                            progress.setValue(permille);
                        }
                    });
    // Closing the dialog reports a cancel of its own; only the user's counts.
    const bool cancelled = job.cancel;
    QObject::disconnect(&progress, &QProgressDialog::canceled, nullptr, nullptr);
    progress.hide();

    switch (result) {
    case SaneScanner::Result::Scanned: break;
    case SaneScanner::Result::NoDevice: return Twain::NoDevice;
    case SaneScanner::Result::Cancelled: return Twain::Cancelled;
    case SaneScanner::Result::DeviceError: return Twain::DeviceError;
    }
    // A cancel pressed as the last line arrived still counts.
    if (cancelled)
        return Twain::Cancelled;
    // The file is made new, never opened through a link nor over something
    // already there: what the caller names is written or nothing is.
    QByteArray bitmap;
    {
        QBuffer buffer(&bitmap);
        buffer.open(QIODevice::WriteOnly);
        if (!ImageWriter::encode(page, ImageWriter::Format::Bmp, -1, &buffer))
            return Twain::NotWritten;
    }
    if (ScanFile::writeNew(file, bitmap) != ScanFile::Result::Written)
        return Twain::NotWritten;
    return Twain::Written;
}
