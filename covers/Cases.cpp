#include "Cases.h"

#include "PaperSizes.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>

#include <cmath>

namespace {

constexpr double TwipsPerMm = 1440.0 / 25.4;

// Thrown inside one entry's reading; caught where the entry is left out.
struct Refusal
{
    QString reason;
};

[[noreturn]] void refuse(const QString &reason) { throw Refusal{reason}; }

void onlyKnownFields(const QJsonObject &object, const QStringList &known, const QString &what)
{
    for (auto it = object.begin(); it != object.end(); ++it)
        if (!known.contains(it.key()))
            refuse(QStringLiteral("%1: unknown field \"%2\"").arg(what, it.key()));
}

QString text(const QJsonObject &object, const QString &field, const QString &what, bool required = false)
{
    const QJsonValue value = object.value(field);
    if (value.isUndefined()) {
        if (required)
            refuse(QStringLiteral("%1: \"%2\" is missing").arg(what, field));
        return {};
    }
    if (!value.isString())
        refuse(QStringLiteral("%1: \"%2\" must be text").arg(what, field));
    return value.toString();
}

QStringList texts(const QJsonObject &object, const QString &field, const QString &what)
{
    QStringList out;
    const QJsonValue value = object.value(field);
    if (value.isUndefined())
        return out;
    if (!value.isArray())
        refuse(QStringLiteral("%1: \"%2\" must be a list of texts").arg(what, field));
    for (const QJsonValue &v : value.toArray()) {
        if (!v.isString())
            refuse(QStringLiteral("%1: \"%2\" must be a list of texts").arg(what, field));
        out.append(v.toString());
    }
    return out;
}

// A length: a number of millimetres, or text with its unit ("6.5 mm",
// "4.75 in"). Twips, rounded to a millionth so that inches give the exact
// twips they always have.
double length(const QJsonObject &object, const QString &field, const QString &what, bool allowZero = false)
{
    const QJsonValue value = object.value(field);
    double mm = 0;
    if (value.isDouble()) {
        mm = value.toDouble();
    } else if (value.isString()) {
        static const QRegularExpression pattern(QStringLiteral("^\\s*(-?[0-9]+(?:\\.[0-9]+)?)\\s*(mm|in)\\s*$"));
        const QRegularExpressionMatch m = pattern.match(value.toString());
        if (!m.hasMatch())
            refuse(QStringLiteral("%1: \"%2\" must be a length like \"120 mm\" or \"4.75 in\"").arg(what, field));
        mm = m.captured(1).toDouble() * (m.captured(2) == QLatin1String("in") ? 25.4 : 1.0);
    } else if (value.isUndefined()) {
        refuse(QStringLiteral("%1: \"%2\" is missing").arg(what, field));
    } else {
        refuse(QStringLiteral("%1: \"%2\" must be a length").arg(what, field));
    }
    if (!std::isfinite(mm) || mm < 0 || (mm == 0 && !allowZero))
        refuse(QStringLiteral("%1: \"%2\" must be more than 0").arg(what, field));
    if (mm > Cases::LongestMm)
        refuse(QStringLiteral("%1: \"%2\" is %3 mm, more than a sheet could hold").arg(what, field).arg(mm));
    return std::round(mm * TwipsPerMm * 1e6) / 1e6;
}

int paperNamed(const QString &name, const QString &what)
{
    for (int paper = 1; paper < 128; ++paper)
        if (PaperSizes::pageSize(paper).isValid() && PaperSizes::name(paper).compare(name, Qt::CaseInsensitive) == 0)
            return paper;
    refuse(QStringLiteral("%1: no paper called \"%2\"").arg(what, name));
}

QSizeF paperTwips(int paper)
{
    const QSizeF mm = PaperSizes::pageSize(paper).size(QPageSize::Millimeter);
    return mm * TwipsPerMm;
}

bool validKey(const QString &key)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,40}$"));
    return pattern.match(key).hasMatch();
}

