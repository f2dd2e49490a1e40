#include "CupsJob.h"

#include "CupsPrinterInfo.h"

#include <QFile>

#include <cups/cups.h>

namespace CupsJob {

bool submitPdf(const QString &destination, const QString &path, const QString &title, const Options &options,
               QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());

    cups_dest_t *dest = CupsPrinterInfo::namedDestination(destination);
    if (!dest)
        return fail(QString::fromUtf8(cupsLastErrorString()));
    cups_dinfo_t *info = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, dest);
    if (!info) {
        cupsFreeDests(1, dest);
        return fail(QString::fromUtf8(cupsLastErrorString()));
    }

    // The user's saved options for the destination first (as lp sends
    // them), not the printer's own attributes; ours win where both set one.
    int count = 0;
    cups_option_t *all = nullptr;
    for (int i = 0; i < dest->num_options; ++i) {
        const QByteArray option(dest->options[i].name);
        if (option.startsWith("printer-") || option.startsWith("marker-") || option == "device-uri")
            continue;
        count = cupsAddOption(dest->options[i].name, dest->options[i].value, count, &all);
    }
    for (const auto &o : options)
        count = cupsAddOption(o.first.constData(), o.second.constData(), count, &all);

    const QByteArray jobTitle = title.toUtf8();
    int job = 0;
    bool ok = cupsCreateDestJob(CUPS_HTTP_DEFAULT, dest, info, &job, jobTitle.constData(), count, all) == IPP_STATUS_OK
        && job > 0;
    if (ok) {
        ok = cupsStartDestDocument(CUPS_HTTP_DEFAULT, dest, info, job, jobTitle.constData(), CUPS_FORMAT_PDF, 0,
                                   nullptr, 1)
            == HTTP_STATUS_CONTINUE;
        QByteArray chunk;
        while (ok && !(chunk = file.read(1 << 16)).isEmpty())
            ok = cupsWriteRequestData(CUPS_HTTP_DEFAULT, chunk.constData(), size_t(chunk.size())) == HTTP_STATUS_CONTINUE;
        if (ok && file.error() != QFileDevice::NoError)
            ok = false;
        const ipp_status_t finished = cupsFinishDestDocument(CUPS_HTTP_DEFAULT, dest, info);
        ok = ok && finished <= IPP_STATUS_OK_EVENTS_COMPLETE;
        if (!ok)
            cupsCancelDestJob(CUPS_HTTP_DEFAULT, dest, job);
    }
    const QString why = QString::fromUtf8(cupsLastErrorString());
    cupsFreeOptions(count, all);
    cupsFreeDestInfo(info);
    cupsFreeDests(1, dest);
    return ok ? true : fail(why);
}

} // namespace CupsJob
