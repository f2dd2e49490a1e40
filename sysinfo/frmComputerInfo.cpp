#include "frmComputerInfo.h"

#include "ComputerInfoFormat.h"
#include "Screen.h"
#include "SystemQueries.h"
#include "PlacedControl.h"
#include "SettingsLocation.h"
#include "Twips.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <QtEndian>

namespace {

constexpr int ClientWidth = 8460;
constexpr int ClientHeight = 5430;
constexpr int LabelHeight = 195;

QGroupBox *frameAt(QWidget *parent, const char *name, const char *accessible, int left, int top, int width, int height)
{
    auto *box = placed(new QGroupBox(parent), name, left, top, width, height);
    box->setAccessibleName(QString::fromLatin1(accessible));
    return box;
}

QLabel *labelAt(QWidget *frame, const char *name, int left, int top, const QString &text = {})
{
    auto *label = new QLabel(frame);
    label->setObjectName(QString::fromLatin1(name));
    // Names come from devices and filesystems: shown as they are, never as markup.
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    label->setGeometry(Twips::toPixels(left), Twips::toPixels(top), label->sizeHint().width(),
                       Twips::toPixels(LabelHeight));
    return label;
}

struct Row
{
    int top;
    const char *caption;
    const char *captionText;
    const char *value;
    int valueLeft;
};

using Pairs = std::vector<std::pair<QLabel *, QLabel *>>;

void addRows(QWidget *frame, std::initializer_list<Row> rows, Pairs &pairs)
{
    for (const Row &row : rows) {
        QLabel *caption = labelAt(frame, row.caption, 120, row.top, QString::fromLatin1(row.captionText));
        QLabel *value = labelAt(frame, row.value, row.valueLeft, row.top);
        pairs.emplace_back(caption, value);
    }
}

// The columns are measured for the small classic dialog font. Where the
// desktop's font runs wider, a smaller size keeps every caption clear of its value.
void chooseFont(QWidget *window, const Pairs &pairs)
{
    constexpr int gap = 2;
    QFont font = window->font();
    for (double points : {8.0, 7.5, 7.0, 6.5}) {
        font.setPointSizeF(points);
        window->setFont(font);
        bool fits = true;
        for (const auto &[caption, value] : pairs)
            fits = fits && caption->x() + caption->sizeHint().width() + gap <= value->x();
        if (fits)
            break;
    }
    for (QLabel *label : window->findChildren<QLabel *>())
        label->resize(label->sizeHint().width(), Twips::toPixels(LabelHeight));
}

// Which kovra2.ini this copy keeps its settings in, on the free row left of
// Close. A long path is shortened in its middle to fit that row; the whole
// path is the label's tooltip and accessible description.
void showSettingsFile(QLabel *label)
{
    constexpr int Width = 3180; // up to the Close button, with a gap
    const QString path = SettingsLocation::pathInUse();
    const QString caption = QStringLiteral("Settings file: ");
    const int room = Twips::toPixels(Width) - label->fontMetrics().horizontalAdvance(caption);
    label->setText(caption + label->fontMetrics().elidedText(path, Qt::ElideMiddle, room));
    label->setToolTip(path);
    label->setAccessibleDescription(QStringLiteral("Settings file: %1").arg(path));
    label->resize(Twips::toPixels(Width), Twips::toPixels(LabelHeight));
}

} // namespace

