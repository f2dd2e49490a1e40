#include "CoverEditor.h"

#include "CoverCanvas.h"
#include "CoverLooks.h"
#include "CoverPanels.h"
#include "CoverSet.h"
#include "CoverText.h"
#include "PrivateProfile.h"
#include "SettingsLocation.h"
#include "SystemPrinter.h"
#include "Unprintable.h"
#include "WordLayout.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QColorDialog>
#include <QComboBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QSplitter>
#include <QUndoStack>
#include <QVBoxLayout>

#include <cmath>

namespace {

struct RoleName { WordRole role; const char *name; };
constexpr RoleName Roles[] = {{WordRole::Title, "Title"}, {WordRole::Artist, "Artist"}, {WordRole::Spine, "Spine Text"},
                              {WordRole::Tracks, "Track List"}, {WordRole::Free, "Free Text"}};

QString roleName(WordRole role)
{
    for (const RoleName &r : Roles)
        if (r.role == role)
            return QString::fromLatin1(r.name);
    return QStringLiteral("Text");
}

QString panelName(PanelRole role)
{
    switch (role) {
    case PanelRole::Back: return QStringLiteral("Back");
    case PanelRole::Spine: return QStringLiteral("Spine");
    case PanelRole::Front: break;
    }
    return QStringLiteral("Front");
}

// A control named for screen readers as its label says.
template<typename W> W *named(W *widget, const QString &name)
{
    widget->setAccessibleName(name);
    widget->setObjectName(QString(name).remove(QLatin1Char(' ')).remove(QLatin1Char('.')));
    return widget;
}

QPushButton *button(const QString &caption, QWidget *parent)
{
    return named(new QPushButton(caption, parent), QString(caption).remove(QLatin1Char('&')));
}

const QStringList Sizes{QStringLiteral("fit"), QStringLiteral("6"), QStringLiteral("8"), QStringLiteral("10"),
                        QStringLiteral("12"), QStringLiteral("14"), QStringLiteral("18"), QStringLiteral("24"),
                        QStringLiteral("36"), QStringLiteral("48"), QStringLiteral("72")};

// Spine text sits centred across every spine by rule; it is not dragged.
bool onSpine(const WordBlock &b)
{
    return b.panel == PanelRole::Spine && b.role != WordRole::Tracks;
}

constexpr int EditorSide = 2048;

} // namespace

CoverEditor::CoverEditor(CoverSet &set, CoverKind kind, QWidget *parent, PrinterSource printer)
    : QWidget(parent, Qt::Window)
    , m_set(set)
    , m_kind(kind)
    , m_printer(std::move(printer))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("CoverEditor"));
    setWindowTitle(QStringLiteral("Edit Cover - %1").arg(kindName()));
    build();

    const QString size = Profile::readString(QString::fromLatin1(Section), QStringLiteral("Size"), QString(),
                                             SettingsLocation::readPath(), 32);
    const QStringList wh = size.split(QLatin1Char('x'));
    if (wh.size() == 2 && wh[0].toInt() >= 320 && wh[1].toInt() >= 240)
        resize(wh[0].toInt(), wh[1].toInt());
    else
        resize(980, 640);

    connect(&set, &CoverSet::pictureChanged, this, [this](CoverKind changed) {
        if (changed == m_kind)
            decodePicture();
    });
    connect(&set, &CoverSet::changed, this, &CoverEditor::showSet);
    decodePicture();
    showSet();
    if (!words().blocks.isEmpty())
        chooseBlock(0);

    if (!m_printer)
        m_printer = [] { return SystemPrinter().capabilities(); };
    showUnprintable();
}

void CoverEditor::decodePicture()
{
    // The slot's screen copy is small; the editor shows the cover far larger.
    const Picture picture = m_set.picture(m_kind);
    m_image = QImage();
    if (!picture.isNull()) {
        const QSize size = picture.size().scaled(QSize(EditorSide, EditorSide), Qt::KeepAspectRatio).boundedTo(picture.size());
        m_image = picture.imageAt(size.expandedTo(QSize(1, 1)));
        if (m_image.isNull())
            m_image = picture.screenImage();
    }
}

