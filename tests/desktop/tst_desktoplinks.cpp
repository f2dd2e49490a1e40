#include "DesktopIntegration.h"
#include "DesktopLinks.h"
#include "MainWindowHooks.h"
#include "frmcovercreator.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QDesktopServices>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>

#include <functional>
#include <memory>

namespace {

const QString BugSubject = QStringLiteral("Kovra 2 Bug Report (Version 2.0.0 8-9-3 Release)");

// The main window with the desktop hooks; every link handed to the desktop is kept.
struct Fixture
{
    explicit Fixture(const QString &website = QString())
    {
        DesktopIntegration::Options options;
        options.openUrl = [this](const QUrl &url) {
            opened.append(url);
            return desktopOpens;
        };
        options.supportEmail = QStringLiteral("support@example.com");
        options.website = website;
        MainWindowHooks hooks;
        DesktopIntegration::fillHooks(hooks, options);
        hooks.endApplication = [] {};
        window = std::make_unique<frmcovercreator>(hooks);
    }
    std::unique_ptr<frmcovercreator> window;
    QList<QUrl> opened;
    bool desktopOpens = true; // false: no mail program or browser is set up
};

// A message box the program showed, as the user saw it, closed with OK.
struct SeenBox
{
    QString title;
    QString text;
    Qt::TextInteractionFlags textFlags;
};

// Watches for the real message boxes while `action` runs and closes each.
QList<SeenBox> boxesShownBy(const std::function<void()> &action)
{
    QList<SeenBox> seen;
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&seen] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
        seen.append({box->windowTitle(), box->text(), label ? label->textInteractionFlags() : Qt::NoTextInteraction});
        box->button(QMessageBox::Ok) ? box->button(QMessageBox::Ok)->click() : box->reject();
    });
    watch.start();
    action();
    return seen;
}

} // namespace

// Stands in for the desktop's handler of a link scheme.
class LinkRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl &url) { urls.append(url); }
};

