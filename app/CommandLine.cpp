#include "CommandLine.h"

#include "CoverText.h"
#include "ProcessFolders.h"
#include "SettingsLocation.h"
#include "SystemPrinter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>

#include <QStringDecoder>

#include <algorithm>
#include <cstdio>
#include <cstring>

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
    {"display", true}, {"style", true}, {"stylesheet", true}, {"session", true},
    {"reverse", false}, {"widgetcount", false}, {"nograb", false}, {"dograb", false}, {"sync", false},
};

void print(FILE *stream, const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

// Each line of a message starts with the program's name, as one line would.
QString named(const QString &text)
{
    return QStringLiteral("kovra2: ") + QString(text).replace(QLatin1Char('\n'), QStringLiteral("\nkovra2: "));
}

// The option as typed ("-platform", "--style=fusion" gives "--style") when
// argument names one of Qt's own options; empty otherwise.
QString qtOptionTyped(const QString &argument)
{
    if (!argument.startsWith(QLatin1Char('-')))
        return {};
    const QString typed = argument.section(QLatin1Char('='), 0, 0);
    QString name = typed;
    while (name.startsWith(QLatin1Char('-')))
        name.remove(0, 1);
    for (const QtOption &qt : QtOptions)
        if (name == QLatin1String(qt.name))
            return typed;
    return {};
}

bool validUtf8(const char *text)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = decoder.decode(QByteArrayView(text, qsizetype(std::strlen(text))));
    return !decoder.hasError();
}

// The bytes of a name that is not UTF-8, printable: the odd bytes as \xNN.
QString escaped(const char *text)
{
    QString out;
    for (const char *c = text; *c; ++c) {
        const auto byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte < 0x7f)
            out += QLatin1Char(*c);
        else
            out += QString::asprintf("\\x%02X", uint(byte));
    }
    return out;
}

// A file name the program could not open under its own name is refused
// before anything else: decoded, it would become another name.
std::optional<QString> notUtf8(int argc, char *argv[])
{
    for (int i = 1; i < argc; ++i) {
        if (validUtf8(argv[i]))
            continue;
        QString option;
        if (argv[i][0] == '-' && std::strchr(argv[i], '='))
            option = QString::fromUtf8(argv[i], std::strchr(argv[i], '=') - argv[i]);
        else if (i > 1 && argv[i - 1][0] == '-' && validUtf8(argv[i - 1]))
            option = QString::fromUtf8(argv[i - 1]);
        const QString name = escaped(argv[i]);
        return option.isEmpty()
                   ? QStringLiteral("the argument %1 is not valid UTF-8: give it a name in UTF-8.").arg(name)
                   : QStringLiteral("the file name %1 given to %2 is not valid UTF-8: rename the file in UTF-8.")
                         .arg(name, option);
    }
    return std::nullopt;
}

QtMessageHandler qtHandler = nullptr;

// While --print runs, Qt's own notes and warnings (a console session without
// XDG_RUNTIME_DIR, say) stay out of standard error, which scripts read for
// the command's one line; critical errors still go through.
void onlyCritical(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg)
        qtHandler(type, context, message);
}

} // namespace