void CoverEditor::showUnprintable()
{
    m_canvas->setUnprintable(Unprintable::of(m_kind, m_set.ticked(), m_printer ? m_printer() : PrinterCapabilities{}));
}

void CoverEditor::changeEvent(QEvent *event)
{
    // The printer may have changed (Print Setup, Select Printer) while another window was in front.
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && m_printer)
        showUnprintable();
    QWidget::changeEvent(event);
}

CoverEditor::~CoverEditor() = default;

QString CoverEditor::kindName() const
{
    return QString::fromLatin1(CoverCatalogue::info(m_kind).TabCaption);
}

void CoverEditor::build()
{
    auto *split = new QSplitter(Qt::Horizontal, this);
    auto *left = new QWidget(split);
    auto *leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    m_canvas = new CoverCanvas(left);
    m_canvas->setCover(CoverPanels::sizeMm(m_kind), CoverPanels::of(m_kind));
    leftLayout->addWidget(m_canvas, 1);
    auto *viewRow = new QHBoxLayout;
    QPushButton *fit = button(QStringLiteral("Fit to Window"), left);
    QPushButton *trueSize = button(QStringLiteral("True Size"), left);
    m_zoomLabel = named(new QLabel(left), QStringLiteral("Zoom"));
    auto *guides = named(new QCheckBox(QStringLiteral("Guides"), left), QStringLiteral("Guides"));
    guides->setChecked(true);
    guides->setToolTip(QStringLiteral("Folds, blocks and what the printer cannot reach; they do not print."));
    connect(guides, &QCheckBox::toggled, m_canvas, &CoverCanvas::setGuidesShown);
    viewRow->addWidget(fit);
    viewRow->addWidget(trueSize);
    viewRow->addWidget(guides);
    viewRow->addWidget(m_zoomLabel, 1);
    leftLayout->addLayout(viewRow);
    connect(fit, &QPushButton::clicked, m_canvas, &CoverCanvas::zoomToFit);
    connect(trueSize, &QPushButton::clicked, m_canvas, &CoverCanvas::zoomToTrueSize);
    connect(m_canvas, &CoverCanvas::zoomChanged, this, [this] {
        m_zoomLabel->setText(m_canvas->fitsWindow() ? QStringLiteral("Fitted to the window")
                                                    : QStringLiteral("%1 % of true size")
                                                          .arg(std::lround(100 * m_canvas->zoom() / m_canvas->trueSizeZoom())));
    });
    emit m_canvas->zoomChanged();

    // While the hand moves, the canvas shows where things go; the release is the one undo step.
    connect(m_canvas, &CoverCanvas::pictureDragged, this, [this](const QPointF &by, bool done) {
        if (done) {
            movePicture(by);
        } else if (!m_set.picture(m_kind).isNull()) {
            CoverLook look = CoverLooks::of(m_set, m_kind);
            look.placement = movedBy(currentPlacement(), by);
            m_canvas->setLook(look, m_image, QSizeF(m_set.picture(m_kind).size()));
        }
    });
    connect(m_canvas, &CoverCanvas::blockDragged, this, [this](int block, const QPointF &by, bool done) {
        if (done) {
            moveBlock(block, by);
            return;
        }
        const SpineReads reads = SpineDirection::fromJson(m_set.setExtra());
        CoverWords w = words();
        const WordLayout::Result laid = WordLayout::layOut(m_kind, w, reads);
        if (block < 0 || block >= w.blocks.size() || block >= laid.bounds.size() || onSpine(w.blocks[block]))
            return;
        w.blocks[block].anchor = WordAnchor::Free;
        w.blocks[block].position = laid.bounds[block].topLeft() + by;
        CoverLook look = CoverLooks::of(m_set, m_kind);
        const WordLayout::Result moved = WordLayout::layOut(m_kind, w, reads);
        look.words = moved.words;
        m_canvas->setLook(look, m_image, QSizeF(m_set.picture(m_kind).size()));
        m_canvas->setBlocks(moved.bounds, block);
    });
    connect(m_canvas, &CoverCanvas::blockChosen, this, &CoverEditor::chooseBlock);
    connect(m_canvas, &CoverCanvas::pictureZoomed, this, &CoverEditor::zoomPicture);

    auto *scroll = new QScrollArea(split);
    scroll->setWidgetResizable(true);
    auto *right = new QWidget(scroll);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->addWidget(buildPictureControls());
    rightLayout->addWidget(buildWordControls(), 1);
    scroll->setWidget(right);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(right->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 4);
    split->addWidget(left);
    split->addWidget(scroll);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(split);
}

