#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// What a CUPS queue lets a job choose beyond the paper: colour or greyscale,
// print quality, media type and the number of copies, each choice with the
// value the job sends and the words the queue itself gives it.
struct JobChoice
{
    QByteArray value; // as sent: "5", "photographic-glossy"
    QString text;     // as the queue names it: "High", "Glossy Photo Paper"
};

struct JobChoices
{
    bool known = false;     // the queue answered; what follows is its own
    bool colour = true;     // the queue prints in colour
    bool greyscale = false; // and offers greyscale too
    QList<JobChoice> quality;   // print-quality
    QByteArray qualityDefault;
    QList<JobChoice> mediaType; // media-type
    QByteArray mediaTypeDefault;
    int maxCopies = 0; // 0: not known

    bool offersColourChoice() const { return colour && greyscale; }
    bool offersQuality(const QByteArray &value) const;
    bool offersMediaType(const QByteArray &value) const;
};

namespace CupsJobChoices {

// Read afresh from the server; not known when it does not answer.
JobChoices read(const QString &destination);

// The IPP names the job carries the choices under.
inline constexpr const char *Copies = "copies";
inline constexpr const char *ColourMode = "print-color-mode";
inline constexpr const char *Quality = "print-quality";
inline constexpr const char *MediaType = "media-type";

} // namespace CupsJobChoices
