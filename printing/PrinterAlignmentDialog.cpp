#include "PrinterAlignmentDialog.h"

#include "SheetPlan.h"

#include "AlignmentSettings.h"
#include "MsgBox.h"
#include "PaperSizes.h"
#include "Printer.h"
#include "SettingsLocation.h"
#include "frmcovercreator.h"

#include <QAction>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QMenu>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

const QString Title = QStringLiteral("Printer Alignment");

QDoubleSpinBox *spinBox(double min, double max, double step, int decimals, const QString &suffix)
{
    auto *box = new QDoubleSpinBox;
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setDecimals(decimals);
    box->setSuffix(suffix);
    box->setAccelerated(true);
    return box;
}

} // namespace

PrinterAlignmentDialog::PrinterAlignmentDialog(const QString &printerName, const PrinterAdjustment &current,
                                               QWidget *parent)
    : QDialog(parent), m_printer(printerName)
{
    setObjectName(QStringLiteral("PrinterAlignmentDialog"));
    setWindowTitle(Title);

    auto *layout = new QVBoxLayout(this);
    auto *who = new QLabel(QStringLiteral("Printer: %1").arg(printerName), this);
    who->setObjectName(QStringLiteral("lblPrinter"));
    who->setTextFormat(Qt::PlainText);
    layout->addWidget(who);

    const double limit = AlignmentSettings::OffsetLimitMm;
    m_right = spinBox(-limit, limit, 0.1, 1, QStringLiteral(" mm (+ is right)"));
    m_down = spinBox(-limit, limit, 0.1, 1, QStringLiteral(" mm (+ is down)"));
    m_scaleX = spinBox(AlignmentSettings::ScaleMinPercent, AlignmentSettings::ScaleMaxPercent, 0.01, 2, QStringLiteral(" %"));
    m_scaleY = spinBox(AlignmentSettings::ScaleMinPercent, AlignmentSettings::ScaleMaxPercent, 0.01, 2, QStringLiteral(" %"));
    const struct { QDoubleSpinBox *box; const char *name; const char *caption; double value; } rows[] = {
        {m_right, "txtOffsetRight", "&Horizontal offset:", current.rightMm},
        {m_down, "txtOffsetDown", "&Vertical offset:", current.downMm},
        {m_scaleX, "txtScaleX", "Horizontal &scale:", current.scaleXPercent},
        {m_scaleY, "txtScaleY", "Vertical s&cale:", current.scaleYPercent},
    };
    auto *form = new QFormLayout;
    for (const auto &row : rows) {
        row.box->setObjectName(QString::fromLatin1(row.name));
        row.box->setValue(row.value);
        auto *label = new QLabel(QString::fromLatin1(row.caption), this);
        label->setBuddy(row.box);
        // The screen reader names the box by the caption beside it.
        row.box->setAccessibleName(QString::fromLatin1(row.caption).remove(QLatin1Char('&')).remove(QLatin1Char(':')));
        form->addRow(label, row.box);
    }
    // The bleed is the same for every printer: half millimetres from 0 to 3.
    m_bleed = new QComboBox(this);
    m_bleed->setObjectName(QStringLiteral("cboBleed"));
    for (int half = 0; half <= int(SheetPlanner::BleedMaxMm * 2); ++half)
        m_bleed->addItem(QStringLiteral("%1 mm past each cut (File > Bleed)").arg(half / 2.0), half / 2.0);
    setBleedMm(AlignmentSettings::bleedMm());
    m_bleed->setAccessibleName(QStringLiteral("Bleed"));
    auto *bleedCaption = new QLabel(QStringLiteral("&Bleed:"), this);
    bleedCaption->setBuddy(m_bleed);
    form->addRow(bleedCaption, m_bleed);
    layout->addLayout(form);

    auto *how = new QLabel(instructions(), this);
    how->setObjectName(QStringLiteral("lblInstructions"));
    how->setWordWrap(true);
    layout->addWidget(how);

    m_printButton = new QPushButton(QStringLiteral("&Print Alignment Page"), this);
    m_printButton->setObjectName(QStringLiteral("cmdPrintAlignmentPage"));
    m_printButton->setAutoDefault(false);
    connect(m_printButton, &QPushButton::clicked, this, &PrinterAlignmentDialog::printPage);
    // Back to no correction at all, rather than four values to retype.
    auto *reset = new QPushButton(QStringLiteral("&Reset"), this);
    reset->setObjectName(QStringLiteral("cmdReset"));
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, &PrinterAlignmentDialog::reset);
    auto *actions = new QHBoxLayout;
    actions->addWidget(m_printButton);
    actions->addWidget(reset);
    actions->addStretch();
    layout->addLayout(actions);
    // A page goes to the printer without a window of its own: say it went.
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("lblStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    layout->addWidget(m_status);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

QString PrinterAlignmentDialog::instructions()
{
    return QStringLiteral(
        "Fold the alignment page left edge on right edge: the fold runs through the horizontal offset to enter.\n"
        "Fold it top edge on bottom edge: the fold runs through the vertical offset to enter.\n"
        "Measure the square's sides: a side of L mm needs a scale of 100 \u00d7 100 / L %.");
}

PrinterAdjustment PrinterAlignmentDialog::adjustment() const
{
    PrinterAdjustment a;
    a.rightMm = m_right->value();
    a.downMm = m_down->value();
    a.scaleXPercent = m_scaleX->value();
    a.scaleYPercent = m_scaleY->value();
    return AlignmentSettings::settled(a);
}

double PrinterAlignmentDialog::bleedMm() const
{
    return m_bleed->currentData().toDouble();
}

void PrinterAlignmentDialog::setBleedMm(double mm)
{
    // The nearest half millimetre offered.
    const int index = m_bleed->findData(std::round(mm * 2) / 2.0);
    m_bleed->setCurrentIndex(index >= 0 ? index : m_bleed->findData(SheetPlanner::BleedDefaultMm));
}

void PrinterAlignmentDialog::printPage()
{
    if (!m_print)
        return;
    m_status->setText(QStringLiteral("Sending the alignment page to %1...").arg(m_printer));
    m_status->repaint();
    if (!m_print()) {
        m_status->setText(QStringLiteral("The alignment page was not printed."));
        MsgBox::show(this, QStringLiteral("The alignment page could not be printed on %1.").arg(m_printer),
                     MsgBox::OKOnly | MsgBox::Exclamation, Title);
        return;
    }
    m_status->setText(QStringLiteral("The alignment page was sent to %1.").arg(m_printer));
}

QString PrinterAlignmentDialog::statusText() const
{
    return m_status->text();
}

void PrinterAlignmentDialog::reset()
{
    const PrinterAdjustment none;
    m_right->setValue(none.rightMm);
    m_down->setValue(none.downMm);
    m_scaleX->setValue(none.scaleXPercent);
    m_scaleY->setValue(none.scaleYPercent);
}

namespace PrinterAlignmentMenu {

namespace {

// The paper the printer's jobs use; Letter, or the first it offers, when that is not known.
int ownPaper(const PrinterCapabilities &caps)
{
    if (caps.defaultPaper != 0 && PaperSizes::pageSize(caps.defaultPaper).isValid())
        return caps.defaultPaper;
    if (caps.papers.isEmpty() || caps.offer(PaperSizes::Letter))
        return PaperSizes::Letter;
    for (const PaperOffer &o : caps.papers)
        if (PaperSizes::pageSize(o.paper).isValid())
            return o.paper;
    return PaperSizes::Letter;
}

void cannotSave(QWidget *parent)
{
    MsgBox::show(parent,
                 QStringLiteral("The setting could not be saved to %1.")
                     .arg(QDir::toNativeSeparators(SettingsLocation::pathInUse())),
                 MsgBox::OKOnly | MsgBox::Exclamation, Title);
}

} // namespace

bool printAlignmentPage(Printer &printer)
{
    const PrinterCapabilities caps = printer.capabilities();
    if (caps.isFile || caps.name.isEmpty())
        return false;
    printer.setTrackDefault(true);
    printer.setPaperSize(ownPaper(caps));
    printer.setOrientation(Printer::Portrait);
    const bool painted = printer.paintAlignmentPage();
    const bool ended = printer.endDoc();
    return painted && ended;
}

void showDialog(QWidget *parent, Printer &printer)
{
    const PrinterCapabilities caps = printer.capabilities();
    if (caps.isFile || caps.name.isEmpty()) {
        MsgBox::show(parent, QStringLiteral("No printer is set up, so there is no printer to align."),
                     MsgBox::OKOnly | MsgBox::Information, Title);
        return;
    }
    PrinterAlignmentDialog dialog(caps.name, AlignmentSettings::adjustmentFor(caps.name), parent);
    dialog.setPrintPage([&printer] { return printAlignmentPage(printer); });
    if (dialog.exec() != QDialog::Accepted)
        return;
    if (!AlignmentSettings::setAdjustmentFor(caps.name, dialog.adjustment())
        || !AlignmentSettings::setBleedMm(dialog.bleedMm()))
        cannotSave(parent);
}

void addItems(frmcovercreator &form, QMenu *fileMenu, Printer &printer)
{
    QWidget *parent = &form;
    const QList<QAction *> actions = fileMenu->actions();
    qsizetype after = -1;
    for (qsizetype i = 0; i < actions.size(); ++i) {
        const QAction *a = actions[i];
        if (a->objectName() == QLatin1String("A"))
            after = i;
        else if (after >= 0 && i == after + 1 && a->menu()
                 && (a->objectName() == QLatin1String("Paper") || a->text().remove(QLatin1Char('&')) == QLatin1String("Paper")))
            after = i;
    }
    QAction *before = after >= 0 && after + 1 < actions.size() ? actions[after + 1] : nullptr;

    auto *align = new QAction(QStringLiteral("Printer Alignment..."), fileMenu);
    align->setObjectName(QStringLiteral("PrinterAlignment"));
    QObject::connect(align, &QAction::triggered, fileMenu, [parent, &printer] { showDialog(parent, printer); });

    auto *marks = new QAction(QStringLiteral("Cut Marks"), fileMenu);
    marks->setObjectName(QStringLiteral("CutMarks"));
    marks->setCheckable(true);
    marks->setChecked(AlignmentSettings::cutMarks());
    QObject::connect(marks, &QAction::toggled, fileMenu, [parent](bool on) {
        if (!AlignmentSettings::setCutMarks(on))
            cannotSave(parent);
    });

    fileMenu->insertAction(before, align);
    fileMenu->insertAction(before, marks);
}

} // namespace PrinterAlignmentMenu