QWidget *CoverEditor::buildPictureControls()
{
    auto *box = new QGroupBox(QStringLiteral("Picture"), this);
    auto *layout = new QGridLayout(box);
    m_fit = named(new QComboBox(box), QStringLiteral("Placement"));
    m_fit->addItems({QStringLiteral("Stretch"), QStringLiteral("Fit"), QStringLiteral("Fill"), QStringLiteral("By Hand")});
    auto *label = new QLabel(QStringLiteral("Placement:"), box);
    label->setBuddy(m_fit);
    layout->addWidget(label, 0, 0);
    layout->addWidget(m_fit, 0, 1, 1, 2);
    connect(m_fit, &QComboBox::activated, this, &CoverEditor::setFitChoice);
    QPushButton *left = button(QStringLiteral("Turn Left"), box);
    QPushButton *right = button(QStringLiteral("Turn Right"), box);
    QPushButton *in = button(QStringLiteral("Zoom In"), box);
    QPushButton *out = button(QStringLiteral("Zoom Out"), box);
    QPushButton *reset = button(QStringLiteral("Reset"), box);
    layout->addWidget(left, 1, 0);
    layout->addWidget(right, 1, 1);
    layout->addWidget(in, 2, 0);
    layout->addWidget(out, 2, 1);
    layout->addWidget(reset, 1, 2);
    const auto centre = [this] { return QPointF(CoverPanels::sizeMm(m_kind).width() / 2, CoverPanels::sizeMm(m_kind).height() / 2); };
    connect(left, &QPushButton::clicked, this, [this] { turnPicture(-90); });
    connect(right, &QPushButton::clicked, this, [this] { turnPicture(90); });
    connect(in, &QPushButton::clicked, this, [this, centre] { zoomPicture(1.25, centre()); });
    connect(out, &QPushButton::clicked, this, [this, centre] { zoomPicture(1 / 1.25, centre()); });
    connect(reset, &QPushButton::clicked, this, &CoverEditor::resetPicture);
    auto *hint = new QLabel(QStringLiteral("Drag the picture to move it; Ctrl and the wheel zoom it."), box);
    hint->setWordWrap(true);
    layout->addWidget(hint, 3, 0, 1, 3);
    return box;
}

