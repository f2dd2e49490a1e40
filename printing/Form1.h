#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>
#include <memory>

class OsVersion;
class PrinterProfile;
class Printers;
class QLabel;
class QListWidget;
class QPushButton;
class Spooler;
class cSetDfltPrinter;

// "Set Temporary Printer": lists the installed printers and makes the chosen
// one the default for the rest of the run. Modeless; closing only hides it,
// so its switcher (made on the first Select) lasts the whole run.
class Form1 : public QDialog
{
    Q_OBJECT
public:
    Form1(const Printers &printers, PrinterProfile &profile, OsVersion &version, Spooler &spooler,
          QWidget *parent = nullptr);
    ~Form1() override;

    // Shows the window: loaded anew (list refilled) when it was closed, the
    // open one raised again otherwise.
    void showChooser();

    QLabel *Label1() const { return m_label; }
    QListWidget *List1() const { return m_list; }
    QPushButton *Command1() const { return m_select; }
    QPushButton *Command2() const { return m_cancel; }
    const cSetDfltPrinter *switcher() const { return m_switcher.get(); }

    void Form_Load();
    // A line for each printer's tooltip (its state, and whether it is the
    // current default), asked for all the listed printers at once, and which
    // of them is the current default (-1: none listed), shown in bold. The
    // list's entries stay the printers' names.
    struct PrinterStates
    {
        QStringList lines;
        int currentDefault = -1;
    };
    using StatusLines = std::function<PrinterStates(const QStringList &names)>;
    void setPrinterStatus(StatusLines status) { m_status = std::move(status); }
    // Told after each successful switch.
    void setOnSwitched(std::function<void()> switched) { m_switched = std::move(switched); }
    void Command1_Click();
    void Command2_Click();

private:
    const Printers &m_printers;
    PrinterProfile &m_profile;
    OsVersion &m_version;
    Spooler &m_spooler;
    std::unique_ptr<cSetDfltPrinter> m_switcher;
    QLabel *m_label = nullptr;
    QListWidget *m_list = nullptr;
    QPushButton *m_select = nullptr;
    QPushButton *m_cancel = nullptr;
    StatusLines m_status;
    std::function<void()> m_switched;
};