frmComputerInfo::frmComputerInfo(SystemServices services, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_services(std::move(services))
{
    setObjectName(QStringLiteral("frmComputerInfo"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/sysinfo.svg")));
    setFixedSize(Twips::size(ClientWidth, ClientHeight));

    m_frmGeneralInfo = frameAt(this, "frmGeneralInfo", "General information", 120, 0, 4455, 3135);
    m_frmMonitor = frameAt(this, "frmMonitor", "Display", 120, 3135, 4455, 1680);
    m_frmTime = frameAt(this, "frmTime", "Clock", 4650, 0, 3735, 975);
    m_frmDisks = frameAt(this, "frmDisks", "Disks", 4650, 960, 3735, 2535);
    m_frmMouse = frameAt(this, "frmMouse", "Mouse", 4650, 3495, 3735, 1320);

    labelAt(m_frmGeneralInfo, "lblLogged", 120, 240, QStringLiteral("Logged in under ... on ..."));
    Pairs pairs;
    addRows(m_frmGeneralInfo, {
        {600, "Label11", "Windows Platform:", "lblPlatform", 1560},
        {960, "Label12", "Windows Version:", "lblVersion", 1560},
        {1320, "Label1", "Windows directory:", "lblWindows", 1560},
        {1680, "Label2", "System directory:", "lblSystem", 1560},
        {2040, "Label3", "Temporary path:", "lblTemp", 1560},
        {2400, "Label13", "Total RAM memory:", "lblTotRAM", 1560},
        {2760, "Label14", "Memory used:", "lblResources", 1560},
    }, pairs);
    addRows(m_frmTime, {
        {240, "Label9", "Time:", "lblTime", 600},
        {600, "Label10", "Date:", "lblDate", 600},
    }, pairs);

    m_cmbDrives = placed(new QComboBox(m_frmDisks), "cmbDrives", 120, 240, 855, 315);
    m_cmbDrives->setAccessibleName(QStringLiteral("Drive"));
    labelAt(m_frmDisks, "lblDriveLabel", 1080, 240);
    addRows(m_frmDisks, {
        {720, "Label4", "Drive Type:", "lblDriveType", 1560},
        {1080, "Label5", "File System Name:", "lblFSN", 1560},
        {1440, "Label6", "Serial Number:", "lblSerial", 1560},
        {1800, "Label7", "Total diskspace:", "lblTotalSpace", 1560},
        {2160, "Label8", "Free diskspace:", "lblFreeSpace", 1560},
    }, pairs);
    addRows(m_frmMonitor, {
        {240, "Label15", "Screen resolution:", "lblResolution", 1680},
        {600, "Label16", "Color depth:", "lblColors", 1680},
        {960, "Label17", "Display driver:", "lblDispDriver", 1680},
        {1320, "Label18", "Driver manufacturer:", "lblDispManuf", 1680},
    }, pairs);
    addRows(m_frmMouse, {
        {240, "Label19", "Mouse driver:", "lblMouseDriver", 1680},
        {600, "Label20", "Mouse manufacturer:", "lblMouseManuf", 1680},
        {960, "Label21", "Number of buttons:", "lblButtons", 1680},
    }, pairs);

    chooseFont(this, pairs);

    m_command1 = placed(new QPushButton(QStringLiteral("&Close"), this), "Command1", 3360, 4920, 2295, 375);
    m_command1->setAutoDefault(false);

    showSettingsFile(labelAt(this, "lblSettings", 120, 5010));

    m_tmrTime = new QTimer(this);
    m_tmrTime->setObjectName(QStringLiteral("tmrTime"));
    m_tmrTime->setInterval(500);

    connect(m_command1, &QPushButton::clicked, this, &frmComputerInfo::Command1_Click);
    connect(m_tmrTime, &QTimer::timeout, this, &frmComputerInfo::tmrTime_Timer);
    // The list raises its click when its index is set in code and when the user
    // picks, the shown item too. A pick that changes the index raises both
    // signals in the same event: the click runs once.
    connect(m_cmbDrives, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index < 0)
            return;
        m_changedIndex = index;
        QTimer::singleShot(0, this, [this] { m_changedIndex = -1; });
        cmbDrives_Click();
    });
    connect(m_cmbDrives, &QComboBox::activated, this, [this](int index) {
        if (index != m_changedIndex)
            cmbDrives_Click();
        m_changedIndex = -1;
    });
}

void frmComputerInfo::showFor(QWidget *owner, const std::function<void(frmComputerInfo &)> &inspect)
{
    frmComputerInfo window(SystemServices::real(), owner);
    window.setModal(true);
    if (inspect)
        QTimer::singleShot(0, &window, [&window, inspect] { inspect(window); });
    window.exec();
}

frmComputerInfo::~frmComputerInfo()
{
    m_tmrTime->stop();
}

QLabel *frmComputerInfo::label(const QString &name) const
{
    return findChild<QLabel *>(name);
}

QGroupBox *frmComputerInfo::frame(const QString &name) const
{
    return findChild<QGroupBox *>(name);
}

void frmComputerInfo::setText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->resize(label->sizeHint().width(), Twips::toPixels(LabelHeight));
}

void frmComputerInfo::showEvent(QShowEvent *event)
{
    if (!m_loaded)
        Form_Load();
    QDialog::showEvent(event);
}

void frmComputerInfo::Form_Load()
{
    if (m_loaded)
        return;
    m_loaded = true;
    move(0, 0);
    // Qt passes on no move to where the window already stands, and a window
    // manager then places the window as it likes: ask for the corner itself.
    if (QWindow *handle = windowHandle())
        handle->setFramePosition(QPoint(0, 0));
    Screen::setMousePointer(Screen::Default);
    m_hasFreeSpaceEx = m_services.disks->hasExtendedFreeSpace();
    ReadGeneralInfo();
    ReadDisks();
    ReadTime();
    ReadMonitor();
    ReadMouse();
    m_tmrTime->start();
}

void frmComputerInfo::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}

void frmComputerInfo::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_tmrTime->stop();
}

void frmComputerInfo::Command1_Click()
{
    close();
}

void frmComputerInfo::tmrTime_Timer()
{
    ReadTime();
}

