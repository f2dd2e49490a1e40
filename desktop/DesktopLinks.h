#pragma once

#include <QString>

#include <functional>

class QUrl;

// Hands a mail link or a web address to the user's desktop, which starts the
// mail program or the browser.
class DesktopLinks
{
public:
    // What hands a link to the desktop; the program uses QDesktopServices.
    using Opener = std::function<bool(const QUrl &)>;

    // Show commands, as the callers pass them.
    static constexpr int SW_SHOWNORMAL = 1;
    static constexpr int SW_SHOW = 5;
    // Results, shaped as the shell's: above 32 means the desktop took the link.
    static constexpr int Opened = 33;
    static constexpr int Refused = 5;        // not a web address: never handed over
    static constexpr int NotOpened = 31;     // the desktop has nothing to open it with

    explicit DesktopLinks(Opener opener = {});

    // "mailto:" (unless the address carries it already, in any case), the
    // address, then "?subject=" and "body=" parts, nothing escaped.
    static QString MailLink(const QString &emailAddress, const QString &subject, const QString &body);
    // Only http and https addresses with a host are web addresses; anything
    // else (a file, a program, a script link) must not reach the desktop.
    static bool isWebAddress(const QString &address);

    int OpenEmail(const QString &emailAddress, const QString &subject, const QString &body);
    int OpenWebsite(const QString &address, int showCommand);

private:
    int shellOpen(const QString &link);

    Opener m_opener;
};
