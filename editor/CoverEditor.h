#pragma once

#include "CoverCatalogue.h"
#include "CoverWords.h"
#include "PicturePlacement.h"
#include "PrinterCapabilities.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <functional>

class CoverCanvas;
class CoverSet;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

// The cover editor: one kind of a cover set large and in its true shape, its
// picture placed by its fit mode or by hand (moved, zoomed, turned), and its
// words as blocks. Every change is one step on the set's undo stack; the
// window only shows the set and follows its signals, so an undo made
// anywhere shows here too.
class CoverEditor : public QWidget
{
    Q_OBJECT
public:
    using PrinterSource = std::function<PrinterCapabilities()>;

    // `printer` says what the printer for covers can print; empty: the default printer.
    CoverEditor(CoverSet &set, CoverKind kind, QWidget *parent = nullptr, PrinterSource printer = {});
    ~CoverEditor() override;

    CoverKind kind() const { return m_kind; }
    CoverCanvas *canvas() const { return m_canvas; }

    // The placement a drag, a zoom or a turn starts from: the set's, or what
    // the fit mode shows now.
    PicturePlacement currentPlacement() const;
    // Changes of the picture's placement, each an undo step.
    void movePicture(const QPointF &byMm);
    void zoomPicture(double factor, const QPointF &atMm);
    void turnPicture(int degrees);
    void resetPicture();
    void setFitChoice(int choice); // 0..2 Stretch, Fit, Fill; 3 by hand

    // Words, each an undo step.
    void addBlock(WordRole role);
    void removeBlock();
    int chosenBlock() const { return m_chosen; }
    void chooseBlock(int block);
    void moveBlock(int block, const QPointF &byMm);
    void setSpineReads(SpineReads reads);

    static constexpr const char *Section = "EDITOR";

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void build();
    QWidget *buildPictureControls();
    QWidget *buildWordControls();
    void showSet();
    void showBlock();
    CoverWords words() const;
    void putWords(const CoverWords &words, bool typing = false);
    void putPlacement(const PicturePlacement &placement, const QString &what);
    PicturePlacement movedBy(PicturePlacement placement, const QPointF &byMm) const;
    void changeBlock(const std::function<void(WordBlock &)> &change, bool typing = false);
    QString kindName() const;
    void saveSize();
    void decodePicture();
    void showUnprintable();

    CoverSet &m_set;
    CoverKind m_kind;
    PrinterSource m_printer;
    int m_chosen = -1;
    bool m_showing = false;
    QImage m_image; // the picture for the screen, as large as the editor shows it

    CoverCanvas *m_canvas = nullptr;
    QLabel *m_zoomLabel = nullptr;
    QComboBox *m_fit = nullptr;
    QListWidget *m_blocks = nullptr;
    QComboBox *m_addRole = nullptr;
    QPushButton *m_remove = nullptr;
    QWidget *m_blockControls = nullptr;
    QPlainTextEdit *m_text = nullptr;
    QFontComboBox *m_font = nullptr;
    QComboBox *m_size = nullptr;
    QCheckBox *m_bold = nullptr;
    QCheckBox *m_italic = nullptr;
    QPushButton *m_colour = nullptr;
    QComboBox *m_align = nullptr;
    QComboBox *m_effect = nullptr;
    QComboBox *m_panel = nullptr;
    QComboBox *m_anchor = nullptr;
    QCheckBox *m_numbered = nullptr;
    QSpinBox *m_columns = nullptr;
    QLabel *m_unfit = nullptr;
    QComboBox *m_spineReads = nullptr;
};
