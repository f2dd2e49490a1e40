#pragma once

#include <QObject>

class CommonDialog;
class ImageControl;
class PictureBox;
class QPushButton;
class QWidget;
class cGdiPlus;
class frmcovercreator;

// The Scan tab's buttons and what they do: choose a scanner, acquire a page
// into Image20, save it through the image exporter.
class ScanTab : public QObject
{
    Q_OBJECT
public:
    ScanTab(frmcovercreator &window, QWidget *page);

    // The main window's exporter while it lives; saving without one fails.
    void setExporter(cGdiPlus *gdip) { m_gdip = gdip; }

    QPushButton *cmdSource() const { return m_cmdSource; }
    QPushButton *cmdAquire() const { return m_cmdAquire; }
    QPushButton *cmdSave() const { return m_cmdSave; }
    PictureBox *Picture3() const { return m_picture3; }
    CommonDialog *cdl() const { return m_cdl; }

    void cmdSource_Click();
    void cmdAquire_Click();
    void cmdSave_Click();

private:
    // The save below would go ahead under this name (it may still fail to write).
    bool willSave(const QString &name) const;
    // What stood in the way of saving under the name, in the user's words.
    QString whyNotSaved(const QString &name) const;
    // An empty reason: the user chose not to save (a cancel).
    void fileNotSaved(const QString &why = QString());

    frmcovercreator &m_window;
    ImageControl *m_image20;
    QPushButton *m_cmdSource;
    QPushButton *m_cmdAquire;
    QPushButton *m_cmdSave;
    PictureBox *m_picture3;
    CommonDialog *m_cdl;
    cGdiPlus *m_gdip = nullptr;
};
