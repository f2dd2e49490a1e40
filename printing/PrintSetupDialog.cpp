#include "PrintSetupDialog.h"

#include "App.h"
#include "MsgBox.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

QComboBox *comboBox(QWidget *parent, const char *name, const QString &accessible)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setAccessibleName(accessible);
    return box;
}

// Fills a choice box with what the queue offers and selects `value`, else
// the queue's default, else the first; disabled when there is nothing to choose.
void fill(QComboBox *box, const QList<JobChoice> &choices, const QByteArray &value, const QByteArray &fallback)
{
    box->clear();
    for (const JobChoice &c : choices)
        box->addItem(c.text, c.value);
    if (choices.isEmpty())
        box->addItem(QStringLiteral("As the printer sets it"), QByteArray());
    int index = box->findData(value);
    if (index < 0)
        index = box->findData(fallback);
    box->setCurrentIndex(std::max(index, 0));
    box->setEnabled(choices.size() > 1);
}

} // namespace

PrintSetupDialog::PrintSetupDialog(PrintSetup &setup, Sources sources, QWidget *parent)
    : QDialog(parent), m_setup(setup), m_sources(std::move(sources))
{
    setObjectName(QStringLiteral("PrintSetupDialog"));
    setWindowTitle(QStringLiteral("Print Setup"));

    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    m_printer = comboBox(this, "cboPrinter", QStringLiteral("Printer"));
    m_state = new QLabel(this);
    m_state->setObjectName(QStringLiteral("lblPrinterState"));
    m_state->setTextFormat(Qt::PlainText);
    m_copies = new QSpinBox(this);
    m_copies->setObjectName(QStringLiteral("spnCopies"));
    m_copies->setAccessibleName(QStringLiteral("Copies"));
    m_copies->setRange(1, PrintSetup::MaxCopies);
    m_colour = comboBox(this, "cboColour", QStringLiteral("Colour"));
    m_quality = comboBox(this, "cboQuality", QStringLiteral("Print quality"));
    m_mediaType = comboBox(this, "cboMediaType", QStringLiteral("Media type"));
    const struct { const char *caption; QWidget *field; } rows[] = {
        {"&Printer:", m_printer}, {"State:", m_state}, {"&Copies:", m_copies},
        {"C&olour:", m_colour},   {"&Quality:", m_quality}, {"&Media type:", m_mediaType},
    };
    for (const auto &row : rows) {
        auto *label = new QLabel(QString::fromLatin1(row.caption), this);
        label->setBuddy(row.field);
        form->addRow(label, row.field);
    }
    layout->addLayout(form);
    auto *note = new QLabel(QStringLiteral("Kovra 2's jobs go to this printer until it closes; the default printer "
                                           "of your other programs stays as it is."),
                            this);
    note->setObjectName(QStringLiteral("lblNote"));
    note->setWordWrap(true);
    layout->addWidget(note);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    const QList<Queue> queues = m_sources.queues ? m_sources.queues() : QList<Queue>();
    QString current = m_setup.printer();
    const bool chosenIsThere = std::any_of(queues.begin(), queues.end(), [&](const Queue &q) { return q.name == current; });
    if (!chosenIsThere)
        current.clear();
    for (const Queue &q : queues) {
        m_printer->addItem(q.isDefault ? QStringLiteral("%1 (default printer)").arg(q.name) : q.name, q.name);
        m_printer->setItemData(m_printer->count() - 1, q.state, Qt::ToolTipRole);
        if (current.isEmpty() && q.isDefault)
            current = q.name;
    }
    if (queues.isEmpty()) {
        m_printer->addItem(QStringLiteral("No printer is set up"), QString());
        for (QWidget *w : std::initializer_list<QWidget *>{m_printer, m_copies, m_colour, m_quality, m_mediaType})
            w->setEnabled(false);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    }
    m_printer->setCurrentIndex(std::max(0, m_printer->findData(current)));
    showPrinter(m_printer->currentData().toString());
    connect(m_printer, &QComboBox::currentIndexChanged, this, [this] {
        m_edited.insert(m_shown, shownSetup());
        showPrinter(m_printer->currentData().toString());
    });
    const QList<Queue> stateOf = queues;
    const auto showState = [this, stateOf] {
        for (const Queue &q : stateOf)
            if (q.name == m_shown)
                m_state->setText(q.state);
    };
    showState();
    connect(m_printer, &QComboBox::currentIndexChanged, this, showState);
}

void PrintSetupDialog::showPrinter(const QString &printer)
{
    m_shown = printer;
    if (printer.isEmpty())
        return;
    const JobSetup s = m_edited.contains(printer) ? m_edited.value(printer) : m_setup.setupFor(printer);
    const JobChoices choices = m_sources.choices ? m_sources.choices(printer) : JobChoices();
    m_copies->setMaximum(choices.maxCopies > 0 ? std::min(choices.maxCopies, PrintSetup::MaxCopies) : PrintSetup::MaxCopies);
    m_copies->setValue(s.copies);
    m_colour->clear();
    if (choices.colour)
        m_colour->addItem(QStringLiteral("Colour"), false);
    if (choices.greyscale)
        m_colour->addItem(QStringLiteral("Greyscale"), true);
    m_colour->setCurrentIndex(std::max(0, m_colour->findData(s.greyscale && choices.greyscale)));
    m_colour->setEnabled(choices.offersColourChoice());
    fill(m_quality, choices.quality, s.quality, choices.qualityDefault);
    fill(m_mediaType, choices.mediaType, s.mediaType, choices.mediaTypeDefault);
}

QString PrintSetupDialog::printer() const
{
    return m_shown;
}

JobSetup PrintSetupDialog::shownSetup() const
{
    JobSetup s;
    s.copies = m_copies->value();
    s.greyscale = m_colour->currentData().toBool();
    s.quality = m_quality->currentData().toByteArray();
    s.mediaType = m_mediaType->currentData().toByteArray();
    return s;
}

bool PrintSetupDialog::apply()
{
    if (m_shown.isEmpty())
        return true;
    m_edited.insert(m_shown, shownSetup());
    bool saved = true;
    for (auto it = m_edited.constBegin(); it != m_edited.constEnd(); ++it)
        if (!it.key().isEmpty() && m_setup.setupFor(it.key()) != PrintSetup::settled(it.value()))
            saved = m_setup.setSetupFor(it.key(), it.value()) && saved;
    m_setup.setPrinter(m_shown);
    return saved;
}

namespace PrintSetupMenu {

void showDialog(QWidget *parent, PrintSetup &setup, const PrintSetupDialog::Sources &sources)
{
    PrintSetupDialog dialog(setup, sources, parent);
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!dialog.apply())
        MsgBox::show(parent, QStringLiteral("The print setup could not be saved in kovra2.ini; it holds until Kovra 2 closes."),
                     MsgBox::OKOnly | MsgBox::Exclamation, App::Title());
}

} // namespace PrintSetupMenu
