// The main window's menus as a screen reader finds them: walked over AT-SPI
// from the registry's desktop, on a private X server and accessibility bus,
// while each menu is open on screen.
#include "App.h"
#include "AtSpiSession.h"
#include "CoverCatalogue.h"
#include "CoverSet.h"
#include "ImageControl.h"
#include "SlotPictures.h"
#include "frmcovercreator.h"

#include <QApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

AtSpiSession *session = nullptr;

const QString Accessible = QStringLiteral("org.a11y.atspi.Accessible");

struct Node
{
    QString service;
    QString path;
    QString role; // as AT-SPI names it: "menu", "menu item", ...
    QString name;
    QList<Node> children;
};

// Calls the accessibility bus and keeps this thread's events running the
// while: the application answering is this very process.
class Walker
{
public:
    bool connect(QString *why)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(QStringLiteral("org.a11y.Bus"), QStringLiteral("/org/a11y/bus"),
                                                          QStringLiteral("org.a11y.Bus"), QStringLiteral("GetAddress"));
        const std::optional<QDBusMessage> address = call(QDBusConnection::sessionBus(), get);
        if (!address || address->arguments().isEmpty()) {
            *why = QStringLiteral("org.a11y.Bus gave no address");
            return false;
        }
        m_bus = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(address->arguments().first().toString(), QStringLiteral("walker")));
        if (!m_bus->isConnected()) {
            *why = QStringLiteral("cannot connect to the accessibility bus: ") + m_bus->lastError().message();
            return false;
        }
        return true;
    }

    ~Walker()
    {
        m_bus.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("walker"));
    }

    // The registry's desktop, its applications and, below the one named
    // `application`, everything down to `depth` levels.
    std::optional<Node> application(const QString &application, int depth)
    {
        const QList<std::pair<QString, QString>> apps =
            children(QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/accessible/root"));
        for (const auto &[service, path] : apps) {
            Node node{service, path, roleName(service, path), name(service, path), {}};
            if (node.name == application) {
                fill(node, depth);
                return node;
            }
        }
        return std::nullopt;
    }

private:
    void fill(Node &node, int depth)
    {
        if (depth == 0)
            return;
        for (const auto &[service, path] : children(node.service, node.path)) {
            Node child{service, path, roleName(service, path), name(service, path), {}};
            // A list's rows say nothing about menus: the walk stays short.
            if (child.role != QLatin1String("list") && child.role != QLatin1String("table")
                && child.role != QLatin1String("tree"))
                fill(child, depth - 1);
            node.children.append(child);
        }
    }

    static std::optional<QDBusMessage> call(const QDBusConnection &bus, const QDBusMessage &message)
    {
        QDBusPendingCall pending = bus.asyncCall(message, 3000);
        QElapsedTimer t;
        t.start();
        while (!pending.isFinished() && t.elapsed() < 4000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!pending.isFinished() || pending.isError())
            return std::nullopt;
        return pending.reply();
    }

    std::optional<QDBusMessage> ask(const QString &service, const QString &path, const QString &interface,
                                    const QString &method, const QVariantList &args = {})
    {
        QDBusMessage m = QDBusMessage::createMethodCall(service, path, interface, method);
        m.setArguments(args);
        return call(*m_bus, m);
    }

    QList<std::pair<QString, QString>> children(const QString &service, const QString &path)
    {
        QList<std::pair<QString, QString>> out;
        const std::optional<QDBusMessage> reply = ask(service, path, Accessible, QStringLiteral("GetChildren"));
        if (!reply || reply->arguments().isEmpty())
            return out;
        const QDBusArgument array = reply->arguments().first().value<QDBusArgument>();
        array.beginArray();
        while (!array.atEnd()) {
            QString childService;
            QDBusObjectPath childPath;
            array.beginStructure();
            array >> childService >> childPath;
            array.endStructure();
            out.append({childService, childPath.path()});
        }
        array.endArray();
        return out;
    }

    QString roleName(const QString &service, const QString &path)
    {
        const std::optional<QDBusMessage> reply = ask(service, path, Accessible, QStringLiteral("GetRoleName"));
        return reply && !reply->arguments().isEmpty() ? reply->arguments().first().toString() : QString();
    }

    QString name(const QString &service, const QString &path)
    {
        const std::optional<QDBusMessage> reply =
            ask(service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
                {Accessible, QStringLiteral("Name")});
        if (!reply || reply->arguments().isEmpty())
            return {};
        return reply->arguments().first().value<QDBusVariant>().variant().toString();
    }

    std::unique_ptr<QDBusConnection> m_bus;
};

// Every menu in the tree, with its items' names.
void menusIn(const Node &node, QList<std::pair<QString, QStringList>> &found)
{
    if (node.role == QLatin1String("menu") || node.role == QLatin1String("popup menu")) {
        QStringList items;
        for (const Node &c : node.children)
            items.append(c.name);
        found.append({node.name, items});
    }
    for (const Node &c : node.children)
        menusIn(c, found);
}

