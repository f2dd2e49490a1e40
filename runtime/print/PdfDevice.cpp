#include "PdfDevice.h"

#include "JpegEncoder.h"
#include "LaidOutWords.h"
#include "PaperSizes.h"
#include "PictureCodec.h"

#include <QIODevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QHash>
#include <QMutex>
#include <QRawFont>

#include <cairo-pdf.h>
#include <cairo.h>
#include <cairo-ft.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <climits>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <optional>
#include <vector>

#include <jpeglib.h>

namespace {

constexpr double PointsPerInch = 72.0;

cairo_matrix_t toCairo(const QTransform &t)
{
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.m11(), t.m12(), t.m21(), t.m22(), t.dx(), t.dy());
    return m;
}

void appendPath(cairo_t *cr, const QPainterPath &path)
{
    cairo_new_path(cr);
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            cairo_move_to(cr, e.x, e.y);
            break;
        case QPainterPath::LineToElement:
            cairo_line_to(cr, e.x, e.y);
            break;
        case QPainterPath::CurveToElement: {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element end = path.elementAt(i + 2);
            cairo_curve_to(cr, e.x, e.y, c2.x, c2.y, end.x, end.y);
            i += 2;
            break;
        }
        case QPainterPath::CurveToDataElement:
            break;
        }
    }
}

void setColor(cairo_t *cr, const QColor &c, double opacity)
{
    cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF() * opacity);
}

void releaseBytes(void *bytes)
{
    delete static_cast<QByteArray *>(bytes);
}

// The font file behind a font Qt shaped with, found as Qt found it: through
// fontconfig, by family and style.
struct FontFile
{
    QByteArray path;
    int index = 0;
};

std::optional<FontFile> matchFontFile(const QRawFont &font)
{
    FcPattern *pattern = FcPatternCreate();
    const QByteArray family = font.familyName().toUtf8();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(family.constData()));
    const QByteArray style = font.styleName().toUtf8();
    if (!style.isEmpty())
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8 *>(style.constData()));
    FcPatternAddInteger(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(font.weight()));
    FcPatternAddInteger(pattern, FC_SLANT, font.style() == QFont::StyleNormal ? FC_SLANT_ROMAN : FC_SLANT_ITALIC);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern *match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return std::nullopt;
    std::optional<FontFile> file;
    bool sameFamily = false;
    FcChar8 *name = nullptr;
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &name) == FcResultMatch; ++i)
        sameFamily = sameFamily || QString::fromUtf8(reinterpret_cast<const char *>(name)).compare(font.familyName(), Qt::CaseInsensitive) == 0;
    FcChar8 *path = nullptr;
    int index = 0;
    // Another family's glyph numbers would draw other letters.
    if (sameFamily && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        file = FontFile{QByteArray(reinterpret_cast<const char *>(path)), index};
    }
    FcPatternDestroy(match);
    return file;
}

// Looked up once a process: the fonts installed do not change under a running job.
std::optional<FontFile> fontFileOf(const QRawFont &font, const QString &key)
{
    static QMutex lock;
    static QHash<QString, std::optional<FontFile>> known;
    const QMutexLocker held(&lock);
    if (const auto found = known.constFind(key); found != known.constEnd())
        return *found;
    const std::optional<FontFile> file = matchFontFile(font);
    known.insert(key, file);
    return file;
}

FT_Library freetype()
{
    static FT_Library library = [] {
        FT_Library l = nullptr;
        return FT_Init_FreeType(&l) == 0 ? l : nullptr;
    }();
    return library;
}

QMutex &freetypeLock()
{
    static QMutex lock;
    return lock;
}

const cairo_user_data_key_t FaceKey{};

void releaseFace(void *face)
{
    const QMutexLocker held(&freetypeLock());
    FT_Done_Face(static_cast<FT_Face>(face));
}

struct HeaderErrors
{
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

} // namespace

class PdfPaintEngine : public QPaintEngine
{
public:
    PdfPaintEngine(PdfDevice *device, QIODevice *out)
        : QPaintEngine(PrimitiveTransform | PixmapTransform | PainterPaths | AlphaBlend
                       | ConstantOpacity | Antialiasing | PatternTransform)
        , m_device(device)
        , m_out(out)
    {
        m_surface = cairo_pdf_surface_create_for_stream(&PdfPaintEngine::write, this, 612, 792);
        cairo_pdf_surface_restrict_to_version(m_surface, CAIRO_PDF_VERSION_1_5);
        m_cr = cairo_create(m_surface);
    }

