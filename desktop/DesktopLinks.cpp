#include "DesktopLinks.h"

#include <QDesktopServices>
#include <QUrl>

DesktopLinks::DesktopLinks(Opener opener)
    : m_opener(opener ? std::move(opener) : Opener([](const QUrl &url) { return QDesktopServices::openUrl(url); }))
{
}

QString DesktopLinks::MailLink(const QString &emailAddress, const QString &subject, const QString &body)
{
    QString link = emailAddress;
    if (link.left(7).toLower() != QLatin1String("mailto:"))
        link.prepend(QLatin1String("mailto:"));
    if (!subject.isEmpty())
        link += QLatin1String("?subject=") + subject;
    if (!body.isEmpty())
        link += (subject.isEmpty() ? QLatin1String("?") : QLatin1String("&")) + QLatin1String("body=") + body;
    return link;
}

bool DesktopLinks::isWebAddress(const QString &address)
{
    const QUrl url(address, QUrl::StrictMode);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

int DesktopLinks::OpenEmail(const QString &emailAddress, const QString &subject, const QString &body)
{
    return shellOpen(MailLink(emailAddress, subject, body));
}

int DesktopLinks::OpenWebsite(const QString &address, int)
{
    // The show command has no counterpart here: the browser places its own window.
    if (!isWebAddress(address))
        return Refused;
    return shellOpen(address);
}

int DesktopLinks::shellOpen(const QString &link)
{
    // The link is built unencoded; tolerant parsing escapes blanks and the
    // like as the link's protocol needs, which is the desktop's part.
    return m_opener(QUrl(link, QUrl::TolerantMode)) ? Opened : NotOpened;
}
