#include "SlotPictures.h"

#include "BusyWindow.h"
#include "ContextMenuAccessible.h"
#include "CoverSet.h"
#include "ImageControl.h"
#include "PictureCodec.h"
#include "PictureLoader.h"
#include "SSTab.h"
#include "frmcovercreator.h"

#include <QActionGroup>
#include <QClipboard>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QShortcut>
#include <QTabBar>
#include <QUrl>

namespace {

struct Mode { const char *caption; FitMode mode; };
constexpr Mode Modes[] = {{"Stretch", FitMode::Stretch}, {"Fit", FitMode::Fit}, {"Fill", FitMode::Fill}};

QString ignoredText(qsizetype others)
{
    return others == 1 ? QStringLiteral("1 other file was ignored.")
                       : QStringLiteral("%1 other files were ignored.").arg(others);
}

} // namespace

SlotPictures::SlotPictures(frmcovercreator &window)
    : QObject(&window)
    , m_window(window)
{
    CoverSet &set = window.coverSet();
    for (CoverKind kind : CoverCatalogue::kinds()) {
        ImageControl *slot = window.slotFor(kind);
        // The user's last choice for the kind, as the set starts; not an undo step.
        set.setFitMode(kind, m_settings.mode(kind));
        slot->setAcceptDrops(true);
        slot->installEventFilter(this);
        slot->setContextMenuPolicy(Qt::CustomContextMenu);
        m_menus[size_t(CoverCatalogue::index(kind))] = buildMenu(kind);
        connect(slot, &QWidget::customContextMenuRequested, this, [this, kind, slot](const QPoint &at) {
            menuFor(kind)->popup(slot->mapToGlobal(at));
        });
    }
    // Each fit mode the user chooses (or undoes to) is kept as the kind's
    // choice for the next run; the modes of a set being opened are its own.
    connect(&set, &CoverSet::fitModeChanged, this, [this](CoverKind kind, FitMode mode) {
        if (!m_window.coverSet().isLoading() && m_settings.mode(kind) != mode)
            m_settings.setMode(kind, mode);
    });
    QTabBar *bar = window.SSTab1()->tabBar();
    bar->setAcceptDrops(true);
    bar->installEventFilter(this);

    auto *paste = new QShortcut(QKeySequence::Paste, &window);
    paste->setContext(Qt::WindowShortcut);
    connect(paste, &QShortcut::activated, this, &SlotPictures::paste);
    // The slot takes no focus, so its menu also opens from the keyboard, on
    // the cover tabs only: on the Scan tab the keys stay with its own controls.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)}) {
        auto *menuKey = new QShortcut(keys, &window);
        menuKey->setContext(Qt::WindowShortcut);
        const auto follow = [this, menuKey] { menuKey->setEnabled(m_window.coverSet().activeKind().has_value()); };
        follow();
        connect(&set, &CoverSet::activeKindChanged, menuKey, follow);
        connect(menuKey, &QShortcut::activated, this, [this] {
            if (const std::optional<CoverKind> kind = m_window.coverSet().activeKind()) {
                ImageControl *slot = m_window.slotFor(*kind);
                menuFor(*kind)->popup(slot->mapToGlobal(slot->rect().center()));
            }
        });
    }
}

QMenu *SlotPictures::buildMenu(CoverKind kind)
{
    ImageControl *slot = m_window.slotFor(kind);
    auto *menu = new QMenu(slot);
    menu->setObjectName(QStringLiteral("%1Menu").arg(QString::fromLatin1(CoverCatalogue::info(kind).SlotControl)));
    // Named for its cover and reachable below its slot, as a screen reader finds the menu bar's menus.
    menu->setAccessibleName(QStringLiteral("%1 cover").arg(QString::fromLatin1(CoverCatalogue::info(kind).TabCaption)));
    ContextMenuAccessible::attach(slot, menu);
    auto *group = new QActionGroup(menu);
    for (const Mode &m : Modes) {
        QAction *action = menu->addAction(QString::fromLatin1(m.caption));
        action->setCheckable(true);
        action->setActionGroup(group);
        const FitMode mode = m.mode;
        connect(action, &QAction::triggered, this, [this, kind, mode] { setFitMode(kind, mode); });
    }
    menu->addSeparator();
    QAction *paste = menu->addAction(QStringLiteral("Paste"));
    paste->setShortcut(QKeySequence::Paste); // shown only: the window's shortcut does the work
    paste->setShortcutContext(Qt::WidgetShortcut);
    connect(paste, &QAction::triggered, this, [this, kind] {
        takeFrom(QGuiApplication::clipboard()->mimeData(), kind);
    });
    connect(menu, &QMenu::aboutToShow, this, [this, menu, kind, paste] {
        const FitMode current = m_window.coverSet().fitMode(kind);
        for (QAction *a : menu->actions())
            if (a->isCheckable())
                a->setChecked(fitModeFromName(a->text()) == current);
        paste->setEnabled(offers(QGuiApplication::clipboard()->mimeData()));
    });
    return menu;
}

