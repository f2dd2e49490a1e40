#include "frmcovercreator.h"

#include "App.h"
#include "CheckBox.h"
#include "CoverSet.h"
#include "CoverSetView.h"
#include "DirListBox.h"
#include "DriveListBox.h"
#include "FileListBox.h"
#include "ImageBrowser.h"
#include "SlotPictures.h"
#include "ImageControl.h"
#include "PictureCodec.h"
#include "MsgBox.h"
#include "PrintOptionRules.h"
#include "SSTab.h"
#include "Screen.h"
#include "PlacedControl.h"
#include "Twips.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>

namespace {

constexpr int ClientWidth = 10500;   // twips
constexpr int ClientHeight = 7140;
constexpr int TimerInterval = 10000; // ms

struct ToolbarButton { const char *icon; const char *tip; };
constexpr ToolbarButton ToolbarButtons[] = {
    {":/icons/print.svg", "Print Cover"},
    {":/icons/about.svg", "About"},
    {":/icons/sysinfo.svg", "System Information"},
    {":/icons/bug.svg", "Report A Bug"},
    {":/icons/help.svg", "Help"},
    {":/icons/web.svg", "Visit Website"},
};

QGroupBox *frame(QWidget *parent, const char *caption, int left, int top, int width, int height)
{
    auto *box = new QGroupBox(QString::fromLatin1(caption), parent);
    QByteArray name = QByteArray("frame") + caption;
    name.replace(' ', "");
    return placed(box, name.constData(), left, top, width, height);
}

} // namespace