CaseKind readKind(const QJsonObject &o, const QString &what)
{
    onlyKnownFields(o, {QStringLiteral("key"), QStringLiteral("name"), QStringLiteral("for"), QStringLiteral("width"),
                        QStringLiteral("height"), QStringLiteral("shape"), QStringLiteral("hole"),
                        QStringLiteral("group"), QStringLiteral("paper"), QStringLiteral("orientationFirst"),
                        QStringLiteral("panels"), QStringLiteral("sources"), QStringLiteral("note")},
                    what);
    CaseKind kind;
    kind.key = text(o, QStringLiteral("key"), what, true);
    if (!validKey(kind.key))
        refuse(QStringLiteral("%1: \"key\" must be letters, digits, - or _").arg(what));
    const QString named = QStringLiteral("kind \"%1\"").arg(kind.key);
    kind.name = text(o, QStringLiteral("name"), named);
    if (kind.name.isEmpty())
        kind.name = kind.key;
    kind.usedFor = text(o, QStringLiteral("for"), named);
    kind.size = QSizeF(length(o, QStringLiteral("width"), named), length(o, QStringLiteral("height"), named));

    const QString shape = text(o, QStringLiteral("shape"), named);
    if (shape == QLatin1String("disc")) {
        kind.shape = CaseShape::Disc;
        if (std::abs(kind.size.width() - kind.size.height()) > 1e-6)
            refuse(QStringLiteral("%1: a disc's width and height must be equal").arg(named));
        kind.hole = o.contains(QStringLiteral("hole")) ? length(o, QStringLiteral("hole"), named, true) : 0;
        if (kind.hole >= kind.size.width())
            refuse(QStringLiteral("%1: the hole must be smaller than the disc").arg(named));
    } else if (!shape.isEmpty() && shape != QLatin1String("rectangle")) {
        refuse(QStringLiteral("%1: \"shape\" must be \"rectangle\" or \"disc\"").arg(named));
    } else if (o.contains(QStringLiteral("hole"))) {
        refuse(QStringLiteral("%1: only a disc has a hole").arg(named));
    }

    const QString group = text(o, QStringLiteral("group"), named);
    if (group == QLatin1String("cd-case"))
        kind.group = PrintGroup::CdCase;
    else if (group.isEmpty() || group == QLatin1String("alone"))
        kind.group = PrintGroup::Standalone;
    else
        refuse(QStringLiteral("%1: \"group\" must be \"cd-case\" or \"alone\"").arg(named));
    const QString paper = text(o, QStringLiteral("paper"), named);
    kind.classicPaper = paper.isEmpty() ? PaperSizes::Letter : paperNamed(paper, named);
    const QJsonValue first = o.value(QStringLiteral("orientationFirst"));
    if (!first.isUndefined() && !first.isBool())
        refuse(QStringLiteral("%1: \"orientationFirst\" must be true or false").arg(named));
    kind.orientationFirst = first.toBool(false);

    // Panels without a width share what the others leave, equally.
    const QJsonValue panels = o.value(QStringLiteral("panels"));
    if (!panels.isUndefined() && !panels.isArray())
        refuse(QStringLiteral("%1: \"panels\" must be a list").arg(named));
    double fixed = 0;
    int flexible = 0;
    QList<int> flexibleAt;
    for (const QJsonValue &v : panels.toArray()) {
        const QString panelWhat = QStringLiteral("%1, panel %2").arg(named).arg(kind.panels.size() + 1);
        if (!v.isObject())
            refuse(QStringLiteral("%1 must be an object").arg(panelWhat));
        const QJsonObject p = v.toObject();
        onlyKnownFields(p, {QStringLiteral("name"), QStringLiteral("width")}, panelWhat);
        CasePanel panel{text(p, QStringLiteral("name"), panelWhat), 0};
        if (p.contains(QStringLiteral("width"))) {
            panel.width = length(p, QStringLiteral("width"), panelWhat);
            fixed += panel.width;
        } else {
            ++flexible;
            flexibleAt.append(kind.panels.size());
        }
        kind.panels.append(panel);
    }
    if (kind.panels.isEmpty()) {
        kind.panels.append(CasePanel{QString(), kind.size.width()});
    } else {
        const double left = kind.size.width() - fixed;
        if (left < -1e-6 || (flexible > 0 && left <= 0))
            refuse(QStringLiteral("%1: the panels are wider than the cover").arg(named));
        if (flexible == 0 && std::abs(left) > 1440.0 / 254.0)
            refuse(QStringLiteral("%1: the panels do not add up to the cover's width").arg(named));
        for (int i : flexibleAt)
            kind.panels[i].width = left / flexible;
    }
    kind.sources = texts(o, QStringLiteral("sources"), named);
    kind.note = text(o, QStringLiteral("note"), named);
    return kind;
}