QWidget *CoverEditor::buildWordControls()
{
    auto *box = new QGroupBox(QStringLiteral("Words"), this);
    auto *layout = new QVBoxLayout(box);
    m_blocks = named(new QListWidget(box), QStringLiteral("Blocks"));
    m_blocks->setMaximumHeight(110);
    layout->addWidget(m_blocks);
    connect(m_blocks, &QListWidget::currentRowChanged, this, [this](int row) {
        if (!m_showing)
            chooseBlock(row);
    });
    auto *addRow = new QHBoxLayout;
    m_addRole = named(new QComboBox(box), QStringLiteral("New Block"));
    for (const RoleName &r : Roles)
        m_addRole->addItem(QString::fromLatin1(r.name), int(r.role));
    QPushButton *add = button(QStringLiteral("Add"), box);
    m_remove = button(QStringLiteral("Remove"), box);
    addRow->addWidget(m_addRole, 1);
    addRow->addWidget(add);
    addRow->addWidget(m_remove);
    layout->addLayout(addRow);
    connect(add, &QPushButton::clicked, this, [this] { addBlock(WordRole(m_addRole->currentData().toInt())); });
    connect(m_remove, &QPushButton::clicked, this, &CoverEditor::removeBlock);

    m_blockControls = new QWidget(box);
    auto *form = new QFormLayout(m_blockControls);
    form->setContentsMargins(0, 0, 0, 0);
    const auto row = [form](const QString &caption, QWidget *w) { form->addRow(caption + QLatin1Char(':'), w); };
    m_text = named(new QPlainTextEdit(m_blockControls), QStringLiteral("Text"));
    m_text->setToolTip(QStringLiteral("A track list takes one track a line; a time at the end (4:05) is set on the right."));
    m_text->setMinimumHeight(70);
    m_text->setMaximumHeight(160);
    row(QStringLiteral("Text"), m_text);
    m_font = named(new QFontComboBox(m_blockControls), QStringLiteral("Font"));
    row(QStringLiteral("Font"), m_font);
    m_size = named(new QComboBox(m_blockControls), QStringLiteral("Size"));
    m_size->setEditable(true);
    m_size->addItems(Sizes);
    row(QStringLiteral("Size"), m_size);
    auto *styleRow = new QWidget(m_blockControls);
    auto *styleLayout = new QHBoxLayout(styleRow);
    styleLayout->setContentsMargins(0, 0, 0, 0);
    m_bold = named(new QCheckBox(QStringLiteral("Bold"), styleRow), QStringLiteral("Bold"));
    m_italic = named(new QCheckBox(QStringLiteral("Italic"), styleRow), QStringLiteral("Italic"));
    m_colour = button(QStringLiteral("Colour..."), styleRow);
    styleLayout->addWidget(m_bold);
    styleLayout->addWidget(m_italic);
    styleLayout->addWidget(m_colour);
    row(QStringLiteral("Style"), styleRow);
    m_align = named(new QComboBox(m_blockControls), QStringLiteral("Alignment"));
    m_align->addItems({QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right")});
    row(QStringLiteral("Alignment"), m_align);
    m_effect = named(new QComboBox(m_blockControls), QStringLiteral("Outline or Shadow"));
    m_effect->addItems({QStringLiteral("None"), QStringLiteral("Outline"), QStringLiteral("Shadow")});
    row(QStringLiteral("Outline or Shadow"), m_effect);
    m_panel = named(new QComboBox(m_blockControls), QStringLiteral("Panel"));
    QList<PanelRole> roles;
    for (const CoverPanel &p : CoverPanels::of(m_kind))
        if (!roles.contains(p.role))
            roles.append(p.role);
    for (PanelRole r : roles)
        m_panel->addItem(panelName(r), int(r));
    row(QStringLiteral("Panel"), m_panel);
    m_anchor = named(new QComboBox(m_blockControls), QStringLiteral("Anchor"));
    m_anchor->addItems({QStringLiteral("Top"), QStringLiteral("Middle"), QStringLiteral("Bottom"), QStringLiteral("Where Dragged")});
    row(QStringLiteral("Anchor"), m_anchor);
    m_numbered = named(new QCheckBox(QStringLiteral("Numbered"), m_blockControls), QStringLiteral("Numbered"));
    row(QStringLiteral("Tracks"), m_numbered);
    m_columns = named(new QSpinBox(m_blockControls), QStringLiteral("Columns"));
    m_columns->setRange(1, 2);
    row(QStringLiteral("Columns"), m_columns);
    m_unfit = named(new QLabel(m_blockControls), QStringLiteral("Lines Left Out"));
    m_unfit->setWordWrap(true);
    form->addRow(m_unfit);
    layout->addWidget(m_blockControls);

    m_spineReads = named(new QComboBox(box), QStringLiteral("Spine text reads"));
    m_spineReads->addItems({QStringLiteral("Top to bottom"), QStringLiteral("Bottom to top")});
    auto *spineRow = new QFormLayout;
    spineRow->addRow(QStringLiteral("Spine text reads:"), m_spineReads);
    layout->addLayout(spineRow);
    connect(m_spineReads, &QComboBox::activated, this,
            [this](int i) { setSpineReads(i == 1 ? SpineReads::BottomToTop : SpineReads::TopToBottom); });

    connect(m_text, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_showing)
            changeBlock([this](WordBlock &b) { b.text = m_text->toPlainText(); }, true);
    });
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this](const QFont &f) {
        if (!m_showing)
            changeBlock([&f](WordBlock &b) { b.family = f.family(); });
    });
    connect(m_size, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        if (m_showing)
            return;
        bool ok = false;
        const double pt = text.trimmed().toDouble(&ok);
        // Typed sizes ("1", "14") are one step.
        if (text.trimmed().compare(QLatin1String("fit"), Qt::CaseInsensitive) == 0)
            changeBlock([](WordBlock &b) { b.sizePt = 0; }, true);
        else if (ok && pt >= 1 && pt <= 500)
            changeBlock([pt](WordBlock &b) { b.sizePt = pt; }, true);
    });
    connect(m_bold, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            changeBlock([on](WordBlock &b) { b.bold = on; });
    });
    connect(m_italic, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            changeBlock([on](WordBlock &b) { b.italic = on; });
    });
    connect(m_colour, &QPushButton::clicked, this, [this] {
        const CoverWords w = words();
        if (m_chosen < 0 || m_chosen >= w.blocks.size())
            return;
        const QColor c = QColorDialog::getColor(w.blocks[m_chosen].color, this, QStringLiteral("Colour of the Words"));
        if (c.isValid())
            changeBlock([c](WordBlock &b) { b.color = c; });
    });
    connect(m_align, &QComboBox::activated, this, [this](int i) { changeBlock([i](WordBlock &b) { b.align = WordAlign(i); }); });
    connect(m_effect, &QComboBox::activated, this,
            [this](int i) { changeBlock([i](WordBlock &b) { b.effect = WordRun::Effect(i); }); });
    connect(m_panel, &QComboBox::activated, this, [this](int i) {
        const PanelRole role = PanelRole(m_panel->itemData(i).toInt());
        changeBlock([role](WordBlock &b) { b.panel = role; });
    });
    connect(m_anchor, &QComboBox::activated, this, [this](int i) {
        changeBlock([i, this](WordBlock &b) {
            if (WordAnchor(i) == WordAnchor::Free && b.anchor != WordAnchor::Free) {
                // Stays where it is now shown.
                const WordLayout::Result laid = WordLayout::layOut(m_kind, words(), SpineDirection::fromJson(m_set.setExtra()));
                if (m_chosen < laid.bounds.size())
                    b.position = laid.bounds[m_chosen].topLeft();
            }
            b.anchor = WordAnchor(i);
        });
    });
    connect(m_numbered, &QCheckBox::toggled, this, [this](bool on) {
        if (!m_showing)
            changeBlock([on](WordBlock &b) { b.numbered = on; });
    });
    connect(m_columns, &QSpinBox::valueChanged, this, [this](int n) {
        if (!m_showing)
            changeBlock([n](WordBlock &b) { b.columns = n; });
    });
    return box;
}