    ~PdfPaintEngine() override
    {
        for (cairo_font_face_t *face : std::as_const(m_faces))
            if (face)
                cairo_font_face_destroy(face);
        if (m_cr)
            cairo_destroy(m_cr);
        if (m_surface)
            cairo_surface_destroy(m_surface);
        releaseHeld();
    }

    bool begin(QPaintDevice *) override { return m_cr != nullptr; }
    bool end() override { return true; }
    Type type() const override { return Type(User + 17); }

    void updateState(const QPaintEngineState &state) override
    {
        const DirtyFlags flags = state.state();
        if (flags & DirtyTransform)
            m_transform = state.transform();
        if (flags & DirtyPen)
            m_pen = state.pen();
        if (flags & DirtyBrush)
            m_brush = state.brush();
        if (flags & DirtyOpacity)
            m_opacity = state.opacity();
        if (flags & DirtyHints)
            m_hints = state.renderHints();
        if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled | DirtyTransform))
            m_clip = clipOf(*painter());
    }

    void drawPath(const QPainterPath &path) override
    {
        if (m_brush.style() != Qt::NoBrush) {
            if (m_brush.style() == Qt::SolidPattern) {
                begin(m_transform, m_clip);
                appendPath(m_cr, path);
                cairo_set_fill_rule(m_cr, path.fillRule() == Qt::WindingFill ? CAIRO_FILL_RULE_WINDING
                                                                            : CAIRO_FILL_RULE_EVEN_ODD);
                setColor(m_cr, m_brush.color(), m_opacity);
                cairo_fill(m_cr);
                cairo_restore(m_cr);
            } else {
                fillAsPixels(path);
            }
        }
        if (m_pen.style() != Qt::NoPen)
            stroke(path);
    }

    void drawPolygon(const QPointF *points, int count, PolygonDrawMode mode) override
    {
        QPainterPath path;
        path.setFillRule(mode == WindingMode ? Qt::WindingFill : Qt::OddEvenFill);
        if (count > 0)
            path.moveTo(points[0]);
        for (int i = 1; i < count; ++i)
            path.lineTo(points[i]);
        if (mode == PolylineMode) {
            if (m_pen.style() != Qt::NoPen)
                stroke(path);
            return;
        }
        path.closeSubpath();
        drawPath(path);
    }

    void drawPixmap(const QRectF &r, const QPixmap &pm, const QRectF &sr) override
    {
        drawImage(r, pm.toImage(), sr, Qt::AutoColor);
    }

    void drawImage(const QRectF &r, const QImage &image, const QRectF &sr, Qt::ImageConversionFlags) override
    {
        QImage source = sr == QRectF(image.rect()) ? image : image.copy(sr.toAlignedRect());
        const bool alpha = source.hasAlphaChannel();
        source = source.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        if (source.isNull())
            return;
        QByteArray jpeg;
        if (!alpha && !(m_hints & QPainter::LosslessImageRendering))
            jpeg = JpegEncoder::encode(source);
        cairo_surface_t *surface = cairo_image_surface_create_for_data(
            const_cast<uchar *>(source.constBits()), alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, source.width(),
            source.height(), int(source.bytesPerLine()));
        if (!jpeg.isEmpty())
            attachJpeg(surface, jpeg);
        paintSurface(surface, source.size(), r, m_transform, m_clip, m_opacity,
                     m_hints & QPainter::SmoothPixmapTransform);
        hold(surface, source);
    }

    bool drawJpeg(QPainter &painter, const QRectF &target, const QByteArray &jpeg)
    {
        // cairo places a picture by its bitmap's size but embeds the JPEG
        // bytes with the JPEG's own: a one-pixel bitmap stretched over the
        // target carries them. One of the picture's size would cost nothing
        // to draw but be copied whole when released.
        cairo_surface_t *surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
        if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(surface);
            return false;
        }
        attachJpeg(surface, jpeg);
        paintSurface(surface, QSize(1, 1), target, painter.combinedTransform(), clipOf(painter), painter.opacity(),
                     painter.testRenderHint(QPainter::SmoothPixmapTransform));
        hold(surface, QImage());
        return true;
    }

    bool drawWords(QPainter &painter, const LaidOutWords &words, const QTransform &mmToDevice)
    {
        const QTransform device = painter.combinedTransform();
        const std::optional<QPainterPath> clip = clipOf(painter);
        for (const WordRun &run : words.runs) {
            cairo_font_face_t *face = faceFor(run.glyphs.rawFont());
            if (!face) {
                // No file to embed (a font made in memory): its outlines, still vector.
                begin(mmToDevice * device, clip);
                appendPath(m_cr, LaidOutWords::outlineOf(run));
                cairo_set_fill_rule(m_cr, CAIRO_FILL_RULE_WINDING);
                setColor(m_cr, run.color, m_opacity);
                cairo_fill(m_cr);
                cairo_restore(m_cr);
                continue;
            }
            const QList<quint32> indexes = run.glyphs.glyphIndexes();
            const QList<QPointF> positions = run.glyphs.positions();
            std::vector<cairo_glyph_t> glyphs;
            for (qsizetype i = 0; i < indexes.size() && i < positions.size(); ++i)
                glyphs.push_back(cairo_glyph_t{indexes[i], positions[i].x(), positions[i].y()});
            if (glyphs.empty())
                continue;
            const auto setFont = [&] {
                cairo_set_font_face(m_cr, face);
                cairo_set_font_size(m_cr, run.glyphs.rawFont().pixelSize());
                cairo_font_options_t *options = cairo_font_options_create();
                cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
                cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
                cairo_set_font_options(m_cr, options);
                cairo_font_options_destroy(options);
            };
            // The run's own units: its font size and positions as Qt gave them.
            const QTransform toDevice = run.toCover * mmToDevice * device;
            if (run.effect == WordRun::Effect::Shadow) {
                begin(run.toCover * QTransform::fromTranslate(run.effectMm, run.effectMm) * mmToDevice * device, clip);
                setFont();
                cairo_glyph_path(m_cr, glyphs.data(), int(glyphs.size()));
                setColor(m_cr, run.effectColor, m_opacity);
                cairo_fill(m_cr);
                cairo_restore(m_cr);
            }
            begin(toDevice, clip);
            setFont();
            if (run.effect == WordRun::Effect::Outline) {
                cairo_glyph_path(m_cr, glyphs.data(), int(glyphs.size()));
                // The width is in cover millimetres; the user space is the run's units.
                const double unitsPerMm = std::sqrt(std::abs(run.toCover.inverted().determinant()));
                cairo_set_line_width(m_cr, 2 * run.effectMm * unitsPerMm);
                cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND);
                setColor(m_cr, run.effectColor, m_opacity);
                cairo_stroke(m_cr);
            }
            setColor(m_cr, run.color, m_opacity);
            QByteArray utf8 = run.text.toUtf8();
            if (run.glyphs.isRightToLeft()) {
                // Readers lay a run's text out over its glyphs from left to
                // right and then read right-to-left script backwards: give it
                // in the order it lies on the page, as the glyphs do.
                QList<uint> letters = run.text.toUcs4();
                std::reverse(letters.begin(), letters.end());
                utf8 = QString::fromUcs4(reinterpret_cast<const char32_t *>(letters.constData()), letters.size()).toUtf8();
            }
            if (utf8.isEmpty()) {
                cairo_show_glyphs(m_cr, glyphs.data(), int(glyphs.size()));
            } else {
                const QList<uint> letters = QString::fromUtf8(utf8).toUcs4();
                std::vector<cairo_text_cluster_t> clusters;
                if (qsizetype(letters.size()) == qsizetype(glyphs.size()) && !run.glyphs.isRightToLeft()) {
                    // A glyph a letter: each maps to its own, so a reader orders
                    // them by place and by direction as it does any text.
                    for (uint letter : letters)
                        clusters.push_back({int(QString::fromUcs4(reinterpret_cast<const char32_t *>(&letter), 1).toUtf8().size()), 1});
                } else {
                    // Ligatures or marks: the word's text stands for all its glyphs.
                    clusters.push_back({int(utf8.size()), int(glyphs.size())});
                }
                cairo_show_text_glyphs(m_cr, utf8.constData(), int(utf8.size()), glyphs.data(), int(glyphs.size()),
                                       clusters.data(), int(clusters.size()),
                                       // Qt keeps a right-to-left run's glyphs in the text's order.
                                       cairo_text_cluster_flags_t(0));
            }
            cairo_restore(m_cr);
        }
        return ok();
    }

    bool setPage(const QSizeF &points)
    {
        cairo_pdf_surface_set_size(m_surface, points.width(), points.height());
        return cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS;
    }

    bool showPage()
    {
        cairo_show_page(m_cr);
        return ok();
    }

    bool finish()
    {
        cairo_destroy(m_cr);
        m_cr = nullptr;
        cairo_surface_finish(m_surface);
        const bool good = ok();
        cairo_surface_destroy(m_surface);
        m_surface = nullptr;
        releaseHeld();
        return good;
    }

    bool ok() const
    {
        return !m_writeFailed && (!m_surface || cairo_surface_status(m_surface) == CAIRO_STATUS_SUCCESS)
            && (!m_cr || cairo_status(m_cr) == CAIRO_STATUS_SUCCESS);
    }

    void setMetadata(cairo_pdf_metadata_t what, const QString &text)
    {
        cairo_pdf_surface_set_metadata(m_surface, what, text.toUtf8().constData());
    }

