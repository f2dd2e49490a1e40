#include "PdfProbe.h"

#include <QFile>
#include <QMap>
#include <QPolygonF>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QVariant>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>

namespace {

// A PDF object, just enough of it: numbers, names, references, arrays, dictionaries.
struct Obj
{
    enum Kind { Null, Number, Name, Ref, Array, Dict, String, Other } kind = Null;
    double number = 0;
    QByteArray text; // name (with '/'), string, or other token
    int ref = 0;
    QList<Obj> items;
    QMap<QByteArray, Obj> dict;

    const Obj &operator[](const char *key) const
    {
        static const Obj none;
        auto it = dict.find(key);
        return it == dict.end() ? none : *it;
    }
};

class Lexer
{
public:
    Lexer(const QByteArray &data, qsizetype pos) : d(&data), p(pos) {}
    qsizetype pos() const { return p; }

    void skipSpace()
    {
        while (p < d->size()) {
            const char c = (*d)[p];
            if (c == '%') {
                while (p < d->size() && (*d)[p] != '\n' && (*d)[p] != '\r')
                    ++p;
            } else if (c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0') {
                ++p;
            } else {
                break;
            }
        }
    }

    QByteArray token()
    {
        skipSpace();
        if (p >= d->size())
            return {};
        const char c = (*d)[p];
        if (c == '<' && p + 1 < d->size() && (*d)[p + 1] == '<') { p += 2; return "<<"; }
        if (c == '>' && p + 1 < d->size() && (*d)[p + 1] == '>') { p += 2; return ">>"; }
        if (c == '[' || c == ']' || c == '{' || c == '}') { ++p; return QByteArray(1, c); }
        if (c == '(') {
            const qsizetype start = p;
            int depth = 0;
            for (; p < d->size(); ++p) {
                if ((*d)[p] == '\\') { ++p; continue; }
                if ((*d)[p] == '(') ++depth;
                if ((*d)[p] == ')' && --depth == 0) { ++p; break; }
            }
            return d->mid(start, p - start);
        }
        if (c == '<') {
            const qsizetype start = p;
            while (p < d->size() && (*d)[p] != '>')
                ++p;
            ++p;
            return d->mid(start, p - start);
        }
        const qsizetype start = p;
        if (c == '/')
            ++p;
        while (p < d->size() && !QByteArray(" \n\r\t\f/[]<>(){}%").contains((*d)[p]) && (*d)[p] != '\0')
            ++p;
        return d->mid(start, p - start);
    }

    Obj object()
    {
        return fromToken(token());
    }

    Obj fromToken(const QByteArray &t)
    {
        Obj o;
        if (t == "<<") {
            o.kind = Obj::Dict;
            for (;;) {
                const QByteArray key = token();
                if (key == ">>" || key.isEmpty())
                    break;
                o.dict.insert(key, object());
            }
        } else if (t == "[") {
            o.kind = Obj::Array;
            for (;;) {
                const QByteArray item = token();
                if (item == "]" || item.isEmpty())
                    break;
                o.items.append(fromToken(item));
            }
            // "n 0 R" inside arrays
            QList<Obj> folded;
            for (int i = 0; i < o.items.size(); ++i) {
                if (i + 2 < o.items.size() && o.items[i].kind == Obj::Number && o.items[i + 1].kind == Obj::Number
                    && o.items[i + 2].kind == Obj::Other && o.items[i + 2].text == "R") {
                    Obj r;
                    r.kind = Obj::Ref;
                    r.ref = static_cast<int>(o.items[i].number);
                    folded.append(r);
                    i += 2;
                } else {
                    folded.append(o.items[i]);
                }
            }
            o.items = folded;
        } else if (t.startsWith('/')) {
            o.kind = Obj::Name;
            o.text = t;
        } else if (t.startsWith('(') || t.startsWith('<')) {
            o.kind = Obj::String;
            o.text = t;
        } else {
            bool ok = false;
            const double n = t.toDouble(&ok);
            if (ok) {
                // A reference: "n g R"
                const qsizetype save = p;
                const QByteArray g = token();
                const QByteArray r = token();
                bool gok = false;
                g.toInt(&gok);
                if (gok && r == "R") {
                    o.kind = Obj::Ref;
                    o.ref = static_cast<int>(n);
                    return o;
                }
                p = save;
                o.kind = Obj::Number;
                o.number = n;
            } else {
                o.kind = Obj::Other;
                o.text = t;
            }
        }
        return o;
    }

private:
    const QByteArray *d;
    qsizetype p;
};

class Document
{
public:
    explicit Document(QByteArray data) : m_data(std::move(data)) {}