CoverWords CoverEditor::words() const
{
    return CoverWords::fromJson(m_set.extra(m_kind).value(QLatin1String(CoverWords::Key)).toObject());
}

void CoverEditor::putWords(const CoverWords &w, bool typing)
{
    QJsonObject extra = m_set.extra(m_kind);
    if (w.isEmpty() && w.extra.isEmpty())
        extra.remove(QLatin1String(CoverWords::Key));
    else
        extra.insert(QLatin1String(CoverWords::Key), w.toJson());
    const CoverWords before = words();
    const bool panelKnown = m_chosen >= 0 && m_chosen < w.blocks.size();
    const PanelRole panel = panelKnown ? w.blocks[m_chosen].panel
                                       : (!before.blocks.isEmpty() && m_chosen >= 0 && m_chosen < before.blocks.size()
                                              ? before.blocks[m_chosen].panel
                                              : PanelRole::Front);
    m_set.replaceExtra(m_kind, extra, QStringLiteral("Words on %1").arg(panel == PanelRole::Front ? kindName() : panelName(panel)), typing);
}

void CoverEditor::changeBlock(const std::function<void(WordBlock &)> &change, bool typing)
{
    CoverWords w = words();
    if (m_chosen < 0 || m_chosen >= w.blocks.size())
        return;
    change(w.blocks[m_chosen]);
    putWords(w, typing);
}