frmcovercreator::frmcovercreator(MainWindowHooks hooks, QWidget *parent)
    : QMainWindow(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
    , m_hooks(std::move(hooks))
    , m_coverSet(std::make_unique<CoverSet>())
{
    setObjectName(QStringLiteral("frmcovercreator"));
    setWindowTitle(QStringLiteral("Kovra 2"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/kovra2.svg")));
    // The layout is measured for a small dialog font, as on the classic desktop.
    QFont small = font();
    small.setPointSizeF(8.0);
    setFont(small);

    auto *client = new QWidget(this);
    client->setObjectName(QStringLiteral("client"));
    client->setFixedSize(Twips::size(ClientWidth, ClientHeight));
    setCentralWidget(client);

    buildMenus();
    buildToolbar(client);
    buildBrowser(client);
    buildTabs(client);
    buildPrintOptions(client);
    new PrintOptionRules(m_checks, m_cmdPrint, this);
    setFocusOrder();

    m_timer1 = new QTimer(this);
    m_timer1->setObjectName(QStringLiteral("Timer1"));
    m_timer1->setInterval(TimerInterval);
    m_timer2 = new QTimer(this);
    m_timer2->setObjectName(QStringLiteral("Timer2"));
    m_timer2->setInterval(TimerInterval);
    // The browser owns the lists' events and the two refresh timers.
    m_browser = new ImageBrowser(*this);
    // Drops, paste and each slot's menu of fit modes.
    m_slotPictures = new SlotPictures(*this);
    // From here on the slots, boxes and tabs show the cover set.
    m_coverSetView = std::make_unique<CoverSetView>(*m_coverSet, *this);
    // Pictures loaded from here on are decoded for the screen as large as a slot shows them.
    m_coverSet->setScreenCover(m_slots[0]->size() * m_slots[0]->devicePixelRatioF());

    if (m_hooks.buildScanTab)
        m_hooks.buildScanTab(*this, m_tabs->page(CoverCatalogue::ScanTab));
}

frmcovercreator::~frmcovercreator() = default;

void frmcovercreator::buildMenus()
{
    struct Item { const char *caption; const char *name; void (frmcovercreator::*handler)(); };
    const auto addMenu = [this](const char *title, std::initializer_list<Item> items) {
        QMenu *menu = menuBar()->addMenu(QString::fromLatin1(title));
        menu->setObjectName(QString::fromLatin1(title).remove(QLatin1Char('&')) + QStringLiteral("Menu"));
        for (const Item &item : items) {
            QAction *action = nullptr;
            if (QByteArray(item.caption) == "-") {
                action = menu->addSeparator();
            } else {
                action = menu->addAction(QString::fromLatin1(item.caption));
                connect(action, &QAction::triggered, this, item.handler);
            }
            action->setObjectName(QString::fromLatin1(item.name));
        }
        return menu;
    };
    QMenu *fileMenu = addMenu("&File", {{"&Print", "Print", &frmcovercreator::Print_Click},
                      {"-", "lineage", nullptr},
                      {"&Select Printer", "A", &frmcovercreator::A_Click},
                      {"-", "lineage2", nullptr},
                      {"E&xit", "exit", &frmcovercreator::exit_Click}});
    if (m_hooks.addPrintMenuItems)
        m_hooks.addPrintMenuItems(*this, fileMenu);
    if (m_hooks.addDocumentMenuItems)
        m_hooks.addDocumentMenuItems(*this, fileMenu);
    buildEditMenu();
    addMenu("&Help", {{"Help &Contents", "contents", &frmcovercreator::contents_Click},
                      {"-", "blankline", nullptr},
                      {"&System Information", "systeminformation", &frmcovercreator::systeminformation_Click},
                      {"&Report A Bug", "reportabug", &frmcovercreator::reportabug_Click},
                      {"&Visit Website", "visitwebsite", &frmcovercreator::visitwebsite_Click},
                      {"-", "line", nullptr},
                      {"&About", "about", &frmcovercreator::about_Click}});
}

void frmcovercreator::buildEditMenu()
{
    // Undo and redo name the step they take back: "Undo Picture in Front".
    QMenu *edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    QAction *undo = m_coverSet->undoStack()->createUndoAction(edit, QStringLiteral("Undo"));
    undo->setObjectName(QStringLiteral("undo"));
    undo->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    QAction *redo = m_coverSet->undoStack()->createRedoAction(edit, QStringLiteral("Redo"));
    redo->setObjectName(QStringLiteral("redo"));
    redo->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addAction(undo);
    edit->addAction(redo);
}

void frmcovercreator::buildToolbar(QWidget *client)
{
    m_toolbar = placed(new QToolBar(client), "Toolbar1", 0, 0, ClientWidth, 660);
    m_toolbar->setMovable(false);
    m_toolbar->setFloatable(false);
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    m_toolbar->setAccessibleName(QStringLiteral("Toolbar"));
    int index = 1;
    for (const ToolbarButton &button : ToolbarButtons) {
        QAction *action = m_toolbar->addAction(QIcon(QString::fromLatin1(button.icon)), QString::fromLatin1(button.tip));
        action->setObjectName(QStringLiteral("Toolbar1Button%1").arg(index));
        action->setToolTip(QString::fromLatin1(button.tip));
        if (auto *tool = qobject_cast<QToolButton *>(m_toolbar->widgetForAction(action))) {
            tool->setObjectName(action->objectName());
            tool->setFixedSize(Twips::size(585, 570));
            tool->setAccessibleName(QString::fromLatin1(button.tip));
        }
        connect(action, &QAction::triggered, this, [this, index] { Toolbar1_ButtonClick(index); });
        ++index;
    }

    // The application icon as the layout shows it at the toolbar's right; the
    // tray icon itself is the desktop's own.
    auto *trayicon = placed(new QLabel(client), "trayicon", 9120, 120, 495, 495);
    trayicon->setPixmap(QIcon(QStringLiteral(":/icons/kovra2.svg")).pixmap(32, 32));
    trayicon->setAlignment(Qt::AlignCenter);
    trayicon->setAccessibleName(QStringLiteral("Kovra 2"));
    trayicon->raise();
}

void frmcovercreator::buildBrowser(QWidget *client)
{
    QGroupBox *drives = frame(client, "Drives", 120, 720, 4335, 735);
    m_drives = placed(new DriveListBox(drives), "drvSelect", 120, 240, 4125, 315);
    m_drives->setToolTip(QStringLiteral("Current drive."));
    m_drives->setAccessibleName(QStringLiteral("Current drive."));

    QGroupBox *dirs = frame(client, "Directories", 120, 1680, 4335, 2055);
    m_dirs = placed(new DirListBox(dirs), "dirSelect", 120, 240, 4125, 1665);
    m_dirs->setToolTip(QStringLiteral("Current directory."));
    m_dirs->setAccessibleName(QStringLiteral("Current directory."));

    QGroupBox *files = frame(client, "Files", 120, 3840, 4335, 2895);
    m_files = placed(new FileListBox(files), "fileSelect", 120, 280, 4125, 2430);
    m_files->setPattern(PictureCodec::filePattern()); // the classic four, PNG, and TIFF and WebP where readable
    m_files->setToolTip(QStringLiteral("Available files."));
    m_files->setAccessibleName(QStringLiteral("Available files."));

    m_files->setPath(m_dirs->Path());
}

void frmcovercreator::buildTabs(QWidget *client)
{
    m_tabs = placed(new SSTab(client), "SSTab1", 4560, 840, 5775, 4845);
    m_tabs->setTabHeight(Twips::toPixels(520));
    m_tabs->setToolTip(QStringLiteral("Image display area."));
    m_tabs->setAccessibleName(QStringLiteral("Image display area."));
    for (const CoverKindInfo &row : CoverCatalogue::rows()) {
        QWidget *page = m_tabs->addTab(QString::fromLatin1(row.TabCaption));
        page->setObjectName(QStringLiteral("SSTab1Page%1").arg(row.TabNumber));
        const bool scan = row.Group == PrintGroup::NotPrintable;
        auto *slot = placed(new ImageControl(page), row.SlotControl, 120, 480, 5535, scan ? 3615 : 4245);
        const QString tip = scan ? QStringLiteral("Scanned Picture") : QStringLiteral("Cover image.");
        slot->setToolTip(tip);
        slot->setAccessibleName(scan ? tip : QStringLiteral("%1 cover image.").arg(QString::fromLatin1(row.TabCaption)));
        if (scan) {
            m_scanSlot = slot;
            // Only the settings reader uses it; it sits on the Scan page as laid out.
            m_text1 = placed(new QLineEdit(page), "Text1", 120, 4380, 375, 285);
            m_text1->setAccessibleName(QStringLiteral("Text1"));
        } else {
            m_slots[static_cast<size_t>(row.TabNumber)] = slot;
        }
    }
}

void frmcovercreator::buildPrintOptions(QWidget *client)
{
    QGroupBox *options = frame(client, "Print Options", 4560, 5760, 5775, 975);
    // The boxes are narrow; keep the caption close to its box so it fits.
    options->setStyleSheet(QStringLiteral("QCheckBox { spacing: 2px; }"));
    QFont narrow = font();
    narrow.setStretch(QFont::SemiCondensed);
    struct Place { int left, top, width, height; };
    constexpr Place places[CoverCatalogue::KindCount] = {
        {240, 240, 735, 295}, {1320, 240, 735, 295}, {2400, 240, 735, 295}, {3360, 240, 735, 295},
        {240, 600, 855, 255}, {1320, 600, 735, 255}, {2400, 600, 735, 195}, {3360, 600, 735, 195},
    };
    for (CoverKind kind : CoverCatalogue::kinds()) {
        const CoverKindInfo &row = CoverCatalogue::info(kind);
        const Place &p = places[CoverCatalogue::index(kind)];
        auto *box = placed(new CheckBox(QString::fromLatin1(row.CheckCaption), options), row.CheckBox,
                           p.left, p.top, p.width, p.height);
        box->setToolTip(QString::fromLatin1(row.CheckToolTip));
        box->setFont(narrow);
        m_checks[static_cast<size_t>(CoverCatalogue::index(kind))] = box;
    }
    m_cmdPrint = placed(new QPushButton(QStringLiteral("Print"), options), "cmdPrint", 4200, 360, 1335, 375);
    m_cmdPrint->setToolTip(QStringLiteral("Print covers."));
    m_cmdPrint->setEnabled(false);
    connect(m_cmdPrint, &QPushButton::clicked, this, [this] {
        emit printRequested();
        if (m_hooks.printCovers)
            m_hooks.printCovers(*this);
    });
}

void frmcovercreator::setFocusOrder()
{
    QList<QWidget *> order = {m_drives, m_dirs, m_files, m_tabs->tabBar()};
    for (CheckBox *box : m_checks)
        order.append(box);
    order.append(m_cmdPrint);
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);
}

CheckBox *frmcovercreator::Check(int number) const
{
    if (number < 1 || number > CoverCatalogue::KindCount)
        return nullptr;
    return m_checks[static_cast<size_t>(number - 1)];
}

CheckBox *frmcovercreator::checkFor(CoverKind kind) const
{
    return m_checks[static_cast<size_t>(CoverCatalogue::index(kind))];
}

ImageControl *frmcovercreator::slotFor(CoverKind kind) const
{
    return m_slots[static_cast<size_t>(CoverCatalogue::index(kind))];
}

QAction *frmcovercreator::menuItem(const QString &name) const
{
    return menuBar()->findChild<QAction *>(name);
}

QSize frmcovercreator::fixedClientSize() const
{
    return QSize(Twips::toPixels(ClientWidth), Twips::toPixels(ClientHeight) + menuBar()->sizeHint().height());
}

void frmcovercreator::setCommandsEnabled(bool enabled)
{
    m_toolbar->setEnabled(enabled);
    menuBar()->setEnabled(enabled);
}

void frmcovercreator::Form_Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    m_inTray = false;
    if (m_hooks.createExporter)
        m_hooks.createExporter(*this);

    // The size is fixed: telling the window manager so keeps it from offering
    // maximise or a resize that the resize handler would only undo.
    setMinimumSize(fixedClientSize());
    setMaximumSize(fixedClientSize());
    resize(fixedClientSize());
    show();
    // Centred on the screen when first shown.
    if (const QScreen *s = screen()) {
        QRect frameRect = frameGeometry();
        frameRect.moveCenter(s->availableGeometry().center());
        move(frameRect.topLeft());
    }

    App::setHelpFile(App::Path() + QStringLiteral("/help/index.html"));
    if (m_hooks.captureStartupPrinter)
        m_hooks.captureStartupPrinter(*this);
    if (m_hooks.readSettings)
        m_hooks.readSettings(*this);
    // Ticks and the tab brought back from the last run are no unsaved change.
    m_coverSet->markClean();

    m_timer1->start();
    m_timer2->start();
    if (m_hooks.afterLoad)
        m_hooks.afterLoad(*this);
}

void frmcovercreator::Form_Resize()
{
    if (isMinimized()) {
        if (!m_inTray) {
            // Where no notification area can take the icon, the window stays
            // minimised in the task bar: hidden without an icon it could never come back.
            if (m_hooks.showProgramInTray && m_hooks.showProgramInTray(*this)) {
                hide();
                m_inTray = true;
            }
        } else if (m_hooks.bringToFront) {
            m_hooks.bringToFront(*this);
        }
        return;
    }
    if (isMaximized() || m_enforcingSize)
        return;
    const QSize wanted = fixedClientSize();
    if (size() != wanted) {
        m_enforcingSize = true;
        resize(wanted);
        m_enforcingSize = false;
    }
}

void frmcovercreator::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    if (m_loaded)
        Form_Resize();
}

