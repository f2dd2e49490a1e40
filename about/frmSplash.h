#pragma once

#include <QWidget>
#include <functional>

class QLabel;
class QTimer;

// The first window: the splash picture for four seconds, or until a key is
// pressed; then it closes and the main window is shown.
class frmSplash : public QWidget
{
    Q_OBJECT
public:
    explicit frmSplash(std::function<void()> showMainWindow, QWidget *parent = nullptr);

    QTimer *Timer1() const { return m_timer; }
    bool ended() const { return m_ended; }

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void endSplash();
    void finish();

    std::function<void()> m_showMainWindow;
    QLabel *m_picture;
    QTimer *m_timer;
    bool m_ended = false;
};
