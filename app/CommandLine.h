#pragma once

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <optional>

// The command line, read before any window or display is needed: --help and
// --version print and end the program; anything else it does not know is an
// error; no command of its own starts the window. Qt's own options
// (-platform, -style, ...) are left for the window's application object.
//
// A command that works without the window adds its options in the
// constructor and its case in Command and run().
class CommandLine
{
public:
    enum class Command { Window, Help, Version, Error };

    struct Parsed
    {
        Command command = Command::Window;
        QString error; // the one-line reason, for Command::Error
    };

    CommandLine();

    // Needs a QCoreApplication for the program's name only.
    Parsed parse(const QStringList &arguments);

    QString helpText() const;
    static QString versionText();

    // Reads argv; returns the exit status of a command that needs no window,
    // or nothing when the window should start.
    static std::optional<int> run(int argc, char *argv[]);

private:
    QCommandLineParser m_parser;
    QCommandLineOption m_help;
    QCommandLineOption m_version;
};
