#include "frmAbout.h"

#include "MakerContact.h"
#include "Screen.h"
#include "Twips.h"

#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPalette>
#include <QTimer>

namespace {

constexpr int CreditLines = 43;
constexpr int ClientWidth = 4830;   // twips
constexpr int ClientHeight = 3015;
constexpr int PanelWidth = 4800;
constexpr int PanelHeight = 3000;
constexpr int FontPoints = 12;
// The last line restarts the credits once it is this far above the panel.
constexpr int LeaveMargin = -200;

// The number at the start of a text, 0 when it does not start with one (as
// with the box's design text "Text1").
double leadingNumber(const QString &text)
{
    int end = 0;
    while (end < text.size() && (text[end] == QLatin1Char(' ') || text[end] == QLatin1Char('\t')))
        ++end;
    const int start = end;
    if (end < text.size() && (text[end] == QLatin1Char('-') || text[end] == QLatin1Char('+')))
        ++end;
    bool digits = false;
    while (end < text.size() && text[end].isDigit()) {
        ++end;
        digits = true;
    }
    if (end < text.size() && text[end] == QLatin1Char('.')) {
        ++end;
        while (end < text.size() && text[end].isDigit()) {
            ++end;
            digits = true;
        }
    }
    if (!digits)
        return 0;
    bool ok = false;
    const double value = text.mid(start, end - start).toDouble(&ok);
    return ok ? value : 0;
}

QString decimal(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

CreditLabel::CreditLabel(QWidget *parent)
    : QLabel(parent)
{
    // Clicks on a line belong to the panel: its double-click stops the credits.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CreditLabel::setTop(double twips)
{
    m_top = twips;
    move(x(), Twips::toPixels(twips));
}

void CreditLabel::setLeft(double twips)
{
    m_left = twips;
    move(Twips::toPixels(twips), y());
}

double CreditLabel::Width() const
{
    return Twips::fromPixels(width());
}

double CreditLabel::Height() const
{
    return Twips::fromPixels(height());
}

CreditsPanel::CreditsPanel(QWidget *parent)
    : QWidget(parent)
{
}

void CreditsPanel::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
    QWidget::mouseDoubleClickEvent(event);
}

frmAbout::frmAbout(QWidget *opener)
    : QDialog(opener, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
    , m_picture(new CreditsPanel(this))
    , m_text1(new QLineEdit(this))
    , m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About"));
    resize(Twips::size(ClientWidth, ClientHeight));

    m_picture->setObjectName(QStringLiteral("Picture1"));
    m_picture->setGeometry(Twips::rect(0, 0, PanelWidth, PanelHeight));
    m_picture->setToolTip(QStringLiteral("Double click to stop credits."));
    m_picture->setAccessibleName(QStringLiteral("Credits"));
    m_picture->setAutoFillBackground(true);
    connect(m_picture, &CreditsPanel::doubleClicked, this, &frmAbout::Picture1_DblClick);

    // The design holds the first line only; the layout copies it for the others.
    CreditLabel *first = createLabel(1);
    first->setText(QStringLiteral("Label1"));
    first->adjustSize();
    first->setLeft(1275);
    first->setTop(660);

    // The scroll offset lives here as decimal text, out of sight below the panel.
    m_text1->setObjectName(QStringLiteral("Text1"));
    m_text1->setGeometry(Twips::rect(2730, 3240, 555, 315));
    m_text1->setText(QStringLiteral("Text1"));
    m_text1->setVisible(false);

    m_timer->setObjectName(QStringLiteral("Timer1"));
    m_timer->setInterval(TimerInterval);
    connect(m_timer, &QTimer::timeout, this, &frmAbout::Timer1_Timer);
    connect(this, &QDialog::finished, m_timer, &QTimer::stop);

    Form_Load();
    m_timer->start();
}

frmAbout::~frmAbout() = default;

void frmAbout::showModal(QWidget *opener)
{
    // A new window for every opening, so the credits start from the top.
    frmAbout about(opener);
    about.exec();
}

QStringList frmAbout::creditTexts()
{
    const QString team = QStringLiteral("The Kovra 2 Team");
    const QString community = QStringLiteral("The Kovra 2 Community");
    return {
        QStringLiteral("Kovra 2"),
        QStringLiteral("8-9-3 Release"),
        QStringLiteral("Version 2.0.0"),
        QString::fromUtf8(MakerContact::SupportEmail),
        QString::fromUtf8(MakerContact::Website),
        QString(),
        QStringLiteral("Programming"),
        QStringLiteral("-----------"),
        team,
        QString(),
        QStringLiteral("Beta Testers"),
        QStringLiteral("------------"),
        team,
        community,
        QStringLiteral("Kovra 2 Early Adopters"),
        QString(),
        QStringLiteral("Documentation"),
        QStringLiteral("-------------"),
        team,
        community,
        QString(),
        QStringLiteral("Design"),
        QStringLiteral("-------------"),
        team,
        QStringLiteral("Kovra 2 Artwork Contributors"),
        QStringLiteral("Kovra 2 Interface Testers"),
        QString(),
        QStringLiteral("Special Thanks To"),
        QStringLiteral("-----------------"),
        QStringLiteral("The Qt Project"),
        QStringLiteral("OpenPrinting CUPS"),
        QStringLiteral("The SANE Project"),
        QStringLiteral("libjpeg-turbo"),
        QStringLiteral("giflib"),
        QStringLiteral("libimagequant"),
        QStringLiteral("The Debian Project"),
        QStringLiteral("CMake"),
        QStringLiteral("https://www.qt.io/"),
        QStringLiteral("https://openprinting.github.io/cups/"),
        QStringLiteral("http://www.sane-project.org/"),
        QStringLiteral("https://libjpeg-turbo.org/"),
        QStringLiteral("https://giflib.sourceforge.net/"),
        QStringLiteral("And every Kovra 2 user"),
    };
}

CreditLabel *frmAbout::Label1(int i) const
{
    if (i < 1 || i > static_cast<int>(m_labels.size()))
        return nullptr;
    return m_labels[static_cast<size_t>(i - 1)];
}

CreditLabel *frmAbout::createLabel(int index)
{
    // Creating an element that exists already fails; the caller goes on.
    if (Label1(index) || index != static_cast<int>(m_labels.size()) + 1)
        return Label1(index);
    auto *label = new CreditLabel(m_picture);
    label->setObjectName(QStringLiteral("Label1_%1").arg(index));
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(FontPoints);
    label->setFont(font);
    QPalette grey = label->palette();
    grey.setColor(QPalette::WindowText, QColor(224, 224, 224));
    label->setPalette(grey);
    label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    if (const CreditLabel *design = Label1(1)) {
        label->setText(design->text());
        label->adjustSize();
        label->setLeft(design->Left());
        label->setTop(design->Top());
    }
    m_labels.push_back(label);
    return label;
}

double frmAbout::panelHeight() const
{
    return Twips::fromPixels(m_picture->height());
}

double frmAbout::panelWidth() const
{
    return Twips::fromPixels(m_picture->width());
}

void frmAbout::Form_Load()
{
    m_creditLineCount = CreditLines;
}

void frmAbout::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The opener set the hourglass; the box puts the pointer back once it is up.
    Screen::setMousePointer(Screen::Default);
}

void frmAbout::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    Form_Resize();
}

