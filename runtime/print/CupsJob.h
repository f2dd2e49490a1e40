#pragma once

#include <QList>
#include <QPair>
#include <QString>

// Hands a finished PDF document to a CUPS destination as one job.
namespace CupsJob {

using Options = QList<QPair<QByteArray, QByteArray>>;

// Sends the file at `path` to `destination` ("queue" or "queue/instance")
// with the job options given. False, with the print system's reason in
// `error`, when the server did not take the whole document.
bool submitPdf(const QString &destination, const QString &path, const QString &title, const Options &options,
               QString *error = nullptr);

} // namespace CupsJob