void frmcovercreator::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && m_loaded)
        Form_Resize();
}

void frmcovercreator::closeEvent(QCloseEvent *event)
{
    if (!m_unloading && m_hooks.mayClose && !m_hooks.mayClose(*this)) {
        event->ignore();
        return;
    }
    event->accept();
    Form_Unload();
}

void frmcovercreator::Form_Unload()
{
    if (m_unloading)
        return;
    m_unloading = true;
    if (m_hooks.restoreStartupPrinter)
        m_hooks.restoreStartupPrinter(*this);
    if (m_hooks.releaseExporter)
        m_hooks.releaseExporter(*this);
    if (m_hooks.writeSettings)
        m_hooks.writeSettings(*this);
    DoEvents();
    if (m_hooks.closeHelp)
        m_hooks.closeHelp(*this);
    if (m_hooks.endApplication) {
        m_hooks.endApplication();
    } else {
        // Other windows (the modeless printer chooser) go without their own unload.
        QCoreApplication::exit(0);
    }
}

void frmcovercreator::Toolbar1_ButtonClick(int index)
{
    switch (index) {
    case 1: Print_Click(); break;
    case 2: about_Click(); break;
    case 3: systeminformation_Click(); break;
    case 4: reportabug_Click(); break;
    case 5: contents_Click(); break;
    case 6: visitwebsite_Click(); break;
    default: break;
    }
}