QString frmComputerInfo::StripTerminator(const QString &text)
{
    const int nul = text.indexOf(QChar(0));
    return nul < 0 ? text : text.left(nul);
}

void frmComputerInfo::ReadGeneralInfo()
{
    GeneralQueries &os = *m_services.general;
    QLabel *logged = label(QStringLiteral("lblLogged"));
    setText(logged, QStringLiteral("Logged in under ") + StripTerminator(os.userName()));
    const QString computer = StripTerminator(os.computerName());
    setText(logged, logged->text() + QStringLiteral(" on ") + computer);
    setWindowTitle(QStringLiteral("Information about ") + computer);
    const OsVersionInfo version = os.version();
    // Windows's paths may be written in any case; Linux's are the path only as spelled.
    const auto path = [&](const QString &text) {
        const QString plain = StripTerminator(text);
        return version.platformId == PlatformIdLinux ? plain : plain.toUpper();
    };
    setText(label(QStringLiteral("lblWindows")), path(os.windowsDirectory()));
    setText(label(QStringLiteral("lblSystem")), path(os.systemDirectory()));
    setText(label(QStringLiteral("lblTemp")), path(os.tempPath()));
    const QString distribution = version.platformId == PlatformIdLinux ? StripTerminator(os.distribution()) : QString();
    setText(label(QStringLiteral("lblPlatform")), ComputerInfoFormat::platform(version.platformId, distribution));
    setText(label(QStringLiteral("lblVersion")), ComputerInfoFormat::version(version.majorVersion, version.minorVersion));
    const MemoryStatus memory = os.memoryStatus();
    setText(label(QStringLiteral("lblTotRAM")), ComputerInfoFormat::totalMemory(memory.totalPhysical));
    setText(label(QStringLiteral("lblResources")), ComputerInfoFormat::memoryLoad(memory.memoryLoad));
}

void frmComputerInfo::ReadTime()
{
    const SystemTime now = m_services.clock->localTime();
    setText(label(QStringLiteral("lblTime")), ComputerInfoFormat::time(now));
    setText(label(QStringLiteral("lblDate")), ComputerInfoFormat::date(now));
}

void frmComputerInfo::ReadDisks()
{
    DiskQueries &disks = *m_services.disks;
    bool selected = false;
    int widest = 0;
    for (const QString &root : disks.logicalDrives()) {
        {
            // Adding to an empty list must not pick the item: nothing is selected until a fixed drive is.
            const QSignalBlocker quiet(m_cmbDrives);
            m_cmbDrives->addItem(root);
            m_cmbDrives->setItemData(m_cmbDrives->count() - 1, root, Qt::ToolTipRole);
            if (!selected)
                m_cmbDrives->setCurrentIndex(-1);
        }
        widest = std::max(widest, m_cmbDrives->fontMetrics().horizontalAdvance(root));
        if (disks.driveType(root) == DriveFixed && !selected) {
            selected = true;
            m_cmbDrives->setCurrentIndex(m_cmbDrives->count() - 1);
        }
    }
    // Mount points are longer than drive letters: the open list shows them whole.
    m_cmbDrives->view()->setMinimumWidth(widest + 32);
}

void frmComputerInfo::cmbDrives_Click()
{
    DiskQueries &disks = *m_services.disks;
    const QString root = m_cmbDrives->currentText();
    VolumeInformation info;
    info.serialNumber = 0;
    disks.volumeInformation(root, info);
    setText(label(QStringLiteral("lblDriveType")), ComputerInfoFormat::driveType(disks.driveType(root)));

    QLabel *driveLabel = label(QStringLiteral("lblDriveLabel"));
    const QStringList details = {QStringLiteral("lblDriveLabel"), QStringLiteral("lblFSN"), QStringLiteral("lblSerial"),
                                 QStringLiteral("lblTotalSpace"), QStringLiteral("lblFreeSpace")};
    if (info.serialNumber != 0) {
        setText(driveLabel, StripTerminator(info.volumeName));
        setText(label(QStringLiteral("lblFSN")), StripTerminator(info.fileSystemName));
        setText(label(QStringLiteral("lblSerial")), ComputerInfoFormat::serial(info.serialNumber));
        quint64 total = 0;
        quint64 freeBytes = 0;
        if (m_hasFreeSpaceEx) {
            quint64 toCaller = 0;
            disks.diskFreeSpaceEx(root, toCaller, total, freeBytes);
        } else {
            quint32 sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
            disks.diskFreeSpace(root, sectorsPerCluster, bytesPerSector, freeClusters, totalClusters);
            total = quint64(sectorsPerCluster) * totalClusters * bytesPerSector;
            freeBytes = quint64(sectorsPerCluster) * freeClusters * bytesPerSector;
        }
        const QLocale locale;
        setText(label(QStringLiteral("lblTotalSpace")), ComputerInfoFormat::bytes(total, locale));
        setText(label(QStringLiteral("lblFreeSpace")), ComputerInfoFormat::bytes(freeBytes, locale));
    } else {
        for (const QString &name : details)
            setText(label(name), QStringLiteral("NA"));
    }
    driveLabel->move(driveLabel->x(), m_cmbDrives->y() + (m_cmbDrives->height() - driveLabel->height()) / 2);
}

