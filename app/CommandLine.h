#pragma once

#include "CommandLinePrint.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// The command line, read before any window or display is needed: --help and
// --version print and end the program; anything else it does not know is an
// error. Files named without an option are what the window opens: a cover
// set, and a picture for the open tab's slot. Qt's own options
// (-platform, -style, ...) are left for the window's application object.
//
// A command that works without the window adds its options in the
// constructor and its case in Command and run(). --print is one: it prints
// the covers it is given and ends, without a window or a display.
class CommandLine
{
public:
    enum class Command { Window, Help, Version, Print, Error };

    struct Parsed
    {
        Command command = Command::Window;
        QString error; // the one-line reason, for Command::Error
        CommandLinePrint::Request print; // for Command::Print
        QStringList files; // for Command::Window: a cover set and a picture to open
    };

    CommandLine();

    // Needs a QCoreApplication for the program's name only.
    Parsed parse(const QStringList &arguments);

    QString helpText() const;
    static QString versionText();

    // Reads argv; returns the exit status of a command that needs no window,
    // or nothing when the window should start, with the files it is to open
    // in `files`.
    static std::optional<int> run(int argc, char *argv[], QStringList *files = nullptr);

private:
    Parsed parseArguments(const QStringList &arguments);
    bool readPrint(Parsed &result) const;
    QStringList withAlbumCovers(const QStringList &arguments) const;

    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
    QCommandLineOption m_print;
    QCommandLineOption m_printer;
    QCommandLineOption m_pdf;
    QCommandLineOption m_paper;
    QCommandLineOption m_case;
    QCommandLineOption m_stock;
    QCommandLineOption m_bleed;
    QCommandLineOption m_dpi;
    QCommandLineOption m_title;
    QCommandLineOption m_artist;
    QCommandLineOption m_spine;
    QCommandLineOption m_tracks;
    QCommandLineOption m_font;
    QCommandLineOption m_album;
    QCommandLineOption m_disc;
    QList<QCommandLineOption> m_covers; // one per cover kind, in catalogue order
    // Overrides of the window's stored print choices, for one run.
    QCommandLineOption m_fit;
    QCommandLineOption m_cutMarks;
    QCommandLineOption m_noCutMarks;
    QCommandLineOption m_copies;
    QCommandLineOption m_force;
};
