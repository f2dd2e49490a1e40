#pragma once

#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>

// Reads a written file back with a program of its own (ImageMagick's
// identify), so a file our own reader would accept but others would not
// still fails.
struct ImageProbe
{
    QString format; // "BMP", "JPEG", "GIF", "TIFF", "PNG"; empty when unreadable
    QSize size;
    int quality = 0; // the JPEG quality the file records
    int colours = 0;

    static ImageProbe of(const QString &file)
    {
        ImageProbe probe;
        QProcess identify;
        identify.start(QStringLiteral("identify"),
                       {QStringLiteral("-format"), QStringLiteral("%m %w %h %Q %k\\n"), file + QStringLiteral("[0]")});
        if (!identify.waitForFinished(60000) || identify.exitStatus() != QProcess::NormalExit
            || identify.exitCode() != 0)
            return probe;
        const QStringList parts = QString::fromLocal8Bit(identify.readAllStandardOutput()).trimmed().split(QLatin1Char(' '));
        if (parts.size() < 5)
            return probe;
        probe.format = parts.at(0);
        if (probe.format == QLatin1String("BMP3"))
            probe.format = QStringLiteral("BMP");
        probe.size = QSize(parts.at(1).toInt(), parts.at(2).toInt());
        probe.quality = parts.at(3).toInt();
        probe.colours = parts.at(4).toInt();
        return probe;
    }
};