class DesktopLinksTest : public QObject
{
    Q_OBJECT
private slots:
    void mail_link_is_built_unencoded_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QString>("body");
        QTest::addColumn<QString>("link");
        QTest::newRow("address alone") << "me@example.com" << "" << "" << "mailto:me@example.com";
        QTest::newRow("subject") << "me@example.com" << "Hi" << "" << "mailto:me@example.com?subject=Hi";
        QTest::newRow("subject and body")
            << "me@example.com" << "Hi" << "Text" << "mailto:me@example.com?subject=Hi&body=Text";
        QTest::newRow("body alone") << "me@example.com" << "" << "Text" << "mailto:me@example.com?body=Text";
        QTest::newRow("prefix already there") << "mailto:me@example.com" << "" << "" << "mailto:me@example.com";
        QTest::newRow("prefix in capitals") << "MAILTO:me@example.com" << "Hi" << "" << "MAILTO:me@example.com?subject=Hi";
        QTest::newRow("prefix in mixed case") << "MailTo:me@example.com" << "" << "" << "MailTo:me@example.com";
        QTest::newRow("address shorter than the prefix") << "a@b" << "" << "" << "mailto:a@b";
        QTest::newRow("prefix without the colon is not a prefix") << "mailtome@example.com" << "" << ""
                                                                    << "mailto:mailtome@example.com";
        QTest::newRow("bug report: blanks and brackets kept")
            << "support@example.com" << BugSubject << ""
            << "mailto:support@example.com?subject=Kovra 2 Bug Report (Version 2.0.0 8-9-3 Release)";
        QTest::newRow("nothing escaped") << "me@example.com" << "a&b=c" << "x y%" << "mailto:me@example.com?subject=a&b=c&body=x y%";
    }

    void mail_link_is_built_unencoded()
    {
        QFETCH(QString, address);
        QFETCH(QString, subject);
        QFETCH(QString, body);
        QFETCH(QString, link);
        QCOMPARE(DesktopLinks::MailLink(address, subject, body), link);
    }

    void report_a_bug_hands_the_bug_report_mail_to_the_desktop_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("menu") << "menu";
        QTest::newRow("toolbar button 4") << "toolbar";
    }

    void report_a_bug_hands_the_bug_report_mail_to_the_desktop()
    {
        QFETCH(QString, command);
        Fixture f;
        if (command == QLatin1String("menu"))
            f.window->menuItem(QStringLiteral("reportabug"))->trigger();
        else
            f.window->Toolbar1_ButtonClick(4);
        QCOMPARE(f.opened.size(), 1);
        const QUrl url = f.opened.first();
        QCOMPARE(url.scheme(), QStringLiteral("mailto"));
        QCOMPARE(url.path(), QStringLiteral("support@example.com"));
        // The desktop escapes the blanks for the link; the mail program reads the subject back as written.
        QCOMPARE(QUrlQuery(url).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), BugSubject);
        QVERIFY(!QUrlQuery(url).hasQueryItem(QStringLiteral("body")));
        QVERIFY(!url.toEncoded().contains(' '));
    }

    // Where the desktop cannot open the mail link, the click must still show
    // something: the address and subject, in text the user can select and copy.
    void without_a_mail_program_report_a_bug_shows_the_address_and_subject_to_copy_data()
    {
        QTest::addColumn<bool>("desktopOpens");
        QTest::newRow("no mail program") << false;
        QTest::newRow("the mail program starts") << true;
    }

    void without_a_mail_program_report_a_bug_shows_the_address_and_subject_to_copy()
    {
        QFETCH(bool, desktopOpens);
        Fixture f;
        f.desktopOpens = desktopOpens;
        const QList<SeenBox> seen = boxesShownBy([&f] { f.window->Toolbar1_ButtonClick(4); });
        QCOMPARE(f.opened.size(), 1);
        if (desktopOpens) {
            QCOMPARE(seen.size(), 0);
            return;
        }
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen[0].title, QStringLiteral("Kovra2"));
        QVERIFY2(seen[0].text.contains(QStringLiteral("support@example.com")), qPrintable(seen[0].text));
        QVERIFY2(seen[0].text.contains(BugSubject), qPrintable(seen[0].text));
        QVERIFY(seen[0].textFlags.testFlag(Qt::TextSelectableByMouse));
        QVERIFY(seen[0].textFlags.testFlag(Qt::TextSelectableByKeyboard));
    }

    void web_address_check_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https") << "https://www.example.org/kovra2/" << true;
        QTest::newRow("http") << "http://example.com" << true;
        QTest::newRow("scheme in capitals") << "HTTPS://EXAMPLE.ORG/" << true;
        QTest::newRow("with port, query and fragment") << "https://example.org:8443/a?b=c#d" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("no scheme") << "www.example.org" << false;
        QTest::newRow("local file") << "file:///etc/passwd" << false;
        QTest::newRow("plain path") << "/usr/bin/xterm" << false;
        QTest::newRow("script") << "javascript:alert(1)" << false;
        QTest::newRow("ftp") << "ftp://example.org/" << false;
        QTest::newRow("mail link") << "mailto:support@example.com" << false;
        QTest::newRow("data") << "data:text/html,<b>x</b>" << false;
        QTest::newRow("http without a host") << "http://" << false;
        QTest::newRow("https with a path but no host") << "https:example.org" << false;
        QTest::newRow("blank in the host") << "http://exa mple.org/" << false;
        QTest::newRow("leading blank") << " https://example.org/" << false;
        QTest::newRow("network share") << "\\\\server\\share" << false;
        QTest::newRow("program with arguments") << "sh -c reboot" << false;
    }

    void web_address_check()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        QCOMPARE(DesktopLinks::isWebAddress(address), accepted);

        QList<QUrl> opened;
        DesktopLinks links([&](const QUrl &url) { opened.append(url); return true; });
        const int result = links.OpenWebsite(address, DesktopLinks::SW_SHOWNORMAL);
        if (accepted) {
            QCOMPARE(result, DesktopLinks::Opened);
            QCOMPARE(opened.size(), 1);
            QCOMPARE(opened.first(), QUrl(address));
        } else {
            QCOMPARE(result, DesktopLinks::Refused);
            QVERIFY(opened.isEmpty());
        }
    }

    void open_website_answers_the_desktops_failure()
    {
        DesktopLinks links([](const QUrl &) { return false; });
        const int result = links.OpenWebsite(QStringLiteral("https://example.org/"), DesktopLinks::SW_SHOWNORMAL);
        QCOMPARE(result, DesktopLinks::NotOpened);
        QVERIFY(result <= 32);
        QVERIFY(DesktopLinks::Opened > 32);
    }

    void visit_website_opens_the_configured_address_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("menu") << "menu";
        QTest::newRow("toolbar button 6") << "toolbar";
    }

    void visit_website_opens_the_configured_address()
    {
        QFETCH(QString, command);
        Fixture f;
        if (command == QLatin1String("menu"))
            f.window->menuItem(QStringLiteral("visitwebsite"))->trigger();
        else
            f.window->Toolbar1_ButtonClick(6);
        QCOMPARE(f.opened.size(), 1);
        QVERIFY(DesktopLinks::isWebAddress(f.opened.first().toString()));
        QCOMPARE(f.opened.first().toString(), DesktopIntegration::of(*f.window, {}).website());
    }

    void visit_website_refuses_a_configured_address_that_is_not_a_web_address()
    {
        Fixture f(QStringLiteral("file:///bin/sh"));
        f.window->visitwebsite_Click();
        QVERIFY(f.opened.isEmpty());
    }

    void the_desktop_receives_the_links_through_its_own_services()
    {
        // The program's opener is QDesktopServices; scheme handlers stand in
        // for the mail program and the browser.
        LinkRecorder recorder;
        const QStringList schemes = {QStringLiteral("mailto"), QStringLiteral("https"), QStringLiteral("file"),
                                     QStringLiteral("javascript")};
        for (const QString &scheme : schemes)
            QDesktopServices::setUrlHandler(scheme, &recorder, "open");

        DesktopLinks links;
        QCOMPARE(links.OpenEmail(QStringLiteral("support@example.com"), BugSubject, QString()), DesktopLinks::Opened);
        QCOMPARE(links.OpenWebsite(QStringLiteral("https://www.example.org/"), DesktopLinks::SW_SHOWNORMAL),
                 DesktopLinks::Opened);
        QCOMPARE(links.OpenWebsite(QStringLiteral("file:///etc/passwd"), DesktopLinks::SW_SHOWNORMAL),
                 DesktopLinks::Refused);
        QCOMPARE(links.OpenWebsite(QStringLiteral("javascript:alert(1)"), DesktopLinks::SW_SHOWNORMAL),
                 DesktopLinks::Refused);

        for (const QString &scheme : schemes)
            QDesktopServices::unsetUrlHandler(scheme);
        QCOMPARE(recorder.urls.size(), 2);
        QCOMPARE(recorder.urls[0].scheme(), QStringLiteral("mailto"));
        QCOMPARE(QUrlQuery(recorder.urls[0]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded), BugSubject);
        QCOMPARE(recorder.urls[1], QUrl(QStringLiteral("https://www.example.org/")));
    }

    void the_build_settings_are_a_mail_address_and_a_web_address()
    {
        Fixture f;
        DesktopIntegration &desktop = DesktopIntegration::of(*f.window, {});
        QVERIFY(DesktopLinks::isWebAddress(desktop.website()));
        QVERIFY(desktop.supportEmail().contains(QLatin1Char('@')));
    }
};

QTEST_MAIN(DesktopLinksTest)
#include "tst_desktoplinks.moc"
