#pragma once

#include "Picture.h"
#include "Printer.h"

#include <QStringList>

// Records every call of the job, in order, with its arguments; answers with
// a scripted result (true unless told to fail).
class RecordingPrinter : public Printer
{
public:
    bool setTrackDefault(bool track) override { return record(QStringLiteral("TrackDefault=%1").arg(track)); }
    bool setPaperSize(int paper) override { return record(QStringLiteral("PaperSize=%1").arg(paper)); }
    bool setOrientation(int o) override { return record(QStringLiteral("Orientation=%1").arg(o)); }
    bool paintPicture(const Picture &picture, double x, double y, double w, double h) override
    {
        return record(QStringLiteral("PaintPicture %1 %2,%3 %4x%5")
                          .arg(picture.isNull() ? QStringLiteral("none") : QString::number(picture.size().width()))
                          .arg(x).arg(y).arg(w).arg(h));
    }
    bool newPage() override { return record(QStringLiteral("NewPage")); }
    bool endDoc() override { return record(QStringLiteral("EndDoc")); }
    QString deviceName() const override { return QStringLiteral("Recorder"); }
    PrinterCapabilities capabilities() const override { return caps; }

    QStringList calls;
    bool fail = false;
    PrinterCapabilities caps; // nothing known unless a test says so

private:
    bool record(const QString &call)
    {
        calls.append(call);
        return !fail;
    }
};
