#pragma once

#include <QDialog>
#include <QLabel>

#include <vector>

class QLineEdit;
class QTimer;

// A credit line: a label whose place is kept in twips, as the credits move
// it, and shown at the nearest pixel.
class CreditLabel : public QLabel
{
    Q_OBJECT
public:
    explicit CreditLabel(QWidget *parent);

    double Top() const { return m_top; }
    void setTop(double twips);
    double Left() const { return m_left; }
    void setLeft(double twips);
    double Width() const;
    double Height() const;

private:
    double m_top = 0;
    double m_left = 0;
};

// The credits panel; its double-click stops the credits.
class CreditsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit CreditsPanel(QWidget *parent);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent *event) override;
};

// The about box: product, version and credits scrolling up the dark panel
// until the window is closed or the panel double-clicked.
class frmAbout : public QDialog
{
    Q_OBJECT
public:
    static constexpr int TimerInterval = 40;   // ms
    static constexpr int Step = 20;            // twips per tick
    static constexpr int Pitch = 400;          // twips between lines

    explicit frmAbout(QWidget *opener = nullptr);
    ~frmAbout() override;

    // Opens a fresh about box modally over opener; returns when it is closed.
    static void showModal(QWidget *opener);

    // The credit texts, lines 1 to 43.
    static QStringList creditTexts();

    int CreditLineCount() const { return m_creditLineCount; }
    QWidget *Picture1() const { return m_picture; }
    // Element i (1-based) of the credit lines, or null while it does not exist.
    CreditLabel *Label1(int i) const;
    QLineEdit *Text1() const { return m_text1; }
    QTimer *Timer1() const { return m_timer; }

    void Timer1_Timer();
    void Picture1_DblClick();

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Form_Load();
    void Form_Resize();
    CreditLabel *createLabel(int index);
    double panelHeight() const;
    double panelWidth() const;

    int m_creditLineCount = 0;
    CreditsPanel *m_picture;
    std::vector<CreditLabel *> m_labels; // element i at i - 1
    QLineEdit *m_text1;
    QTimer *m_timer;
};