void CoverEditor::addBlock(WordRole role)
{
    CoverWords w = words();
    WordBlock b;
    b.role = role;
    b.text = roleName(role);
    // Where a cover designer puts each by default.
    const bool hasBack = !CoverPanels::first(m_kind, PanelRole::Back).isEmpty();
    const bool hasSpine = !CoverPanels::first(m_kind, PanelRole::Spine).isEmpty();
    const bool hasFront = !CoverPanels::first(m_kind, PanelRole::Front).isEmpty();
    // Title and artist on the front, or where a kind without one shows most (the back insert).
    b.panel = hasFront ? PanelRole::Front : PanelRole::Back;
    switch (role) {
    case WordRole::Title: b.bold = true; break;
    case WordRole::Artist: break;
    case WordRole::Spine:
        b.text = QStringLiteral("ARTIST - TITLE");
        b.panel = hasSpine ? PanelRole::Spine : PanelRole::Front;
        b.anchor = WordAnchor::Middle;
        break;
    case WordRole::Tracks:
        b.text = QStringLiteral("Track one 4:05");
        b.panel = hasBack ? PanelRole::Back : PanelRole::Front;
        b.align = WordAlign::Left;
        b.numbered = true;
        break;
    case WordRole::Free: b.anchor = WordAnchor::Middle; break;
    }
    if (role != WordRole::Tracks)
        b.sizePt = 0;
    w.blocks.append(b);
    m_chosen = int(w.blocks.size()) - 1;
    putWords(w);
    chooseBlock(m_chosen);
}

void CoverEditor::removeBlock()
{
    CoverWords w = words();
    if (m_chosen < 0 || m_chosen >= w.blocks.size())
        return;
    const PanelRole panel = w.blocks[m_chosen].panel;
    w.blocks.removeAt(m_chosen);
    QJsonObject extra = m_set.extra(m_kind);
    if (w.blocks.isEmpty() && w.extra.isEmpty())
        extra.remove(QLatin1String(CoverWords::Key));
    else
        extra.insert(QLatin1String(CoverWords::Key), w.toJson());
    m_chosen = std::min<int>(m_chosen, int(w.blocks.size()) - 1);
    m_set.replaceExtra(m_kind, extra, QStringLiteral("Words on %1").arg(panel == PanelRole::Front ? kindName() : panelName(panel)));
    chooseBlock(m_chosen);
}

void CoverEditor::chooseBlock(int block)
{
    m_chosen = block;
    showSet();
}

void CoverEditor::moveBlock(int block, const QPointF &byMm)
{
    const WordLayout::Result laid = WordLayout::layOut(m_kind, words(), SpineDirection::fromJson(m_set.setExtra()));
    if (block < 0 || block >= laid.bounds.size() || onSpine(words().blocks.value(block)))
        return;
    m_chosen = block;
    const QPointF at = laid.bounds[block].topLeft() + byMm;
    changeBlock([at](WordBlock &b) {
        b.anchor = WordAnchor::Free;
        b.position = at;
    });
}

