#include "SSTab.h"

#include <QStackedWidget>
#include <QTabBar>

SSTab::SSTab(QWidget *parent)
    : QWidget(parent)
    , m_bar(new QTabBar(this))
    , m_pages(new QStackedWidget(this))
{
    m_bar->setObjectName(QStringLiteral("SSTab1TabBar"));
    m_bar->setUsesScrollButtons(false);
    m_bar->setExpanding(true);
    m_bar->setElideMode(Qt::ElideNone);
    m_bar->setDrawBase(false);
    m_pages->setFrameShape(QFrame::StyledPanel);
    connect(m_bar, &QTabBar::currentChanged, this, [this](int index) {
        const int previous = m_current;
        m_current = index;
        m_pages->setCurrentIndex(index);
        emit Click(previous);
    });
}

QWidget *SSTab::addTab(const QString &caption)
{
    auto *page = new QWidget(m_pages);
    page->setAccessibleName(caption);
    m_pages->addWidget(page);
    m_bar->addTab(caption);
    layoutTabs();
    return page;
}

void SSTab::setTabHeight(int pixels)
{
    m_tabHeight = pixels;
    layoutTabs();
}

int SSTab::count() const
{
    return m_bar->count();
}

int SSTab::Tab() const
{
    return m_bar->currentIndex();
}

void SSTab::setTab(int index)
{
    if (index < 0 || index >= m_bar->count())
        return;
    m_bar->setCurrentIndex(index);
}

QString SSTab::Caption() const
{
    return caption(Tab());
}

QString SSTab::caption(int index) const
{
    return m_bar->tabText(index);
}

QWidget *SSTab::page(int index) const
{
    return m_pages->widget(index);
}

void SSTab::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutTabs();
}

void SSTab::layoutTabs()
{
    // All tabs share one row across the control's width.
    const int n = qMax(1, m_bar->count());
    const int tabWidth = width() / n;
    // A style sheet re-polishes the whole bar: set it only when the tab size changes.
    const QString sheet = QStringLiteral("QTabBar::tab { width: %1px; height: %2px; padding: 0px; }")
                              .arg(qMax(1, tabWidth - 2)).arg(qMax(1, m_tabHeight - 4));
    if (sheet != m_bar->styleSheet())
        m_bar->setStyleSheet(sheet);
    m_bar->setGeometry(0, 0, width(), m_tabHeight);
    m_pages->setGeometry(0, 0, width(), height());
    m_bar->raise();
}