    bool indexObjects()
    {
        // qpdf's QDF output starts every object on its own line; streams are
        // skipped by their lengths, so the binary inside them is never scanned.
        qsizetype pos = 0;
        for (;;) {
            const qsizetype at = m_data.indexOf(" 0 obj", pos);
            if (at < 0)
                break;
            qsizetype start = at;
            while (start > 0 && std::isdigit(static_cast<unsigned char>(m_data[start - 1])))
                --start;
            if (start > 0 && m_data[start - 1] != '\n' && m_data[start - 1] != '\r') {
                pos = at + 6;
                continue;
            }
            const int number = m_data.mid(start, at - start).toInt();
            Lexer lex(m_data, at + 6);
            Entry e;
            e.object = lex.object();
            const qsizetype afterObject = lex.pos();
            Lexer peek(m_data, afterObject);
            if (peek.token() == "stream") {
                qsizetype s = peek.pos();
                if (s < m_data.size() && m_data[s] == '\r') ++s;
                if (s < m_data.size() && m_data[s] == '\n') ++s;
                e.streamStart = s;
                const Obj &len = e.object["/Length"];
                if (len.kind == Obj::Number) {
                    e.streamLength = static_cast<qsizetype>(len.number);
                    pos = s + e.streamLength;
                } else {
                    // The length is an object written after the stream; find the end marker.
                    const qsizetype end = m_data.indexOf("\nendstream", s);
                    e.streamLength = end < 0 ? 0 : end - s;
                    pos = end < 0 ? m_data.size() : end;
                }
            } else {
                pos = afterObject;
            }
            m_objects.insert(number, e);
        }
        return !m_objects.isEmpty();
    }

    const Obj &resolve(const Obj &o) const
    {
        if (o.kind != Obj::Ref)
            return o;
        auto it = m_objects.find(o.ref);
        static const Obj none;
        return it == m_objects.end() ? none : it->object;
    }

    QByteArray stream(int number) const
    {
        auto it = m_objects.find(number);
        if (it == m_objects.end() || it->streamStart < 0)
            return {};
        return m_data.mid(it->streamStart, it->streamLength);
    }

    QList<int> pageNumbers() const
    {
        QList<int> pages;
        // The page tree from the catalogue, in order.
        for (auto it = m_objects.begin(); it != m_objects.end(); ++it) {
            if (resolve(it->object["/Type"]).text == "/Catalog") {
                collect(it->object["/Pages"], pages);
                break;
            }
        }
        return pages;
    }

    const Obj &object(int number) const
    {
        static const Obj none;
        auto it = m_objects.find(number);
        return it == m_objects.end() ? none : it->object;
    }

private:
    void collect(const Obj &node, QList<int> &pages) const
    {
        if (node.kind != Obj::Ref)
            return;
        const Obj &o = resolve(node);
        if (resolve(o["/Type"]).text == "/Page") {
            pages.append(node.ref);
            return;
        }
        for (const Obj &kid : resolve(o["/Kids"]).items)
            collect(kid, pages);
    }

