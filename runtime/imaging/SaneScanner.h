#pragma once

#include <QImage>
#include <QList>
#include <QString>

#include <atomic>

// The machine's scanners through SANE. Each call opens its own SANE session
// and closes it again, so the configuration (SANE_CONFIG_DIR) is read afresh.
// Calls block: the scanner dialogs run them off the user-interface thread.
namespace SaneScanner {

struct Device
{
    QString name;        // as SANE opens it, such as "test:0"
    QString description; // vendor, model and kind, for people
};

QList<Device> devices(QString *error = nullptr);

enum class Result { Scanned, NoDevice, Cancelled, DeviceError };

// What a scan is asked to do and tells back while it runs.
struct Job
{
    QString device;           // empty: the first device found
    int resolution = 300;     // dots per inch, or the nearest the device offers
    std::atomic<bool> cancel{false};
    std::atomic<int> permille{0}; // -1 while the length is unknown
};

// Scans one page in colour where the device can.
Result scanPage(Job &job, QImage *page, QString *error = nullptr);

} // namespace SaneScanner
