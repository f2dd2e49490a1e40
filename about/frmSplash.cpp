#include "frmSplash.h"

#include "Twips.h"

#include <QGuiApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QScreen>
#include <QTimer>

frmSplash::frmSplash(std::function<void()> showMainWindow, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_showMainWindow(std::move(showMainWindow))
    , m_picture(new QLabel(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmSplash"));
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(Twips::size(4215, 3015));
    setAutoFillBackground(true);
    QPalette black = palette();
    black.setColor(QPalette::Window, Qt::black);
    setPalette(black);

    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setGeometry(Twips::rect(0, 0, 4215, 2535));
    m_picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_picture->setPixmap(QPixmap(QStringLiteral(":/splash.jpg")));
    m_picture->setAccessibleName(QStringLiteral("Kovra 2"));

    if (const QScreen *s = QGuiApplication::primaryScreen()) {
        QRect r(QPoint(), size());
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(4000);
    m_timer->setSingleShot(true);
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &frmSplash::endSplash);
    m_timer->start();
    setFocusPolicy(Qt::StrongFocus);
}

void frmSplash::keyPressEvent(QKeyEvent *)
{
    endSplash();
}

void frmSplash::endSplash()
{
    // The timer and a key can both arrive; only the first ends the splash.
    if (m_ended)
        return;
    close();
}

void frmSplash::closeEvent(QCloseEvent *event)
{
    // The window manager can close the splash too (Alt+F4, the task bar):
    // that must end it as a key does, or the program runs on with no window.
    QWidget::closeEvent(event);
    if (event->isAccepted())
        finish();
}

void frmSplash::finish()
{
    if (m_ended)
        return;
    m_ended = true;
    m_timer->stop();
    if (m_showMainWindow)
        m_showMainWindow();
}