    struct Entry
    {
        Obj object;
        qsizetype streamStart = -1;
        qsizetype streamLength = 0;
    };
    QByteArray m_data;
    QMap<int, Entry> m_objects;
};

QRectF box(const Obj &o)
{
    if (o.kind != Obj::Array || o.items.size() != 4)
        return {};
    return QRectF(QPointF(o.items[0].number, o.items[1].number), QPointF(o.items[2].number, o.items[3].number));
}

using Clip = std::optional<QRectF>;

Clip narrowed(const Clip &clip, const QRectF &by)
{
    return clip ? clip->intersected(by) : by;
}

void runContent(const Document &doc, const QByteArray &content, const Obj &resources, QTransform ctm,
                Clip clip, QList<PdfProbe::Image> &images, QList<PdfProbe::Stroke> &strokes, int depth)
{
    if (depth > 8)
        return;
    struct State { QTransform ctm; Clip clip; double lineWidth; };
    QList<State> stack;
    double lineWidth = 1;
    QList<PdfProbe::Stroke> path; // the straight pieces of the path being built, on the page
    QList<QPointF> points;        // every point of it, on the page, for a clip's bounds
    bool clipPending = false;
    QPointF current, subpathStart;
    const auto widthOnPage = [&] { return lineWidth * std::sqrt(std::abs(ctm.determinant())); };
    QList<double> operands;
    QByteArray lastName;
    Lexer lex(content, 0);
    for (;;) {
        const QByteArray t = lex.token();
        if (t.isEmpty())
            break;
        if (t == "BI") { // inline image: skip to EI
            const qsizetype end = content.indexOf("EI", lex.pos());
            if (end < 0)
                break;
            lex = Lexer(content, end + 2);
            continue;
        }
        bool ok = false;
        const double n = t.toDouble(&ok);
        if (ok) {
            operands.append(n);
            continue;
        }
        if (t.startsWith('/')) {
            lastName = t;
            continue;
        }
        const auto arg = [&](int i, int count) { return operands[operands.size() - count + i]; };
        const auto endPath = [&] {
            // A clip takes effect once the path is ended; its bounds are
            // exact for the axis-aligned rectangles a cover is clipped to.
            if (clipPending && !points.isEmpty())
                clip = narrowed(clip, QPolygonF(points).boundingRect());
            clipPending = false;
            path.clear();
            points.clear();
        };
        if (t == "q") {
            stack.append({ctm, clip, lineWidth});
        } else if (t == "Q") {
            if (!stack.isEmpty()) {
                const State s = stack.takeLast();
                ctm = s.ctm;
                clip = s.clip;
                lineWidth = s.lineWidth;
            }
        } else if (t == "w" && !operands.isEmpty()) {
            lineWidth = operands.last();
        } else if (t == "m" && operands.size() >= 2) {
            current = subpathStart = ctm.map(QPointF(arg(0, 2), arg(1, 2)));
            points.append(current);
        } else if (t == "l" && operands.size() >= 2) {
            const QPointF to = ctm.map(QPointF(arg(0, 2), arg(1, 2)));
            path.append({QLineF(current, to), widthOnPage()});
            points.append(to);
            current = to;
        } else if ((t == "c" && operands.size() >= 6) || ((t == "v" || t == "y") && operands.size() >= 4)) {
            const int count = t == "c" ? 3 : 2;
            for (int i = 0; i < count; ++i)
                points.append(ctm.map(QPointF(arg(2 * i, 2 * count), arg(2 * i + 1, 2 * count))));
            current = points.last();
        } else if (t == "h") {
            if (current != subpathStart)
                path.append({QLineF(current, subpathStart), widthOnPage()});
            current = subpathStart;
        } else if (t == "re" && operands.size() >= 4) {
            const double x = arg(0, 4), y = arg(1, 4), w = arg(2, 4), h = arg(3, 4);
            const QPointF a = ctm.map(QPointF(x, y)), b = ctm.map(QPointF(x + w, y)), c = ctm.map(QPointF(x + w, y + h)),
                          d = ctm.map(QPointF(x, y + h));
            for (const QLineF &side : {QLineF(a, b), QLineF(b, c), QLineF(c, d), QLineF(d, a)})
                path.append({side, widthOnPage()});
            points << a << b << c << d;
            current = subpathStart = a;
        } else if (t == "W" || t == "W*") {
            clipPending = true;
        } else if (t == "S" || t == "s" || t == "B" || t == "B*" || t == "b" || t == "b*") {
            if ((t == "s" || t == "b" || t == "b*") && current != subpathStart)
                path.append({QLineF(current, subpathStart), widthOnPage()});
            strokes += path;
            endPath();
        } else if (t == "f" || t == "F" || t == "f*" || t == "n") {
            endPath();
        } else if (t == "cm" && operands.size() >= 6) {
            const auto *m = operands.constData() + operands.size() - 6;
            ctm = QTransform(m[0], m[1], m[2], m[3], m[4], m[5]) * ctm;
        } else if (t == "Do") {
            const Obj &xobjects = doc.resolve(doc.resolve(resources)["/XObject"]);
            const Obj &ref = xobjects[lastName.constData()];
            const Obj &x = doc.resolve(ref);
            const QByteArray subtype = doc.resolve(x["/Subtype"]).text;
            if (subtype == "/Image") {
                PdfProbe::Image image;
                image.matrix = ctm;
                image.clip = clip;
                image.width = static_cast<int>(doc.resolve(x["/Width"]).number);
                image.height = static_cast<int>(doc.resolve(x["/Height"]).number);
                const Obj &cs = doc.resolve(x["/ColorSpace"]);
                image.colorSpace = QString::fromLatin1(cs.kind == Obj::Array && !cs.items.isEmpty() ? cs.items[0].text : cs.text);
                const Obj &filter = doc.resolve(x["/Filter"]);
                image.filter = QString::fromLatin1(filter.kind == Obj::Array && !filter.items.isEmpty() ? filter.items[0].text : filter.text);
                images.append(image);
            } else if (subtype == "/Form" && ref.kind == Obj::Ref) {
                QTransform formCtm = ctm;
                const Obj &m = doc.resolve(x["/Matrix"]);
                if (m.kind == Obj::Array && m.items.size() == 6)
                    formCtm = QTransform(m.items[0].number, m.items[1].number, m.items[2].number, m.items[3].number,
                                         m.items[4].number, m.items[5].number) * ctm;
                const Obj &formResources = x["/Resources"].kind == Obj::Null ? resources : x["/Resources"];
                // A form draws only inside its box.
                const QRectF formBox = box(doc.resolve(x["/BBox"]));
                const Clip formClip = formBox.isNull() ? clip : narrowed(clip, formCtm.mapRect(formBox.normalized()));
                runContent(doc, doc.stream(ref.ref), formResources, formCtm, formClip, images, strokes, depth + 1);
            }
        }
        operands.clear();
    }
}

} // namespace

