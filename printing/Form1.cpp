#include "Form1.h"

#include "App.h"
#include "MsgBox.h"
#include "Printer.h"
#include "Twips.h"
#include "cSetDfltPrinter.h"

#include <QFont>
#include <QGuiApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScreen>

Form1::Form1(const Printers &printers, PrinterProfile &profile, OsVersion &version, Spooler &spooler, QWidget *parent)
    : QDialog(parent), m_printers(printers), m_profile(profile), m_version(version), m_spooler(spooler)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QStringLiteral("Set Temporary Printer"));
    // A fixed dialog border, no minimise or maximise button; as a child
    // window of the main window it stays out of the task bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setModal(false);
    setFixedSize(Twips::size(4620, 3195));

    m_label = new QLabel(QStringLiteral("Select a printer:"), this);
    m_label->setObjectName(QStringLiteral("Label1"));
    QFont bold(QStringLiteral("MS Sans Serif"));
    bold.setPointSizeF(8.25);
    bold.setBold(true);
    m_label->setFont(bold);
    m_label->setGeometry(Twips::rect(240, 120, 4095, 255));

    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("List1"));
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setGeometry(Twips::rect(240, 360, 4095, 2010));
    m_list->setAccessibleName(QStringLiteral("Printers"));

    m_select = new QPushButton(QStringLiteral("Select"), this);
    m_select->setObjectName(QStringLiteral("Command1"));
    m_select->setGeometry(Twips::rect(240, 2640, 1935, 375));
    m_select->setAutoDefault(false);

    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("Command2"));
    m_cancel->setGeometry(Twips::rect(2400, 2640, 1935, 375));
    m_cancel->setAutoDefault(false);

    setTabOrder(m_list, m_select);
    setTabOrder(m_select, m_cancel);
    m_label->setFocusPolicy(Qt::NoFocus);

    connect(m_select, &QPushButton::clicked, this, &Form1::Command1_Click);
    connect(m_cancel, &QPushButton::clicked, this, &Form1::Command2_Click);
}

Form1::~Form1() = default;

void Form1::showChooser()
{
    if (!isVisible()) {
        Form_Load();
        show();
        // Centred on the screen each time it opens.
        if (const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen()) {
            QRect frame = frameGeometry();
            frame.moveCenter(s->availableGeometry().center());
            move(frame.topLeft());
        }
    }
    raise();
    activateWindow();
    m_list->setFocus();
}

void Form1::Form_Load()
{
    m_list->clear();
    const int count = m_printers.count();
    QStringList names;
    for (int i = 0; i < count; ++i)
        names.append(m_printers.deviceName(i));
    m_list->addItems(names);
    const PrinterStates states = m_status ? m_status(names) : PrinterStates();
    const QStringList &status = states.lines;
    for (int i = 0; i < status.size() && i < m_list->count(); ++i) {
        m_list->item(i)->setToolTip(status[i]);
        m_list->item(i)->setData(Qt::AccessibleDescriptionRole, status[i]);
    }
    // The default is seen at a glance, not only in its tooltip.
    if (QListWidgetItem *current = m_list->item(states.currentDefault)) {
        QFont bold = current->font();
        bold.setBold(true);
        current->setFont(bold);
    }
    m_list->setCurrentItem(nullptr);
    m_list->clearSelection();
}

void Form1::Command1_Click()
{
    const QList<QListWidgetItem *> selected = m_list->selectedItems();
    if (selected.size() != 1) {
        MsgBox::show(this, QStringLiteral("Please select a printer from the list."), MsgBox::Exclamation | MsgBox::OKOnly,
                     App::Title());
        return;
    }
    const QString name = selected.front()->text();
    if (!m_switcher)
        m_switcher = std::make_unique<cSetDfltPrinter>(m_profile, m_version, m_spooler);
    if (m_switcher->SetPrinterAsDefault(name)) {
        if (m_switched)
            m_switched();
        MsgBox::show(this, name + QStringLiteral(" has successfully been set as the temporary printer."),
                     MsgBox::Information | MsgBox::OKOnly, App::Title());
        close();
    } else {
        MsgBox::show(this, name + QStringLiteral(" has failed to be set as the temporary printer."),
                     MsgBox::Exclamation | MsgBox::OKOnly, App::Title());
    }
}

void Form1::Command2_Click()
{
    close();
}