void frmAbout::Form_Resize()
{
    for (int i = 0; i < 6; ++i)
        DoEvents();

    for (int i = 1; i <= m_creditLineCount; ++i) {
        CreditLabel *label = createLabel(i);
        if (!label)
            continue;
        label->setVisible(true);
        label->setTop(panelHeight() + label->Height());
        label->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        label->setAutoFillBackground(false);
    }

    QPalette panel = m_picture->palette();
    panel.setColor(QPalette::Window, QApplication::palette().color(QPalette::ButtonText));
    m_picture->setPalette(panel);

    const QStringList texts = creditTexts();
    for (int i = 1; i <= m_creditLineCount && i <= texts.size(); ++i) {
        if (CreditLabel *label = Label1(i)) {
            label->setText(texts[i - 1]);
            label->adjustSize(); // auto-size
        }
    }

    for (int i = 1; i <= m_creditLineCount; ++i) {
        if (CreditLabel *label = Label1(i))
            label->setLeft((panelWidth() - label->Width()) / 2);
    }
}

void frmAbout::Timer1_Timer()
{
    const double offset = leadingNumber(m_text1->text()) + Step;
    m_text1->setText(decimal(offset));
    const double y = leadingNumber(m_text1->text());

    double pitch = Pitch;
    for (int i = 1; i <= m_creditLineCount; ++i) {
        if (CreditLabel *label = Label1(i))
            label->setTop(panelHeight() - y + pitch);
        pitch += Pitch;
    }

    // Before the layout has made the last line there is nothing to restart.
    const CreditLabel *last = Label1(m_creditLineCount);
    if (!last || last->Top() >= LeaveMargin)
        return;
    for (int i = 1; i <= m_creditLineCount; ++i) {
        CreditLabel *label = Label1(i);
        if (!label)
            continue;
        label->setTop(panelHeight() + label->Height());
        QFont font = label->font();
        font.setPointSize(FontPoints);
        label->setFont(font);
        label->adjustSize();
        label->setLeft((panelWidth() - label->Width()) / 2);
    }
    m_text1->setText(QStringLiteral("0"));
}

void frmAbout::Picture1_DblClick()
{
    close();
}