void CoverEditor::setSpineReads(SpineReads reads)
{
    QJsonObject extra = m_set.setExtra();
    SpineDirection::toJson(extra, reads);
    m_set.replaceSetExtra(extra, QStringLiteral("Spine text reads"));
}

PicturePlacement CoverEditor::currentPlacement() const
{
    PicturePlacement p = m_set.placementOf(m_kind);
    const QSizeF picture(m_set.picture(m_kind).size());
    if (p.crop.isEmpty())
        p.crop = Placement::cropFor(p.isSet() ? FitMode::Stretch : m_set.fitMode(m_kind), picture, p.turn,
                                    CoverPanels::sizeMm(m_kind));
    return p;
}

void CoverEditor::putPlacement(const PicturePlacement &placement, const QString &what)
{
    QJsonObject extra = m_set.extra(m_kind);
    if (placement.isSet())
        extra.insert(QLatin1String(PicturePlacement::Key), placement.toJson());
    else
        extra.remove(QLatin1String(PicturePlacement::Key));
    m_set.replaceExtra(m_kind, extra, QStringLiteral("%1 in %2").arg(what, kindName()));
}

PicturePlacement CoverEditor::movedBy(PicturePlacement p, const QPointF &byMm) const
{
    const QSizeF picture(m_set.picture(m_kind).size());
    const QSizeF mm = CoverPanels::sizeMm(m_kind);
    QRectF c = Placement::turnedRect(p.crop, picture, p.turn);
    // The picture follows the hand, so the crop goes the other way.
    c.translate(-byMm.x() * c.width() / mm.width(), -byMm.y() * c.height() / mm.height());
    p.crop = Placement::unturnedRect(c, picture, p.turn);
    return p;
}

void CoverEditor::movePicture(const QPointF &byMm)
{
    if (m_set.picture(m_kind).isNull())
        return;
    putPlacement(movedBy(currentPlacement(), byMm), QStringLiteral("Picture moved"));
}

void CoverEditor::zoomPicture(double factor, const QPointF &atMm)
{
    if (m_set.picture(m_kind).isNull() || !(factor > 0))
        return;
    PicturePlacement p = currentPlacement();
    const QSizeF picture(m_set.picture(m_kind).size());
    const QSizeF mm = CoverPanels::sizeMm(m_kind);
    QRectF c = Placement::turnedRect(p.crop, picture, p.turn);
    // The point under the hand stays where it is.
    const QPointF at(c.x() + atMm.x() / mm.width() * c.width(), c.y() + atMm.y() / mm.height() * c.height());
    const QSizeF size = c.size() / factor;
    // No smaller than a few pixels, no larger than ten times the picture.
    const QSizeF whole = Placement::turnedSize(picture, p.turn);
    if (size.width() < 4 || size.height() < 4 || size.width() > whole.width() * 10 || size.height() > whole.height() * 10)
        return;
    c = QRectF(at.x() - (at.x() - c.x()) / factor, at.y() - (at.y() - c.y()) / factor, size.width(), size.height());
    p.crop = Placement::unturnedRect(c, picture, p.turn);
    putPlacement(p, QStringLiteral("Picture zoomed"));
}

void CoverEditor::turnPicture(int degrees)
{
    if (m_set.picture(m_kind).isNull())
        return;
    PicturePlacement p = m_set.placementOf(m_kind);
    p.turn = PicturePlacement::normalTurn(p.turn + degrees);
    // The turned picture fills the cover afresh, as Fill would place it.
    p.crop = Placement::cropFor(FitMode::Fill, QSizeF(m_set.picture(m_kind).size()), p.turn, CoverPanels::sizeMm(m_kind));
    putPlacement(p, QStringLiteral("Picture turned"));
}

void CoverEditor::resetPicture()
{
    putPlacement({}, QStringLiteral("Placement reset"));
}