PdfProbe PdfProbe::read(const QString &file)
{
    PdfProbe probe;
    QTemporaryDir tmp;
    const QString normalised = tmp.filePath(QStringLiteral("qdf.pdf"));
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), {QStringLiteral("--qdf"), QStringLiteral("--object-streams=disable"), file, normalised});
    if (!qpdf.waitForFinished(30000) || (qpdf.exitCode() != 0 && qpdf.exitCode() != 3)) {
        probe.error = QStringLiteral("qpdf failed: ") + QString::fromLocal8Bit(qpdf.readAllStandardError());
        return probe;
    }
    QFile f(normalised);
    if (!f.open(QIODevice::ReadOnly)) {
        probe.error = QStringLiteral("no normalised file");
        return probe;
    }
    Document doc(f.readAll());
    if (!doc.indexObjects()) {
        probe.error = QStringLiteral("no objects");
        return probe;
    }
    for (int number : doc.pageNumbers()) {
        const Obj &page = doc.object(number);
        Page p;
        p.mediaBox = box(doc.resolve(page["/MediaBox"]));
        p.rotate = static_cast<int>(doc.resolve(page["/Rotate"]).number);
        const Obj &contents = doc.resolve(page["/Contents"]);
        QByteArray content;
        if (page["/Contents"].kind == Obj::Ref && contents.kind == Obj::Dict)
            content = doc.stream(page["/Contents"].ref);
        else if (contents.kind == Obj::Array)
            for (const Obj &part : contents.items)
                content += doc.stream(part.ref) + '\n';
        runContent(doc, content, page["/Resources"], QTransform(), Clip(), p.images, p.strokes, 0);
        probe.pages.append(p);
    }
    return probe;
}