Stock readStock(const QJsonObject &o, const QString &what, const Cases &known, const QList<CaseKind> &fileKinds)
{
    onlyKnownFields(o, {QStringLiteral("key"), QStringLiteral("brand"), QStringLiteral("part"), QStringLiteral("what"),
                        QStringLiteral("paper"), QStringLiteral("orientation"), QStringLiteral("places"), QStringLiteral("sources"),
                        QStringLiteral("note")},
                    what);
    Stock stock;
    stock.key = text(o, QStringLiteral("key"), what, true);
    if (!validKey(stock.key))
        refuse(QStringLiteral("%1: \"key\" must be letters, digits, - or _").arg(what));
    const QString named = QStringLiteral("stock \"%1\"").arg(stock.key);
    stock.brand = text(o, QStringLiteral("brand"), named, true);
    stock.part = text(o, QStringLiteral("part"), named, true);
    stock.what = text(o, QStringLiteral("what"), named);
    stock.paper = paperNamed(text(o, QStringLiteral("paper"), named, true), named);
    const QString orientation = text(o, QStringLiteral("orientation"), named);
    if (orientation == QLatin1String("landscape"))
        stock.orientation = 2;
    else if (!orientation.isEmpty() && orientation != QLatin1String("portrait"))
        refuse(QStringLiteral("%1: \"orientation\" must be \"portrait\" or \"landscape\"").arg(named));
    const QSizeF sheet = stock.orientation == 2 ? paperTwips(stock.paper).transposed() : paperTwips(stock.paper);

    const QJsonValue places = o.value(QStringLiteral("places"));
    if (!places.isArray() || places.toArray().isEmpty())
        refuse(QStringLiteral("%1: \"places\" must list the covers' places").arg(named));
    for (const QJsonValue &v : places.toArray()) {
        const QString placeWhat = QStringLiteral("%1, place %2").arg(named).arg(stock.places.size() + 1);
        if (!v.isObject())
            refuse(QStringLiteral("%1 must be an object").arg(placeWhat));
        const QJsonObject p = v.toObject();
        onlyKnownFields(p, {QStringLiteral("kind"), QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("width"),
                            QStringLiteral("height"), QStringLiteral("folds")},
                        placeWhat);
        const QString key = text(p, QStringLiteral("kind"), placeWhat, true);
        const CaseKind *kind = known.kind(key);
        for (const CaseKind &k : fileKinds)
            if (k.key == key)
                kind = &k;
        if (!kind)
            refuse(QStringLiteral("%1: no kind \"%2\"").arg(placeWhat, key));
        // A stock's cover may differ a little from the kind's own size (an
        // inlay a few millimetres wider, with its folds where its perforation is).
        const QRectF rect(length(p, QStringLiteral("x"), placeWhat, true), length(p, QStringLiteral("y"), placeWhat, true),
                          p.contains(QStringLiteral("width")) ? length(p, QStringLiteral("width"), placeWhat) : kind->size.width(),
                          p.contains(QStringLiteral("height")) ? length(p, QStringLiteral("height"), placeWhat) : kind->size.height());
        QList<double> folds;
        const QJsonValue foldList = p.value(QStringLiteral("folds"));
        if (!foldList.isUndefined() && !foldList.isArray())
            refuse(QStringLiteral("%1: \"folds\" must be a list of lengths").arg(placeWhat));
        for (const QJsonValue &f : foldList.toArray()) {
            const double at = length(QJsonObject{{QStringLiteral("fold"), f}}, QStringLiteral("fold"), placeWhat);
            if (at >= rect.width() || (!folds.isEmpty() && at <= folds.last()))
                refuse(QStringLiteral("%1: the folds must run left to right inside the cover").arg(placeWhat));
            folds.append(at);
        }
        const double slack = 1440.0 / 254.0;
        if (rect.right() > sheet.width() + slack || rect.bottom() > sheet.height() + slack)
            refuse(QStringLiteral("%1: the %2 reaches past the sheet").arg(placeWhat, kind->name));
        for (qsizetype i = 0; i < stock.places.size(); ++i)
            if (stock.places[i].rect.adjusted(slack, slack, -slack, -slack).intersects(rect))
                refuse(QStringLiteral("%1 overlaps place %2").arg(placeWhat).arg(i + 1));
        stock.places.append(StockPlace{key, rect, folds});
    }
    stock.sources = texts(o, QStringLiteral("sources"), named);
    stock.note = text(o, QStringLiteral("note"), named);
    return stock;
}