void CoverEditor::setFitChoice(int choice)
{
    if (choice == 3) {
        if (!m_set.placementOf(m_kind).isSet() && !m_set.picture(m_kind).isNull())
            putPlacement(currentPlacement(), QStringLiteral("Placed by hand"));
        showSet();
        return;
    }
    // The set ends a placement by hand in the same step.
    m_set.changeFitMode(m_kind, FitMode(choice));
}

void CoverEditor::showSet()
{
    if (m_showing)
        return;
    m_showing = true;
    const Picture picture = m_set.picture(m_kind);
    const CoverLook look = CoverLooks::of(m_set, m_kind);
    m_canvas->setLook(look, m_image, QSizeF(picture.size()));
    m_fit->setCurrentIndex(look.placement.isSet() ? 3 : int(look.fit));

    const CoverWords w = words();
    const WordLayout::Result laid = WordLayout::layOut(m_kind, w, SpineDirection::fromJson(m_set.setExtra()));
    if (m_chosen >= w.blocks.size())
        m_chosen = int(w.blocks.size()) - 1;
    if (m_chosen < 0 && !w.blocks.isEmpty())
        m_chosen = 0;
    m_canvas->setBlocks(laid.bounds, m_chosen);
    m_blocks->clear();
    for (const WordBlock &b : w.blocks) {
        const QString first = b.text.section(QLatin1Char('\n'), 0, 0).left(30);
        m_blocks->addItem(QStringLiteral("%1 (%2): %3").arg(roleName(b.role), panelName(b.panel), first));
    }
    m_blocks->setCurrentRow(m_chosen);
    m_remove->setEnabled(m_chosen >= 0);
    m_blockControls->setEnabled(m_chosen >= 0);
    m_spineReads->setCurrentIndex(SpineDirection::fromJson(m_set.setExtra()) == SpineReads::BottomToTop ? 1 : 0);
    if (m_chosen >= 0) {
        const WordBlock &b = w.blocks[m_chosen];
        if (m_text->toPlainText() != b.text)
            m_text->setPlainText(b.text);
        if (!b.family.isEmpty())
            m_font->setCurrentFont(QFont(b.family));
        const QString size = b.fits() ? QStringLiteral("fit") : QString::number(b.sizePt);
        if (m_size->currentText() != size)
            m_size->setCurrentText(size);
        m_bold->setChecked(b.bold);
        m_italic->setChecked(b.italic);
        m_colour->setStyleSheet(QStringLiteral("QPushButton { color: %1; }").arg(b.color.name()));
        m_align->setCurrentIndex(int(b.align));
        m_effect->setCurrentIndex(int(b.effect));
        m_panel->setCurrentIndex(std::max(0, m_panel->findData(int(b.panel))));
        m_anchor->setCurrentIndex(int(b.anchor));
        m_numbered->setChecked(b.numbered);
        m_columns->setValue(b.columns);
        const bool tracks = b.role == WordRole::Tracks;
        m_numbered->setEnabled(tracks);
        m_columns->setEnabled(tracks);
        int left = 0;
        for (const WordLayout::Unfit &u : laid.unfit)
            if (u.block == m_chosen)
                left += u.lines;
        m_unfit->setText(left == 0 ? QString()
                                   : left == 1 ? QStringLiteral("1 line does not fit, even at 6 pt.")
                                               : QStringLiteral("%1 lines do not fit, even at 6 pt.").arg(left));
    } else {
        m_text->clear();
        m_unfit->clear();
    }
    m_showing = false;
}

void CoverEditor::saveSize()
{
    Profile::WritePrivateProfileString(QString::fromLatin1(Section), QStringLiteral("Size"),
                                       QStringLiteral("%1x%2").arg(width()).arg(height()), SettingsLocation::writePath());
}

void CoverEditor::closeEvent(QCloseEvent *event)
{
    saveSize();
    QWidget::closeEvent(event);
}
