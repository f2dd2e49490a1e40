#pragma once

#include <QList>
#include <QString>

#include <optional>

// What the print system knows of its destinations, read afresh on each call
// from the CUPS server (CUPS_SERVER) and the user's lpoptions (HOME).
namespace CupsDestinations {

struct Destination
{
    QString name;          // "queue" or "queue/instance"
    QString makeAndModel;
    QString deviceUri;
    bool isDefault = false;
    bool acceptingJobs = true;
};

// In the print system's order; empty when no server answers.
QList<Destination> all();
// Exact (case-sensitive) name.
std::optional<Destination> find(const QString &name);
// The user's default: LPDEST/PRINTER, ~/.cups/lpoptions, the server's.
std::optional<Destination> userDefault();
// Makes the destination the user's default in ~/.cups/lpoptions.
bool setUserDefault(const QString &name);
// Makes `name` the Default line of the lpoptions file at `path`, keeping
// every other line byte for byte. Refuses (false, nothing written) a file it
// cannot read, anything but a regular file, and, when run for another user
// (through sudo), a link or a file that user does not own.
bool writeLpoptionsDefault(const QString &path, const QString &name);

} // namespace CupsDestinations