QList<CaseLeftOut> readLeftOut(const QJsonValue &value, const QString &nameField, const QString &what)
{
    QList<CaseLeftOut> out;
    if (value.isUndefined())
        return out;
    if (!value.isArray())
        refuse(QStringLiteral("\"%1\" must be a list").arg(what));
    for (const QJsonValue &v : value.toArray()) {
        const QJsonObject o = v.toObject();
        QString name = o.value(nameField).toString();
        if (nameField == QLatin1String("brand"))
            name += QLatin1Char(' ') + o.value(QStringLiteral("part")).toString() + QStringLiteral(" (")
                    + o.value(QStringLiteral("what")).toString() + QLatin1Char(')');
        out.append(CaseLeftOut{name, o.value(QStringLiteral("reason")).toString()});
    }
    return out;
}

int lineOf(const QByteArray &json, int offset)
{
    return static_cast<int>(json.left(offset).count('\n')) + 1;
}

// The line an entry's key is given on, so that a user is sent to the entry
// that was refused; 0 when it cannot be told.
int lineOfKey(const QByteArray &json, const QString &key)
{
    if (key.isEmpty())
        return 0;
    const QRegularExpression pattern(QStringLiteral("\"key\"\\s*:\\s*\"%1\"").arg(QRegularExpression::escape(key)));
    const QString text = QString::fromUtf8(json);
    const QRegularExpressionMatch m = pattern.match(text);
    return m.hasMatch() ? static_cast<int>(QStringView(text).left(m.capturedStart()).count(QLatin1Char('\n'))) + 1 : 0;
}

} // namespace

QList<double> CaseKind::folds() const
{
    QList<double> out;
    double at = 0;
    for (qsizetype i = 0; i + 1 < panels.size(); ++i) {
        at += panels[i].width;
        out.append(at);
    }
    return out;
}

QString CaseProblem::text() const
{
    return line > 0 ? QStringLiteral("%1, line %2: %3").arg(file).arg(line).arg(reason)
                    : QStringLiteral("%1: %2").arg(file, reason);
}

const Cases &Cases::shipped()
{
    static const Cases cases = [] {
        Cases c;
        QFile file(QStringLiteral(":/kovra2/cases.json"));
        if (file.open(QIODevice::ReadOnly))
            c.add(file.readAll(), QString());
        // The eight are the program's own: their rows must be there whatever
        // the data says, or every plan would be wrong.
        static const char *const keys[] = {"Front", "Inside", "Back", "DVD", "Mini", "PSP", "DS", "SLIM"};
        for (CoverKind k : CoverCatalogue::kinds()) {
            const QString key = QString::fromLatin1(keys[CoverCatalogue::index(k)]);
            auto it = std::find_if(c.m_kinds.begin(), c.m_kinds.end(), [&](const CaseKind &ck) { return ck.key == key; });
            if (it == c.m_kinds.end())
                qFatal("the program's case data has no kind %s", qPrintable(key));
            it->catalogueKind = k;
        }
        return c;
    }();
    return cases;
}

QString Cases::userDirectory()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/kovra2/cases");
}

Cases Cases::read(const QString &dir)
{
    Cases cases = shipped();
    const QDir folder(dir);
    const QStringList names = folder.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Readable, QDir::Name);
    for (const QString &name : names) {
        QFile file(folder.filePath(name));
        if (file.size() > 1024 * 1024) {
            cases.m_problems.append(CaseProblem{file.fileName(), 0, QStringLiteral("larger than 1 MB")});
            continue;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            cases.m_problems.append(CaseProblem{file.fileName(), 0, file.errorString()});
            continue;
        }
        cases.add(file.readAll(), file.fileName());
    }
    return cases;
}