private:
    struct Held
    {
        cairo_surface_t *surface;
        QImage pixels;
    };

    static cairo_status_t write(void *closure, const unsigned char *data, unsigned int length)
    {
        auto *self = static_cast<PdfPaintEngine *>(closure);
        if (self->m_out->write(reinterpret_cast<const char *>(data), length) != qint64(length)) {
            self->m_writeFailed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    static std::optional<QPainterPath> clipOf(const QPainter &painter)
    {
        if (!painter.hasClipping())
            return std::nullopt;
        return painter.combinedTransform().map(painter.clipPath());
    }

    static void attachJpeg(cairo_surface_t *surface, const QByteArray &jpeg)
    {
        auto *bytes = new QByteArray(jpeg);
        if (cairo_surface_set_mime_data(surface, CAIRO_MIME_TYPE_JPEG,
                                        reinterpret_cast<const unsigned char *>(bytes->constData()),
                                        static_cast<unsigned long>(bytes->size()), releaseBytes, bytes)
            != CAIRO_STATUS_SUCCESS)
            delete bytes;
    }

    // The surface (and what it reads from) must outlive the document: cairo
    // keeps a lazy snapshot of it until the document is written, and would
    // copy every pixel if it went earlier.
    void hold(cairo_surface_t *surface, const QImage &pixels) { m_held.push_back({surface, pixels}); }

    void releaseHeld()
    {
        for (Held &h : m_held)
            cairo_surface_destroy(h.surface);
        m_held.clear();
    }

    // Device pixels to points, after the painter's own transform.
    QTransform toPoints(const QTransform &transform) const
    {
        const double k = PointsPerInch / m_device->dpi();
        return transform * QTransform::fromScale(k, k);
    }

    void begin(const QTransform &transform, const std::optional<QPainterPath> &clip)
    {
        cairo_save(m_cr);
        const double k = PointsPerInch / m_device->dpi();
        if (clip) {
            cairo_identity_matrix(m_cr);
            cairo_scale(m_cr, k, k);
            appendPath(m_cr, *clip);
            cairo_set_fill_rule(m_cr, clip->fillRule() == Qt::WindingFill ? CAIRO_FILL_RULE_WINDING
                                                                         : CAIRO_FILL_RULE_EVEN_ODD);
            cairo_clip(m_cr);
        }
        const cairo_matrix_t m = toCairo(toPoints(transform));
        cairo_set_matrix(m_cr, &m);
    }

    void paintSurface(cairo_surface_t *surface, const QSize &pixels, const QRectF &target, const QTransform &transform,
                      const std::optional<QPainterPath> &clip, double opacity, bool smooth)
    {
        if (target.isEmpty() || pixels.isEmpty())
            return;
        begin(transform, clip);
        cairo_rectangle(m_cr, target.x(), target.y(), target.width(), target.height());
        cairo_clip(m_cr);
        cairo_pattern_t *pattern = cairo_pattern_create_for_surface(surface);
        cairo_matrix_t pm;
        cairo_matrix_init_scale(&pm, pixels.width() / target.width(), pixels.height() / target.height());
        cairo_matrix_translate(&pm, -target.x(), -target.y());
        cairo_pattern_set_matrix(pattern, &pm);
        cairo_pattern_set_filter(pattern, smooth ? CAIRO_FILTER_GOOD : CAIRO_FILTER_NEAREST);
        cairo_set_source(m_cr, pattern);
        if (opacity < 1.0)
            cairo_paint_with_alpha(m_cr, opacity);
        else
            cairo_paint(m_cr);
        cairo_pattern_destroy(pattern);
        cairo_restore(m_cr);
    }

    void stroke(const QPainterPath &path)
    {
        const bool cosmetic = m_pen.isCosmetic();
        const double width = m_pen.widthF() > 0 ? m_pen.widthF() : 1.0;
        if (m_pen.brush().style() != Qt::SolidPattern) {
            QPainterPathStroker stroker(m_pen);
            const QPainterPath outline = stroker.createStroke(cosmetic ? m_transform.map(path) : path);
            const QBrush saved = m_brush;
            const QTransform savedTransform = m_transform;
            m_brush = m_pen.brush();
            if (cosmetic)
                m_transform = QTransform();
            fillAsPixels(outline);
            m_brush = saved;
            m_transform = savedTransform;
            return;
        }
        // A cosmetic pen is as wide on the device whatever the transform.
        begin(cosmetic ? QTransform() : m_transform, m_clip);
        appendPath(m_cr, cosmetic ? m_transform.map(path) : path);
        cairo_set_line_width(m_cr, width);
        switch (m_pen.capStyle()) {
        case Qt::SquareCap: cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_SQUARE); break;
        case Qt::RoundCap: cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_ROUND); break;
        default: cairo_set_line_cap(m_cr, CAIRO_LINE_CAP_BUTT); break;
        }
        switch (m_pen.joinStyle()) {
        case Qt::BevelJoin: cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_BEVEL); break;
        case Qt::RoundJoin: cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_ROUND); break;
        default:
            cairo_set_line_join(m_cr, CAIRO_LINE_JOIN_MITER);
            cairo_set_miter_limit(m_cr, m_pen.miterLimit());
            break;
        }
        if (m_pen.style() != Qt::SolidLine) {
            std::vector<double> dashes;
            for (qreal d : m_pen.dashPattern())
                dashes.push_back(d * width);
            cairo_set_dash(m_cr, dashes.data(), int(dashes.size()), m_pen.dashOffset() * width);
        }
        setColor(m_cr, m_pen.color(), m_opacity);
        cairo_stroke(m_cr);
        cairo_restore(m_cr);
    }

    // Gradients and patterns are drawn as the pixels they give on the device.
    void fillAsPixels(const QPainterPath &path)
    {
        const QRectF bounds = m_transform.map(path).boundingRect()
                                  .intersected(QRectF(0, 0, m_device->width(), m_device->height()));
        const QRect area = bounds.toAlignedRect();
        if (area.isEmpty())
            return;
        QImage pixels(area.size(), QImage::Format_ARGB32_Premultiplied);
        pixels.fill(Qt::transparent);
        {
            QPainter p(&pixels);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-area.topLeft());
            p.setTransform(m_transform, true);
            p.fillPath(path, m_brush);
        }
        cairo_surface_t *surface = cairo_image_surface_create_for_data(pixels.bits(), CAIRO_FORMAT_ARGB32,
                                                                       pixels.width(), pixels.height(),
                                                                       int(pixels.bytesPerLine()));
        paintSurface(surface, pixels.size(), QRectF(area), QTransform(), m_clip, m_opacity, false);
        hold(surface, pixels);
    }

    // A cairo face over the FreeType face of the file Qt shaped with, made once a document.
    cairo_font_face_t *faceFor(const QRawFont &font)
    {
        const QString key = font.familyName() + QLatin1Char('/') + font.styleName() + QLatin1Char('/')
                            + QString::number(font.weight()) + QLatin1Char('/') + QString::number(int(font.style()));
        if (const auto found = m_faces.constFind(key); found != m_faces.constEnd())
            return *found;
        cairo_font_face_t *made = nullptr;
        if (const std::optional<FontFile> file = fontFileOf(font, key); file && freetype()) {
            FT_Face face = nullptr;
            const QMutexLocker held(&freetypeLock());
            if (FT_New_Face(freetype(), file->path.constData(), file->index, &face) == 0) {
                made = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
                if (cairo_font_face_set_user_data(made, &FaceKey, face, releaseFace) != CAIRO_STATUS_SUCCESS) {
                    cairo_font_face_destroy(made);
                    FT_Done_Face(face);
                    made = nullptr;
                }
            }
        }
        m_faces.insert(key, made);
        return made;
    }

    QHash<QString, cairo_font_face_t *> m_faces;
    PdfDevice *m_device;
    QIODevice *m_out;
    cairo_surface_t *m_surface = nullptr;
    cairo_t *m_cr = nullptr;
    bool m_writeFailed = false;
    std::vector<Held> m_held;
    QTransform m_transform;
    QPen m_pen;
    QBrush m_brush;
    double m_opacity = 1.0;
    QPainter::RenderHints m_hints;
    std::optional<QPainterPath> m_clip;
};

