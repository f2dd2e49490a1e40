#pragma once

#include <QUrl>
#include <QWidget>

#include <functional>

class QTextBrowser;
class QToolButton;

// The in-program help viewer: one window showing the HTML help pages, with
// Contents, Back and Forward.
class HelpWindow : public QWidget
{
    Q_OBJECT
public:
    // Web links on a help page go through openWebLink (it refuses anything but http and https).
    HelpWindow(const QString &contentsPage, std::function<void(const QUrl &)> openWebLink,
               QWidget *parent = nullptr);

    QString contentsPage() const { return m_contents; }
    QTextBrowser *browser() const { return m_browser; }
    // The page shown now.
    QUrl source() const;

    void showContents();

private:
    void followLink(const QUrl &link);
    void showMissing();

    QString m_contents;
    std::function<void(const QUrl &)> m_openWebLink;
    QTextBrowser *m_browser;
    QToolButton *m_back;
    QToolButton *m_forward;
};