CommandLine::CommandLine()
    : m_help({QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("Show this help and exit."))
    , m_version({QStringLiteral("v"), QStringLiteral("version")},
                QStringLiteral("Show the version and the settings file in use, and exit."))
    , m_print(QStringLiteral("print"),
              QStringLiteral("Print the covers given by the options below, without the window, and exit."))
    , m_printer(QStringLiteral("printer"),
                QStringLiteral("With --print: the CUPS printer to print on (default: your default printer)."),
                QStringLiteral("NAME"))
    , m_pdf(QStringLiteral("pdf"), QStringLiteral("With --print: write the covers into this PDF file instead."),
            QStringLiteral("FILE"))
    , m_paper(QStringLiteral("paper"),
              QStringLiteral("With --print: auto (a paper the printer offers), letter (Letter, and "
                             "Legal for DVD, DS and SLIM) or a4 (default: the window's File > Paper choice)."),
              QStringLiteral("auto|letter|a4"))
    , m_case(QStringLiteral("case"),
             QStringLiteral("With --print: a case of the \"More\" tab by its key in the case data, with its "
                            "picture (e.g. SlimCD=cover.jpg); it prints alone."),
             QStringLiteral("KEY=FILE"))
    , m_stock(QStringLiteral("stock"),
              QStringLiteral("With --print: print on this pre-cut label stock (its key in the case data)."),
              QStringLiteral("KEY"))
    , m_bleed(QStringLiteral("bleed"),
              QStringLiteral("With --print: let each picture reach this far past its cut, 0 to 3 mm."),
              QStringLiteral("MM"))
    , m_dpi(QStringLiteral("dpi"),
            QStringLiteral("With --pdf: the resolution the PDF is made for, %1 to %2 (default %3). A JPEG no larger "
                           "than its place at it goes in as its own bytes; other pictures are placed at it.")
                .arg(SystemPrinter::MinResolution)
                .arg(SystemPrinter::MaxResolution)
                .arg(SystemPrinter::FileResolution),
            QStringLiteral("N"))
    , m_title(QStringLiteral("title"), QStringLiteral("With --print: the title, at the top of each front."),
              QStringLiteral("TEXT"))
    , m_artist(QStringLiteral("artist"), QStringLiteral("With --print: the artist, under the title."),
               QStringLiteral("TEXT"))
    , m_spine(QStringLiteral("spine"),
              QStringLiteral("With --print: the text on every spine (default: \"ARTIST - TITLE\", or the title alone)."),
              QStringLiteral("TEXT"))
    , m_tracks(QStringLiteral("tracks"),
               QStringLiteral("With --print: a UTF-8 file of tracks, one a line, each may end in a time (4:05); "
                              "set on the back."),
               QStringLiteral("FILE"))
    , m_font(QStringLiteral("font"), QStringLiteral("With --print: the font family of the words."),
             QStringLiteral("FAMILY"))
    , m_album(QStringLiteral("album"),
              QStringLiteral("With --print: fill the covers from the album in this folder (or CUE sheet): its "
                             "pictures and words. Prints Front and Back, or the covers named, which may then "
                             "go without a picture file."),
              QStringLiteral("DIR"))
    , m_disc(QStringLiteral("disc"),
             QStringLiteral("With --album: only this disc of an album of several (default: all discs)."),
             QStringLiteral("N"))
    , m_fit(QStringLiteral("fit"),
            QStringLiteral("With --print: how a cover's picture fills it, for this run (default: as the window keeps it); "
                           "repeatable, e.g. --fit front=fill --fit back=fit."),
            QStringLiteral("KIND=stretch|fit|fill"))
    , m_cutMarks(QStringLiteral("cut-marks"), QStringLiteral("With --print: print cut and fold marks, for this run."))
    , m_noCutMarks(QStringLiteral("no-cut-marks"), QStringLiteral("With --print: print no cut marks, for this run."))
    , m_copies(QStringLiteral("copies"),
               QStringLiteral("With --print: copies of each sheet, 1 to 99 (default: as Print Setup keeps it for the printer)."),
               QStringLiteral("N"))
    , m_force(QStringLiteral("force"),
              QStringLiteral("With --print: print what the window prints after \"Print anyway\": a cover cut by the "
                             "printer's border or alignment, a paper the printer lacks, covers left out. Without it "
                             "each such warning is an error."))
{
    QCommandLineParser &p = m_parser;
    p.setApplicationDescription(
        QStringLiteral("Prints covers for disc and game cases at their true size.\n"
                       "Without options it opens its window; --print prints without one:\n"
                       "  kovra2 --print [--printer NAME] [--pdf FILE [--dpi N]] [--paper auto|letter|a4]\n"
                       "         [--title TEXT] [--artist TEXT] [--spine TEXT] [--tracks FILE] [--font FAMILY]\n"
                       "         [--fit KIND=MODE]... [--cut-marks|--no-cut-marks] [--copies N] [--force] COVERS\n"
                       "  kovra2 --print [--printer NAME] [--pdf FILE] [--paper auto|letter|a4] SET.kovra\n"
                       "  kovra2 --print --album DIR [--disc N] [--pdf FILE] ... [COVERS]\n"
                       "COVERS are any of --front, --inside and --back, or one of --dvd, --mini,\n"
                       "--psp, --ds and --slim, each with its picture file; a cover set prints the\n"
                       "covers ticked in it. Exit status: 0 when the covers were printed or written,\n"
                       "1 when nothing was, 2 for a wrong command.\n"
                       "--print prints as the window's Print does: it reads the window's fit modes,\n"
                       "cut marks, paper, the printer's alignment and Print Setup's choices, and\n"
                       "never writes them; the options below override them for one run. What the\n"
                       "window would ask about is printed as an error, unless --force is given.\n"
                       "Pictures: BMP, GIF, JPEG, PNG, TIFF or WebP (TIFF and WebP with Qt's image\n"
                       "format plugins).\n"
                       "  kovra2 [SET.kovra] [PICTURE]\n"
                       "opens the window with the cover set, and the picture in the open tab's slot."));
    p.addPositionalArgument(QStringLiteral("files"), QStringLiteral("A cover set (.kovra) and a picture to open."),
                            QStringLiteral("[SET.kovra] [PICTURE]"));
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    p.addOption(m_help);
    p.addOption(m_version);
    p.addOption(m_print);
    p.addOption(m_printer);
    p.addOption(m_pdf);
    p.addOption(m_paper);
    p.addOption(m_case);
    p.addOption(m_stock);
    p.addOption(m_bleed);
    p.addOption(m_dpi);
    for (const QCommandLineOption *words : {&m_title, &m_artist, &m_spine, &m_tracks, &m_font, &m_album, &m_disc})
        p.addOption(*words);
    for (const QCommandLineOption *choice : {&m_fit, &m_cutMarks, &m_noCutMarks, &m_copies, &m_force})
        p.addOption(*choice);
    for (CoverKind kind : CoverCatalogue::kinds()) {
        m_covers.append(QCommandLineOption(
            CommandLinePrint::optionName(kind),
            QStringLiteral("With --print: the picture for the %1 cover (BMP, GIF, JPEG, PNG, TIFF or WebP; TIFF and WebP with Qt's image format plugins).")
                .arg(CoverText::caption(kind)),
            QStringLiteral("FILE")));
        p.addOption(m_covers.last());
    }
    for (const QtOption &qt : QtOptions) {
        QCommandLineOption option(QString::fromLatin1(qt.name));
        if (qt.value)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        p.addOption(option);
    }
}

namespace {

// A reason quoting an argument stays one line: control characters in it are shown as \xNN.
QString oneLine(const QString &text)
{
    QString out;
    for (const QChar c : text)
        out += c.unicode() < 0x20 || c.unicode() == 0x7f ? QString::asprintf("\\x%02X", uint(c.unicode())) : QString(c);
    return out;
}

} // namespace

CommandLine::Parsed CommandLine::parse(const QStringList &arguments)
{
    Parsed result = parseArguments(arguments);
    if (result.command == Command::Error)
        result.error = oneLine(result.error);
    return result;
}

CommandLine::Parsed CommandLine::parseArguments(const QStringList &arguments)
{
    QCommandLineParser &p = m_parser;
    Parsed result;
    if (!p.parse(withAlbumCovers(arguments))) {
        result.command = Command::Error;
        result.error = p.errorText();
        // Qt names an unknown option without its dashes; say it as it was typed.
        const QStringList unknown = p.unknownOptionNames();
        if (!unknown.isEmpty()) {
            QStringList typed;
            for (const QString &name : unknown) {
                QString as = (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
                for (const QString &argument : arguments.mid(1)) {
                    const QString option = argument.section(QLatin1Char('='), 0, 0);
                    if (option.startsWith(QLatin1Char('-')) && QString(option).remove(QRegularExpression(QStringLiteral("^-+"))) == name) {
                        as = option;
                        break;
                    }
                }
                typed.append(as);
            }
            result.error = typed.size() == 1 ? QStringLiteral("Unknown option '%1'.").arg(typed.first())
                                             : QStringLiteral("Unknown options: %1.").arg(typed.join(QStringLiteral(", ")));
        }
        return result;
    }
    if (p.isSet(m_help))
        result.command = Command::Help;
    else if (p.isSet(m_version))
        result.command = Command::Version;
    else if (!readPrint(result))
        result.command = Command::Error;
    else if (result.command == Command::Window)
        result.files = p.positionalArguments();
    else if (result.command == Command::Print) {
        // Qt's options are for the window; the print's own Qt would abort on
        // a platform it cannot open.
        for (const QString &argument : arguments.mid(1)) {
            const QString typed = qtOptionTyped(argument);
            if (!typed.isEmpty() && p.isSet(typed.mid(typed.lastIndexOf(QLatin1Char('-')) + 1))) {
                result.command = Command::Error;
                result.error = QStringLiteral("Unknown option '%1'.").arg(typed);
                break;
            }
        }
    }
    return result;
}

// With --album a cover may be named without its picture file ("--album DIR
// --front"): the album gives it. The parser wants a value for every cover
// option, so an empty one stands in where none follows.
QStringList CommandLine::withAlbumCovers(const QStringList &arguments) const
{
    const auto named = [](const QString &argument, const QString &name) {
        return argument == QLatin1String("--") + name || argument == QLatin1Char('-') + name;
    };
    const QString album = m_album.names().constFirst();
    const bool withAlbum = std::any_of(arguments.begin(), arguments.end(), [&](const QString &a) {
        return named(a, album) || a.startsWith(QLatin1String("--") + album + QLatin1Char('='))
               || a.startsWith(QLatin1Char('-') + album + QLatin1Char('='));
    });
    if (!withAlbum)
        return arguments;
    QStringList out;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        out.append(arguments[i]);
        if (i == 0 || arguments[i] == QLatin1String("--"))
            continue;
        const bool cover = std::any_of(m_covers.begin(), m_covers.end(), [&](const QCommandLineOption &o) {
            return named(arguments[i], o.names().constFirst());
        });
        if (cover && (i + 1 == arguments.size() || arguments[i + 1].startsWith(QLatin1Char('-'))))
            out.append(QString());
    }
    return out;
}

// The options of --print; false, with the reason, when they are wrong.
bool CommandLine::readPrint(Parsed &result) const
{
    const QCommandLineParser &p = m_parser;
    QList<QCommandLineOption> printOnly{m_printer, m_pdf, m_paper, m_dpi, m_case, m_stock, m_bleed, m_artist, m_spine, m_tracks, m_font, m_album, m_disc,
                                        m_fit, m_cutMarks, m_noCutMarks, m_copies, m_force};
    printOnly += m_covers;
    // Without --print, -title stays the window system's own option.
    QList<QCommandLineOption> once = printOnly;
    once.append(m_title);
    once.removeIf([this](const QCommandLineOption &o) { return o.names() == m_fit.names(); }); // one per kind
    if (!p.isSet(m_print)) {
        for (const QCommandLineOption &option : printOnly)
            if (p.isSet(option)) {
                result.error = QStringLiteral("'--%1' is used with --print.").arg(option.names().constFirst());
                return false;
            }
        return true;
    }
    // --print FILE.kovra: the set's ticked covers.
    const QStringList files = p.positionalArguments();
    if (files.size() > 1) {
        result.error = QStringLiteral("--print takes one cover set, not %1 files ('%2').")
                           .arg(files.size())
                           .arg(files.join(QStringLiteral("', '")));
        return false;
    }
    if (!files.isEmpty()) {
        for (const QCommandLineOption &option : std::as_const(m_covers))
            if (p.isSet(option)) {
                result.error = QStringLiteral("'--%1' and a cover set cannot be used together: the set names its "
                                              "covers.")
                                   .arg(option.names().constFirst());
                return false;
            }
        result.print.coverSet = files.first();
    }
    for (const QCommandLineOption &option : once)
        if (p.values(option).size() > 1) {
            result.error = QStringLiteral("'--%1' is given more than once.").arg(option.names().constFirst());
            return false;
        }
    // An empty name (a script's unset variable) must not quietly mean "the default".
    for (const QCommandLineOption &option : {m_printer, m_pdf, m_tracks, m_font, m_album})
        if (p.isSet(option) && p.value(option).isEmpty()) {
            const QString &value = option.valueName();
            result.error = QStringLiteral("'--%1' needs a %2.")
                               .arg(option.names().constFirst(),
                                    value == QLatin1String("NAME")     ? QStringLiteral("printer name")
                                    : value == QLatin1String("FAMILY") ? QStringLiteral("font family")
                                    : value == QLatin1String("DIR")    ? QStringLiteral("folder")
                                                                       : QStringLiteral("file name"));
            return false;
        }
    CommandLinePrint::Request &request = result.print;
    request.printer = p.value(m_printer);
    request.pdf = p.value(m_pdf);
    request.title = p.value(m_title);
    request.artist = p.value(m_artist);
    request.spine = p.value(m_spine);
    request.tracks = p.value(m_tracks);
    request.font = p.value(m_font);
    request.album = p.value(m_album);
    if (p.isSet(m_disc)) {
        bool number = false;
        request.disc = p.value(m_disc).toInt(&number);
        if (request.album.isEmpty()) {
            result.error = QStringLiteral("'--disc' is used with --album.");
            return false;
        }
        if (!number || request.disc < 1) {
            result.error = QStringLiteral("'--disc' takes a disc number (1, 2, ...), not '%1'.").arg(p.value(m_disc));
            return false;
        }
    }
    if (p.isSet(m_paper)) {
        const std::optional<PaperPolicy> paper = CommandLinePrint::paperPolicy(p.value(m_paper));
        if (!paper) {
            result.error = QStringLiteral("'--paper' takes auto, letter or a4, not '%1'.").arg(p.value(m_paper));
            return false;
        }
        request.paper = *paper;
    }
    if (p.isSet(m_case)) {
        const QString value = p.value(m_case);
        const qsizetype eq = value.indexOf(QLatin1Char('='));
        request.caseKey = eq < 0 ? value : value.left(eq);
        request.caseFile = eq < 0 ? QString() : value.mid(eq + 1);
    }
    request.stock = p.value(m_stock);
    if (p.isSet(m_bleed)) {
        bool ok = false;
        const double mm = p.value(m_bleed).toDouble(&ok);
        if (!ok || mm < 0 || mm > 3) {
            result.error = QStringLiteral("'--bleed' takes 0 to 3 (millimetres), not '%1'.").arg(p.value(m_bleed));
            return false;
        }
        request.bleedMm = mm;
    }
    if (p.isSet(m_dpi)) {
        // Whole numbers only: a resolution is given as printers state theirs.
        bool number = false;
        const int dpi = p.value(m_dpi).toInt(&number);
        if (!number || dpi < SystemPrinter::MinResolution || dpi > SystemPrinter::MaxResolution) {
            result.error = QStringLiteral("'--dpi' takes a whole number from %1 to %2, not '%3'.")
                               .arg(SystemPrinter::MinResolution)
                               .arg(SystemPrinter::MaxResolution)
                               .arg(p.value(m_dpi));
            return false;
        }
        if (!p.isSet(m_pdf)) {
            result.error = QStringLiteral("'--dpi' is used with --pdf: a printer prints at its own resolution.");
            return false;
        }
        request.dpi = dpi;
    }
    for (const QString &value : p.values(m_fit)) {
        const auto fit = CommandLinePrint::fitChoice(value);
        if (!fit) {
            result.error = QStringLiteral("'--fit' takes KIND=stretch, fit or fill (KIND one of front, inside, back, "
                                          "dvd, mini, psp, ds, slim), not '%1'.").arg(value);
            return false;
        }
        request.fit.insert(fit->first, fit->second);
    }
    if (p.isSet(m_cutMarks) && p.isSet(m_noCutMarks)) {
        result.error = QStringLiteral("'--cut-marks' and '--no-cut-marks' cannot be used together.");
        return false;
    }
    if (p.isSet(m_cutMarks) || p.isSet(m_noCutMarks))
        request.cutMarks = p.isSet(m_cutMarks);
    if (p.isSet(m_copies)) {
        bool ok = false;
        const int copies = p.value(m_copies).toInt(&ok);
        if (!ok || copies < 1 || copies > 99) {
            result.error = QStringLiteral("'--copies' takes a number from 1 to 99, not '%1'.").arg(p.value(m_copies));
            return false;
        }
        request.copies = copies;
    }
    request.force = p.isSet(m_force);
    for (CoverKind kind : CoverCatalogue::kinds())
        if (p.isSet(m_covers[CoverCatalogue::index(kind)]))
            request.covers.insert(kind, p.value(m_covers[CoverCatalogue::index(kind)]));
    result.command = Command::Print;
    return true;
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

std::optional<int> CommandLine::run(int argc, char *argv[], QStringList *files)
{
    if (const std::optional<QString> why = notUtf8(argc, argv)) {
        print(stderr, QStringLiteral("kovra2: %1\n").arg(*why));
        return 1;
    }
    CommandLinePrint::Request request;
    {
        // A core application only: --help and --version work without a display.
        QCoreApplication app(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("kovra2"));
        QCoreApplication::setApplicationVersion(QStringLiteral(KOVRA_VERSION));
        CommandLine commandLine;
        const Parsed parsed = commandLine.parse(QCoreApplication::arguments());
        switch (parsed.command) {
        case Command::Window:
            if (files)
                *files = parsed.files;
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
        case Command::Print:
            request = parsed.print;
            break;
        }
    }

    // Pictures and pages need Qt's GUI classes but never a window, so no
    // display either: the offscreen platform works on a text console too.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // What a killed print left in the temporary folder goes first.
    ProcessFolders::removeLeftovers(QDir::tempPath(), SystemPrinter::SpoolPrefix);
    qtHandler = qInstallMessageHandler(onlyCritical);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("kovra2"));
    const CommandLinePrint::Outcome outcome = CommandLinePrint::run(request);
    if (outcome.status == CommandLinePrint::Done) {
        print(stdout, outcome.message + QLatin1Char('\n'));
        if (!outcome.warning.isEmpty())
            for (const QString &line : outcome.warning.split(QLatin1Char('\n')))
                print(stderr, QStringLiteral("kovra2: %1\n").arg(line));
        for (const QString &soft : outcome.soft)
            print(stderr, QStringLiteral("kovra2: %1\n").arg(soft));
    } else if (outcome.status == CommandLinePrint::Usage) {
        print(stderr, QStringLiteral("kovra2: %1\nTry 'kovra2 --help' for more information.\n").arg(outcome.message));
    } else {
        print(stderr, named(outcome.message) + QLatin1Char('\n'));
    }
    return outcome.status;
}
