#include "PrintSetup.h"

#include "AlignmentSettings.h"
#include "PrivateProfile.h"
#include "SettingsLocation.h"

#include <algorithm>

namespace {

const QString Section = QString::fromLatin1(PrintSetup::Section);
constexpr int BufferSize = 128;
const QString Greyscale = QStringLiteral("Greyscale");
const QString Colour = QStringLiteral("Colour");

QString key(const char *what, const QString &printer)
{
    return QLatin1String(what) + QLatin1Char('.') + AlignmentSettings::encodeName(printer);
}

QString read(const char *what, const QString &printer)
{
    return Profile::readString(Section, key(what, printer), QString(), SettingsLocation::readPath(), BufferSize)
        .trimmed();
}

// A keyword or number as IPP spells them; anything else (a hand-edited
// file) reads as the queue's default.
QByteArray keyword(const QString &text)
{
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.unicode() < 128 && (c.isLetterOrNumber() || c == QLatin1Char('-') || c == QLatin1Char('_') || c == QLatin1Char('.'));
    });
    return plain ? text.toLatin1() : QByteArray();
}

} // namespace

JobSetup PrintSetup::settled(const JobSetup &setup)
{
    JobSetup s = setup;
    s.copies = std::clamp(s.copies, 1, MaxCopies);
    s.quality = keyword(QString::fromLatin1(s.quality));
    s.mediaType = keyword(QString::fromLatin1(s.mediaType));
    return s;
}

JobSetup PrintSetup::setupFor(const QString &printer) const
{
    if (const auto it = m_thisRun.constFind(printer); it != m_thisRun.constEnd())
        return *it;
    JobSetup s;
    if (printer.isEmpty())
        return s;
    bool ok = false;
    const int copies = read("Copies", printer).toInt(&ok);
    if (ok && copies >= 1 && copies <= MaxCopies)
        s.copies = copies;
    s.greyscale = read("Colour", printer).compare(Greyscale, Qt::CaseInsensitive) == 0;
    s.quality = keyword(read("Quality", printer));
    s.mediaType = keyword(read("MediaType", printer));
    return s;
}

bool PrintSetup::setSetupFor(const QString &printer, const JobSetup &setup)
{
    if (printer.isEmpty())
        return false;
    const JobSetup s = settled(setup);
    m_thisRun.insert(printer, s);
    return Profile::WritePrivateProfileStrings(Section,
                                               {{key("Copies", printer), QString::number(s.copies)},
                                                {key("Colour", printer), s.greyscale ? Greyscale : Colour},
                                                {key("Quality", printer), QString::fromLatin1(s.quality)},
                                                {key("MediaType", printer), QString::fromLatin1(s.mediaType)}},
                                               SettingsLocation::writePath());
}

QList<QPair<QByteArray, QByteArray>> PrintSetup::jobOptions(const JobSetup &setup, const JobChoices &choices)
{
    const JobSetup s = settled(setup);
    QList<QPair<QByteArray, QByteArray>> options;
    const int copies = choices.maxCopies > 0 ? std::min(s.copies, choices.maxCopies) : s.copies;
    options.append({CupsJobChoices::Copies, QByteArray::number(copies)});
    // A queue that could not say what it offers gets what was chosen from its offer before.
    if (!choices.known || choices.offersColourChoice())
        options.append({CupsJobChoices::ColourMode, s.greyscale ? QByteArray("monochrome") : QByteArray("color")});
    if (!s.quality.isEmpty() && (!choices.known || choices.offersQuality(s.quality)))
        options.append({CupsJobChoices::Quality, s.quality});
    if (!s.mediaType.isEmpty() && (!choices.known || choices.offersMediaType(s.mediaType)))
        options.append({CupsJobChoices::MediaType, s.mediaType});
    return options;
}