QString describe(const QList<std::pair<QString, QStringList>> &menus)
{
    QStringList out;
    for (const auto &[name, items] : menus)
        out.append(QStringLiteral("\"%1\" [%2]").arg(name, items.join(QStringLiteral(", "))));
    return out.join(QStringLiteral("; "));
}

bool hasMenuWith(const QList<std::pair<QString, QStringList>> &menus, const QStringList &wanted)
{
    for (const auto &menu : menus) {
        bool all = true;
        for (const QString &w : wanted)
            all = all && menu.second.contains(w);
        if (all)
            return true;
    }
    return false;
}

} // namespace

class AtSpiMenusTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<frmcovercreator> m_window;
    Walker m_walker;

    QList<std::pair<QString, QStringList>> openMenus()
    {
        QList<std::pair<QString, QStringList>> menus;
        // Deep enough for a slot in its tab page, and a menu item's own menu.
        const std::optional<Node> app = m_walker.application(QCoreApplication::applicationName(), 12);
        if (app)
            menusIn(*app, menus);
        return menus;
    }

    void waitShown(QMenu *menu)
    {
        QTRY_VERIFY_WITH_TIMEOUT(menu->isVisible(), 5000);
        QVERIFY(QTest::qWaitForWindowExposed(menu));
    }

    void closeMenus()
    {
        while (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
    }

private slots:
    void initTestCase()
    {
        if (!session->ok())
            QSKIP(qPrintable(QStringLiteral("no private accessibility desktop: ") + session->reason()));
        QStandardPaths::setTestModeEnabled(true);
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        App::setPath(m_dir->path());
        m_window = std::make_unique<frmcovercreator>(MainWindowHooks{});
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        QString why;
        bool connected = false;
        // The bus launcher may still be coming up.
        for (int i = 0; i < 50 && !(connected = m_walker.connect(&why)); ++i)
            QTest::qWait(100);
        QVERIFY2(connected, qPrintable(why));
        // The application registers with the registry once its bridge is up.
        QElapsedTimer t;
        t.start();
        std::optional<Node> app;
        while (!(app = m_walker.application(QCoreApplication::applicationName(), 0)) && t.elapsed() < 10000)
            QTest::qWait(100);
        QVERIFY2(app, "the application never appeared on the accessibility bus's desktop");
    }

    void cleanupTestCase()
    {
        m_window.reset();
        App::setPath(QString());
    }

    void cleanup() { closeMenus(); }

    void the_file_menu_is_in_the_tree_while_it_is_open()
    {
        QMenu *file = m_window->menuBar()->findChild<QMenu *>(QStringLiteral("FileMenu"));
        QVERIFY(file);
        // Opened as a user opens it: a click on the menu bar's title.
        QMenuBar *bar = m_window->menuBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(file->menuAction()).center());
        waitShown(file);
        const auto menus = openMenus();
        QVERIFY2(hasMenuWith(menus, {QStringLiteral("Print"), QStringLiteral("Select Printer"), QStringLiteral("Exit")}),
                 qPrintable(describe(menus)));
    }

    void a_slots_menu_is_in_the_tree_while_it_is_open_data()
    {
        QTest::addColumn<CoverKind>("kind");
        QTest::addColumn<bool>("fromKeyboard");
        QTest::newRow("front, right click") << CoverKind::Front << false;
        QTest::newRow("dvd, menu key") << CoverKind::DVD << true;
    }

    void a_slots_menu_is_in_the_tree_while_it_is_open()
    {
        QFETCH(CoverKind, kind);
        QFETCH(bool, fromKeyboard);
        m_window->coverSet().setActiveKind(kind);
        ImageControl *slot = m_window->slotFor(kind);
        QTRY_VERIFY(slot->isVisible());
        QMenu *menu = m_window->slotPictures()->menuFor(kind);
        QVERIFY(menu);
        const QStringList items{QStringLiteral("Stretch"), QStringLiteral("Fit"), QStringLiteral("Fill"),
                                QStringLiteral("Paste")};
        if (fromKeyboard) {
            m_window->activateWindow();
            QTRY_VERIFY(m_window->isActiveWindow());
            QTest::keyClick(m_window.get(), Qt::Key_Menu);
        } else {
            // Through the window, as the display server delivers it: a click
            // sent to the widget itself makes no context menu event.
            QTest::mouseClick(m_window->windowHandle(), Qt::RightButton, {},
                              slot->mapTo(m_window.get(), slot->rect().center()));
        }
        waitShown(menu);
        const auto menus = openMenus();
        QVERIFY2(hasMenuWith(menus, items), qPrintable(describe(menus)));
        // Named for its cover, as a screen reader announces it.
        bool named = false;
        for (const auto &m : menus)
            named = named || (hasMenuWith({m}, items) && m.first.contains(QString::fromLatin1(CoverCatalogue::info(kind).TabCaption)));
        QVERIFY2(named, qPrintable(describe(menus)));
    }
};

int main(int argc, char **argv)
{
    // The desktop first: the application starts on it.
    AtSpiSession desktop;
    session = &desktop;
    int status = 0;
    {
        QApplication app(argc, argv);
        AtSpiMenusTest test;
        status = QTest::qExec(&test, argc, argv);
    }
    return status;
}

#include "tst_atspi_menus.moc"