void SlotPictures::setFitMode(CoverKind kind, FitMode mode)
{
    m_window.coverSet().changeFitMode(kind, mode);
}

bool SlotPictures::offers(const QMimeData *data)
{
    return data && (data->hasImage() || data->hasUrls());
}

std::optional<CoverKind> SlotPictures::kindOfSlot(QObject *watched) const
{
    for (CoverKind kind : CoverCatalogue::kinds())
        if (m_window.slotFor(kind) == watched)
            return kind;
    return std::nullopt;
}

std::optional<CoverKind> SlotPictures::kindOfTab(int tab) const
{
    if (tab < 0 || tab >= CoverCatalogue::KindCount)
        return std::nullopt; // the Scan tab
    return CoverCatalogue::kinds()[size_t(tab)];
}

bool SlotPictures::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto *drop = static_cast<QDropEvent *>(event);
    std::optional<CoverKind> kind;
    QTabBar *bar = m_window.SSTab1()->tabBar();
    if (watched == bar) {
        // A tab is chosen as the drag passes over it; the Scan tab refuses.
        kind = kindOfTab(bar->tabAt(drop->position().toPoint()));
        if (type == QEvent::DragEnter && offers(drop->mimeData())) {
            drop->acceptProposedAction(); // so that the moves over the other tabs come
            return true;
        }
    } else {
        kind = kindOfSlot(watched);
    }
    if (!kind || !offers(drop->mimeData())) {
        drop->ignore();
        return true;
    }
    drop->setDropAction(Qt::CopyAction);
    drop->accept();
    if (type == QEvent::Drop) {
        if (watched == bar)
            m_window.SSTab1()->setTab(CoverCatalogue::index(*kind));
        takeFrom(drop->mimeData(), *kind);
    }
    return true;
}

bool SlotPictures::loadFile(const QString &path, CoverKind kind, QString *said)
{
    ImageControl *slot = m_window.slotFor(kind);
    PictureCodec::Refusal why = PictureCodec::Refusal::None;
    Picture picture;
    {
        const BusyWindow busy(m_window); // as during a browser load
        picture = LoadPicture(path, slot->size() * slot->devicePixelRatioF(), &why);
    }
    if (picture.isNull()) {
        *said = PictureCodec::refusalText(QFileInfo(path).fileName(),
                                          why == PictureCodec::Refusal::None ? PictureCodec::Refusal::Damaged : why);
        return false;
    }
    m_window.coverSet().putPicture(kind, picture, path);
    return true;
}

bool SlotPictures::takeFrom(const QMimeData *data, CoverKind kind)
{
    ImageControl *slot = m_window.slotFor(kind);
    const QList<QUrl> urls = data ? data->urls() : QList<QUrl>();
    QString said;
    bool loaded = false;
    if (!urls.isEmpty() && urls.first().isLocalFile()) {
        const QString path = urls.first().toLocalFile();
        loaded = loadFile(path, kind, &said);
        if (urls.size() > 1)
            said = (loaded ? QStringLiteral("\u201C%1\u201D loaded; ").arg(QFileInfo(path).fileName())
                           : said + QLatin1Char(' '))
                   + ignoredText(urls.size() - 1);
    } else if (data && data->hasImage()) {
        const QImage image = qvariant_cast<QImage>(data->imageData());
        if (image.isNull() || qint64(image.width()) * image.height() > PictureCodec::MaxPixels) {
            said = QStringLiteral("The pasted picture was not loaded: %1.")
                       .arg(PictureCodec::reasonText(image.isNull() ? PictureCodec::Refusal::Damaged
                                                                    : PictureCodec::Refusal::TooManyPixels));
        } else {
            m_window.coverSet().putPicture(kind, Picture::fromImage(PictureCodec::flattened(image)));
            loaded = true;
        }
    } else if (!urls.isEmpty()) {
        // Not fetched: a cover is made from pictures the user has.
        said = QStringLiteral("\u201C%1\u201D was not loaded: pictures on the web are not fetched; save it first.")
                   .arg(urls.first().toDisplayString());
    } else {
        said = QStringLiteral("Nothing to paste: the clipboard holds no picture.");
    }
    if (!said.isEmpty())
        slot->showNotice(said);
    return loaded;
}

void SlotPictures::paste()
{
    const std::optional<CoverKind> kind = m_window.coverSet().activeKind();
    if (!kind)
        return; // the Scan tab's picture comes from the scanner
    takeFrom(QGuiApplication::clipboard()->mimeData(), *kind);
}
