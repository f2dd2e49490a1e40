#pragma once

#include <QWidget>

class QTabBar;
class QStackedWidget;

// A tab control whose pages span the whole control, tab strip included, so
// that controls on a page are placed relative to the control's own corner.
class SSTab : public QWidget
{
    Q_OBJECT
public:
    explicit SSTab(QWidget *parent = nullptr);

    // Adds a page with its caption; returns the page to place controls on.
    QWidget *addTab(const QString &caption);
    void setTabHeight(int pixels);

    int count() const;
    int Tab() const;            // the current tab, 0-based
    void setTab(int index);     // out-of-range values are refused and change nothing
    QString Caption() const;    // caption of the current tab
    QString caption(int index) const;
    QWidget *page(int index) const;
    QTabBar *tabBar() const { return m_bar; }

signals:
    void Click(int previousTab);

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void layoutTabs();

    QTabBar *m_bar;
    QStackedWidget *m_pages;
    int m_tabHeight = 35;
    int m_current = 0;
};