void frmComputerInfo::fit(QGroupBox *frame, QLabel *value, QLabel *caption)
{
    const int room = int(Twips::fromPixels(frame->width() - value->x() - caption->x()));
    if (ComputerInfoFormat::needsCut(room, int(Twips::fromPixels(value->width())))) {
        value->resize(Twips::toPixels(room), value->height());
        value->setToolTip(value->text());
    }
}

void frmComputerInfo::ReadMonitor()
{
    DisplayQueries &display = *m_services.display;
    const double perX = display.twipsPerPixelX();
    const double perY = display.twipsPerPixelY();
    const long width = perX > 0 ? qRound64(display.screenWidthTwips() / perX) : 0;
    const long height = perY > 0 ? qRound64(display.screenHeightTwips() / perY) : 0;
    setText(label(QStringLiteral("lblResolution")), QString::number(width) + QLatin1Char('x') + QString::number(height));
    setText(label(QStringLiteral("lblColors")), QString::number(display.bitsPerPixel()) + QStringLiteral(" bit"));
    QString description, manufacturer;
    FindDeviceByClass(QStringLiteral("Enum"), QStringLiteral("DISPLAY"), description, manufacturer);
    setText(label(QStringLiteral("lblDispDriver")), description);
    setText(label(QStringLiteral("lblDispManuf")), manufacturer);
    fit(m_frmMonitor, label(QStringLiteral("lblDispDriver")), label(QStringLiteral("Label17")));
}

void frmComputerInfo::ReadMouse()
{
    setText(label(QStringLiteral("lblButtons")), QString::number(m_services.display->mouseButtons()));
    QString description, manufacturer;
    FindDeviceByClass(QStringLiteral("Enum"), QStringLiteral("Mouse"), description, manufacturer);
    setText(label(QStringLiteral("lblMouseDriver")), description);
    setText(label(QStringLiteral("lblMouseManuf")), manufacturer);
    fit(m_frmMouse, label(QStringLiteral("lblMouseDriver")), label(QStringLiteral("Label20")));
}

bool frmComputerInfo::FindDeviceByClass(const QString &keyPath, const QString &className, QString &description,
                                        QString &manufacturer)
{
    RegistryHive &registry = *m_services.registry;
    Reg::HKEY handle = 0;
    registry.RegOpenKeyA(Reg::HKEY_LOCAL_MACHINE, keyPath, &handle);
    bool found = false;
    if (ReadRegistryValue(handle, QStringLiteral("Class")) == className) {
        description = ReadRegistryValue(handle, QStringLiteral("DeviceDesc"));
        manufacturer = ReadRegistryValue(handle, QStringLiteral("Mfg"));
        found = true;
    } else {
        for (quint32 index = 0;; ++index) {
            QByteArray buffer(255, '\0');
            quint32 length = 255;
            if (registry.RegEnumKeyExA(handle, index, buffer.data(), &length) != Reg::ERROR_SUCCESS)
                break;
            const QString name = StripTerminator(QString::fromUtf8(buffer));
            if (FindDeviceByClass(keyPath + QLatin1Char('\\') + name, className, description, manufacturer)) {
                found = true;
                break;
            }
        }
    }
    registry.RegCloseKey(handle);
    return found;
}

QString frmComputerInfo::ReadRegistryValue(Reg::HKEY handle, const QString &valueName)
{
    RegistryHive &registry = *m_services.registry;
    quint32 type = 0;
    quint32 size = 0;
    if (registry.RegQueryValueExA(handle, valueName, &type, nullptr, &size) != Reg::ERROR_SUCCESS)
        return {};
    if (type == Reg::REG_SZ) {
        QByteArray buffer(int(size), '\0');
        if (registry.RegQueryValueExA(handle, valueName, &type, buffer.data(), &size) != Reg::ERROR_SUCCESS)
            return {};
        const int nul = buffer.indexOf('\0');
        return QString::fromUtf8(nul < 0 ? buffer : buffer.left(nul));
    }
    if (type == Reg::REG_BINARY) {
        // The integer receiving it holds two bytes; a longer value does not fit and reads as nothing.
        qint16 value = 0;
        quint32 room = sizeof value;
        if (registry.RegQueryValueExA(handle, valueName, &type, &value, &room) != Reg::ERROR_SUCCESS)
            return {};
        return QString::number(qFromLittleEndian(value));
    }
    return {};
}
