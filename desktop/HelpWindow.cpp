#include "HelpWindow.h"

#include "Twips.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QStyle>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QToolButton *navigationButton(QWidget *parent, const char *name, const QString &text, QStyle::StandardPixmap icon)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(text);
    button->setToolTip(text);
    button->setAccessibleName(text);
    button->setIcon(parent->style()->standardIcon(icon));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

} // namespace

HelpWindow::HelpWindow(const QString &contentsPage, std::function<void(const QUrl &)> openWebLink, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_contents(contentsPage)
    , m_openWebLink(std::move(openWebLink))
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("HelpWindow"));
    setWindowTitle(QStringLiteral("Help"));
    setWindowIcon(QIcon(QStringLiteral(":/icons/help.svg")));
    resize(Twips::size(9600, 8400));

    auto *contents = navigationButton(this, "helpContents", QStringLiteral("Contents"), QStyle::SP_DirHomeIcon);
    m_back = navigationButton(this, "helpBack", QStringLiteral("Back"), QStyle::SP_ArrowBack);
    m_forward = navigationButton(this, "helpForward", QStringLiteral("Forward"), QStyle::SP_ArrowForward);
    m_back->setEnabled(false);
    m_forward->setEnabled(false);

    m_browser->setObjectName(QStringLiteral("helpBrowser"));
    m_browser->setAccessibleName(QStringLiteral("Help page"));
    // Links are followed here: pages of the help stay in this window, web
    // links go to the browser through the same check as Visit Website, and
    // nothing else is opened.
    m_browser->setOpenLinks(false);
    m_browser->setOpenExternalLinks(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(m_back);
    buttons->addWidget(m_forward);
    buttons->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_browser);

    connect(contents, &QToolButton::clicked, this, &HelpWindow::showContents);
    connect(m_back, &QToolButton::clicked, m_browser, &QTextBrowser::backward);
    connect(m_forward, &QToolButton::clicked, m_browser, &QTextBrowser::forward);
    connect(m_browser, &QTextBrowser::backwardAvailable, m_back, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::forwardAvailable, m_forward, &QToolButton::setEnabled);
    connect(m_browser, &QTextBrowser::anchorClicked, this, &HelpWindow::followLink);
    connect(m_browser, &QTextBrowser::sourceChanged, this, [this] {
        const QString title = m_browser->documentTitle();
        // The desktop adds the program's name after it.
        setWindowTitle(title.isEmpty() ? QStringLiteral("Help") : QStringLiteral("Help: %1").arg(title));
    });
}

QUrl HelpWindow::source() const
{
    return m_browser->source();
}

void HelpWindow::showContents()
{
    if (!QFileInfo(m_contents).isFile()) {
        showMissing();
        return;
    }
    const QUrl page = QUrl::fromLocalFile(QFileInfo(m_contents).absoluteFilePath());
    if (m_browser->source() == page)
        m_browser->reload();
    else
        m_browser->setSource(page);
}

void HelpWindow::followLink(const QUrl &link)
{
    const QUrl target = m_browser->source().resolved(link);
    const QString scheme = target.scheme().toLower();
    if (scheme == QLatin1String("http") || scheme == QLatin1String("https")) {
        if (m_openWebLink)
            m_openWebLink(target);
        return;
    }
    if (!target.isLocalFile())
        return;
    // Only the help's own pages are shown here.
    const QString helpFolder = QFileInfo(m_contents).absoluteDir().canonicalPath();
    const QFileInfo file(target.toLocalFile());
    if (helpFolder.isEmpty() || !file.isFile() || !file.canonicalFilePath().startsWith(helpFolder + QLatin1Char('/')))
        return;
    m_browser->setSource(target);
}

void HelpWindow::showMissing()
{
    m_browser->setSource(QUrl());
    m_browser->setHtml(QStringLiteral("<h2>Help is not available</h2>"
                                      "<p>The help file <b>%1</b> could not be found. "
                                      "Installing Kovra 2 again puts it back.</p>")
                           .arg(m_contents.toHtmlEscaped()));
}