void frmcovercreator::Print_Click()
{
    if (m_cmdPrint->isEnabled()) {
        m_cmdPrint->click();
        return;
    }
    MsgBox::show(this, QStringLiteral("Please select a cover option to print!"), MsgBox::Critical | MsgBox::OKOnly,
                 QStringLiteral("No Cover Option Selected!"));
}

void frmcovercreator::A_Click()
{
    if (m_hooks.showPrinterChooser)
        m_hooks.showPrinterChooser(*this);
}

void frmcovercreator::exit_Click()
{
    close();
}

void frmcovercreator::contents_Click()
{
    if (m_hooks.openHelpContents)
        m_hooks.openHelpContents(*this);
}

void frmcovercreator::reportabug_Click()
{
    if (m_hooks.reportBug)
        m_hooks.reportBug(*this);
}

void frmcovercreator::visitwebsite_Click()
{
    if (m_hooks.visitWebsite)
        m_hooks.visitWebsite(*this);
}

void frmcovercreator::showModal(const std::function<void(frmcovercreator &)> &hook)
{
    Screen::setMousePointer(Screen::Hourglass);
    if (hook)
        hook(*this); // the window it opens puts the pointer back when shown
    // Until that window exists, or if it failed to open, the pointer must not stay busy.
    Screen::setMousePointer(Screen::Default);
}

void frmcovercreator::systeminformation_Click()
{
    showModal(m_hooks.showSystemInformation);
}

void frmcovercreator::about_Click()
{
    showModal(m_hooks.showAbout);
}
