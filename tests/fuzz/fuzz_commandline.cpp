// The command-line parser on any arguments: a wrong command is one line of
// reason; a print command comes only from arguments that ask for one, names
// no Qt option, and every file name and printer it carries is one of the
// arguments, byte for byte (whole, or after an "=").
//
// Input: the arguments, NUL apart.

#include "CommandLine.h"
#include "FuzzSupport.h"

#include <QCoreApplication>

namespace {

// Whether value stands in the arguments as given: whole, or as OPTION=value.
bool given(const QStringList &arguments, const QString &value)
{
    for (const QString &a : arguments)
        if (a == value || (a.startsWith(QLatin1Char('-')) && a.indexOf(QLatin1Char('=')) >= 0
                           && a.mid(a.indexOf(QLatin1Char('=')) + 1) == value))
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringList arguments;
    for (const QByteArray &a : bytes.split('\0'))
        arguments.append(QString::fromUtf8(a));
    if (arguments.size() > 40)
        return 0;

    CommandLine commandLine;
    const CommandLine::Parsed parsed = commandLine.parse(QStringList{QStringLiteral("kovra2")} + arguments);
    if (parsed.command == CommandLine::Command::Error) {
        fuzz::check(!parsed.error.isEmpty(), "a wrong command has a reason");
        fuzz::check(!parsed.error.contains(QLatin1Char('\n')), "the reason is one line", parsed.error.toUtf8());
        return 0;
    }
    if (parsed.command != CommandLine::Command::Print)
        return 0;
    bool asked = false;
    for (const QString &a : arguments)
        asked = asked || a == QLatin1String("--print") || a == QLatin1String("-print");
    fuzz::check(asked, "a print command comes from --print");
    for (const char *qt : {"platform", "style", "display", "geometry", "reverse", "plugin", "qwindowtitle"})
        for (const QString &a : arguments) {
            QString name = a.section(QLatin1Char('='), 0, 0);
            if (!name.startsWith(QLatin1Char('-')))
                continue;
            while (name.startsWith(QLatin1Char('-')))
                name.remove(0, 1);
            // Taken as another option's value it is no option: then it is that value.
            if (name == QLatin1String(qt))
                fuzz::check(given(arguments, a) && (parsed.print.pdf == a || parsed.print.printer == a
                                                    || parsed.print.covers.values().contains(a)),
                            "a print command names no Qt option", a.toUtf8());
        }
    const CommandLinePrint::Request &r = parsed.print;
    if (!r.pdf.isEmpty())
        fuzz::check(given(arguments, r.pdf), "the PDF's name is an argument", r.pdf.toUtf8());
    if (!r.printer.isEmpty())
        fuzz::check(given(arguments, r.printer), "the printer's name is an argument", r.printer.toUtf8());
    for (const QString &file : r.covers)
        fuzz::check(given(arguments, file), "a cover's file name is an argument", file.toUtf8());
    return 0;
}