PdfDevice::PdfDevice(QIODevice *out, double dpi)
    : m_dpi(dpi)
    , m_points(612, 792)
    , m_engine(std::make_unique<PdfPaintEngine>(this, out))
{
}

PdfDevice::~PdfDevice() = default;

QPaintEngine *PdfDevice::paintEngine() const
{
    return m_engine.get();
}

void PdfDevice::setTitle(const QString &title)
{
    m_engine->setMetadata(CAIRO_PDF_METADATA_TITLE, title);
}

void PdfDevice::setCreator(const QString &creator)
{
    m_engine->setMetadata(CAIRO_PDF_METADATA_CREATOR, creator);
}

bool PdfDevice::setPage(const QPageSize &paper, bool landscape, const QSizeF &sheet)
{
    if (!paper.isValid())
        return false;
    QSizeF points = sheet.isValid() && !sheet.isEmpty() ? sheet : PaperSizes::points(paper);
    if (landscape)
        points.transpose();
    m_points = points;
    return m_engine->setPage(points);
}

bool PdfDevice::newPage(const QPageSize &paper, bool landscape, const QSizeF &sheet)
{
    return m_engine->showPage() && setPage(paper, landscape, sheet);
}

bool PdfDevice::finish()
{
    return m_engine->finish();
}

