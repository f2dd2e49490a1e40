#include "CommandLine.h"

#include "SettingsLocation.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

#ifndef KOVRA_VERSION
#error "KOVRA_VERSION is set by the build"
#endif

namespace {

// The options QGuiApplication takes out of argv itself; seen here first,
// they must not count as unknown. The second column says whether one takes a value.
struct QtOption { const char *name; bool value; };
constexpr QtOption QtOptions[] = {
    {"platform", true}, {"platformpluginpath", true}, {"platformtheme", true}, {"plugin", true},
    {"qwindowgeometry", true}, {"geometry", true}, {"qwindowicon", true}, {"qwindowtitle", true},
    {"title", true}, {"display", true}, {"style", true}, {"stylesheet", true}, {"session", true},
    {"reverse", false}, {"widgetcount", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
};

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

CommandLine::CommandLine()
    : m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."))
    , m_version({QStringLiteral("v"), QStringLiteral("version")},
                QStringLiteral("Show the version and the settings file in use, and exit."))
{
    QCommandLineParser &p = m_parser;
    p.setApplicationDescription(
        QStringLiteral("Prints covers for disc and game cases at their true size.\n"
                       "Without options it opens its window."));
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    p.addOption(m_help);
    p.addOption(m_version);
    for (const QtOption &qt : QtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.value)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        p.addOption(option);
    }
}

CommandLine::Parsed CommandLine::parse(const QStringList &arguments)
{
    QCommandLineParser &p = m_parser;
    Parsed result;
    if (!p.parse(arguments)) {
        result.command = Command::Error;
        result.error = p.errorText();
        return result;
    }
    if (p.isSet(m_help))
        result.command = Command::Help;
    else if (p.isSet(m_version))
        result.command = Command::Version;
    else if (!p.positionalArguments().isEmpty()) {
        result.command = Command::Error;
        result.error = QStringLiteral("Unexpected argument '%1'.").arg(p.positionalArguments().constFirst());
    }
    return result;
}

QString CommandLine::helpText() const
{
    return m_parser.helpText();
}

QString CommandLine::versionText()
{
    QString text = QStringLiteral("kovra2 %1\nSettings file: %2\n")
                       .arg(QStringLiteral(KOVRA_VERSION), SettingsLocation::pathInUse());
    const QString shipped = SettingsLocation::shippedDefaultsInUse();
    if (!shipped.isEmpty())
        text += QStringLiteral("Defaults read from: %1 (until the settings file is first written)\n").arg(shipped);
    return text;
}

std::optional<int> CommandLine::run(int argc, char *argv[])
{
    // A core application only: --help and --version work without a display.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kovra2"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KOVRA_VERSION));
    CommandLine commandLine;
    const Parsed parsed = commandLine.parse(QCoreApplication::arguments());
    switch (parsed.command) {
    case Command::Window:
        return std::nullopt;
    case Command::Help:
        print(stdout, commandLine.helpText());
        return 0;
    case Command::Version:
        print(stdout, versionText());
        return 0;
    case Command::Error:
        print(stderr, QStringLiteral("kovra2: %1\nTry 'kovra2 --help' for more information.\n").arg(parsed.error));
        return 2;
    }
    return 2;
}