const Cases &Cases::installed()
{
    static const Cases cases = read(userDirectory());
    return cases;
}

void Cases::add(const QByteArray &json, const QString &origin)
{
    const QString file = origin.isEmpty() ? QStringLiteral("the program's own case data") : origin;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError) {
        m_problems.append(CaseProblem{file, lineOf(json, error.offset), error.errorString()});
        return;
    }
    if (!doc.isObject()) {
        m_problems.append(CaseProblem{file, 0, QStringLiteral("not a case file: it must be one object")});
        return;
    }
    const QJsonObject root = doc.object();
    QList<CaseKind> kinds;
    QList<Stock> stocks;
    QString entryKey; // the entry being read, to find its line when it is refused
    try {
        onlyKnownFields(root, {QStringLiteral("format"), QStringLiteral("kinds"), QStringLiteral("stock"),
                               QStringLiteral("leftOut"), QStringLiteral("stockWithoutNumbers")},
                        QStringLiteral("the file"));
        if (root.value(QStringLiteral("format")).toInt(1) != 1)
            refuse(QStringLiteral("written for a later version of Kovra 2"));
        for (const QString &field : {QStringLiteral("kinds"), QStringLiteral("stock")})
            if (root.contains(field) && !root.value(field).isArray())
                refuse(QStringLiteral("\"%1\" must be a list").arg(field));
        int n = 0;
        for (const QJsonValue &v : root.value(QStringLiteral("kinds")).toArray()) {
            const QString what = QStringLiteral("kind %1").arg(++n);
            entryKey = v.toObject().value(QStringLiteral("key")).toString();
            if (!v.isObject())
                refuse(QStringLiteral("%1 must be an object").arg(what));
            CaseKind kind = readKind(v.toObject(), what);
            kind.origin = origin;
            if (this->kind(kind.key) || std::any_of(kinds.begin(), kinds.end(), [&](const CaseKind &k) { return k.key == kind.key; }))
                refuse(QStringLiteral("kind \"%1\" is there already").arg(kind.key));
            kinds.append(kind);
        }
        n = 0;
        for (const QJsonValue &v : root.value(QStringLiteral("stock")).toArray()) {
            const QString what = QStringLiteral("stock %1").arg(++n);
            entryKey = v.toObject().value(QStringLiteral("key")).toString();
            if (!v.isObject())
                refuse(QStringLiteral("%1 must be an object").arg(what));
            Stock stock = readStock(v.toObject(), what, *this, kinds);
            stock.origin = origin;
            if (this->stock(stock.key) || std::any_of(stocks.begin(), stocks.end(), [&](const Stock &s) { return s.key == stock.key; }))
                refuse(QStringLiteral("stock \"%1\" is there already").arg(stock.key));
            stocks.append(stock);
        }
        entryKey.clear();
        m_leftOut.append(readLeftOut(root.value(QStringLiteral("leftOut")), QStringLiteral("name"), QStringLiteral("leftOut")));
        m_stockWithoutNumbers.append(
            readLeftOut(root.value(QStringLiteral("stockWithoutNumbers")), QStringLiteral("brand"), QStringLiteral("stockWithoutNumbers")));
    } catch (const Refusal &refusal) {
        // One bad entry makes the whole file suspect: a user fixes it and
        // gets all of it, rather than half a stock's places.
        m_problems.append(CaseProblem{file, lineOfKey(json, entryKey), refusal.reason});
        return;
    }
    m_kinds.append(kinds);
    m_stocks.append(stocks);
}

const CaseKind *Cases::kind(const QString &key) const
{
    for (const CaseKind &k : m_kinds)
        if (k.key == key)
            return &k;
    return nullptr;
}

const CaseKind &Cases::kind(CoverKind kind) const
{
    for (const CaseKind &k : m_kinds)
        if (k.catalogueKind == kind)
            return k;
    qFatal("no case data for a catalogue kind");
}

const Stock *Cases::stock(const QString &key) const
{
    for (const Stock &s : m_stocks)
        if (s.key == key)
            return &s;
    return nullptr;
}

QList<const CaseKind *> Cases::moreKinds() const
{
    QList<const CaseKind *> out;
    for (const CaseKind &k : m_kinds)
        if (!k.catalogueKind)
            out.append(&k);
    return out;
}