int PdfDevice::metric(PaintDeviceMetric metric) const
{
    const double k = m_dpi / PointsPerInch;
    switch (metric) {
    case PdmWidth: return qRound(m_points.width() * k);
    case PdmHeight: return qRound(m_points.height() * k);
    case PdmWidthMM: return qRound(m_points.width() * 25.4 / PointsPerInch);
    case PdmHeightMM: return qRound(m_points.height() * 25.4 / PointsPerInch);
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return qRound(m_dpi);
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
    }
    return 0;
}

bool PdfDevice::drawJpeg(QPainter &painter, const QRectF &target, const QByteArray &jpeg, const QSize &pixels)
{
    auto *device = painter.isActive() ? dynamic_cast<PdfDevice *>(painter.device()) : nullptr;
    if (!device || pixels.isEmpty() || jpeg.isEmpty())
        return false;
    return device->m_engine->drawJpeg(painter, target, jpeg);
}

bool PdfDevice::drawWords(QPainter &painter, const LaidOutWords &words, const QTransform &mmToDevice)
{
    auto *device = painter.isActive() ? dynamic_cast<PdfDevice *>(painter.device()) : nullptr;
    if (!device)
        return false;
    return device->m_engine->drawWords(painter, words, mmToDevice);
}

bool PdfDevice::canEmbedJpeg(const QByteArray &jpeg, QSize *pixels)
{
    // A file cut short would print grey where it stops: only whole files.
    const QByteArray tail = jpeg.right(64);
    if (jpeg.size() < 4 || !jpeg.startsWith("\xFF\xD8") || !tail.contains("\xFF\xD9"))
        return false;
    // A reader of the document would not turn it as the camera asks.
    if (PictureCodec::orientationOf(jpeg, "jpeg") != 1)
        return false;
    jpeg_decompress_struct info{};
    HeaderErrors errors{};
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = [](j_common_ptr i) { std::longjmp(reinterpret_cast<HeaderErrors *>(i->err)->jump, 1); };
    errors.pub.emit_message = [](j_common_ptr, int) {};
    if (setjmp(errors.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, reinterpret_cast<const unsigned char *>(jpeg.constData()), static_cast<unsigned long>(jpeg.size()));
    bool ok = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK && info.data_precision == 8 && !info.arith_code
        && ((info.num_components == 3 && info.jpeg_color_space == JCS_YCbCr)
            || (info.num_components == 1 && info.jpeg_color_space == JCS_GRAYSCALE));
    if (ok && pixels)
        *pixels = QSize(int(info.image_width), int(info.image_height));
    jpeg_destroy_decompress(&info);
    return ok;
}
