#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The common dialog control, as far as the Scan tab uses it: a save dialog
// with a filter of "description|pattern" pairs. ShowSave answers false where
// a cancel raises the control's error (CancelError true).
class CommonDialog : public QObject
{
    Q_OBJECT
public:
    struct Choice
    {
        QString fileName;
        int filterIndex = 1; // 1-based, as the control counts
    };
    // What shows the dialog; tests answer in its place. nullopt is a cancel.
    using Presenter = std::function<std::optional<Choice>(QWidget *parent, const CommonDialog &dialog)>;

    explicit CommonDialog(QWidget *owner);

    bool CancelError = false;
    QString FileName;
    QString InitDir; // the folder the dialog opens in; empty: the working folder
    QString Filter;
    int FilterIndex = 1;

    // Shows the save dialog. A name typed without an extension gets the chosen
    // filter's. Choosing a file that exists asks before replacing it, when the
    // owner would save under that name at all.
    bool ShowSave();

    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }
    // Whether the owner can save under a name; without one, every name can be.
    void setWillSave(std::function<bool(const QString &fileName)> willSave) { m_willSave = std::move(willSave); }

    // "BMP|*.BMP|GIF|*.GIF" as name filters: "BMP (*.BMP)", "GIF (*.GIF)".
    static QStringList nameFilters(const QString &filter);
    // The extension of the filter's index-th (1-based) pattern, with its dot
    // (".BMP" for "*.BMP"); empty where the pattern names none.
    static QString filterExtension(const QString &filter, int index);

private:
    QWidget *m_owner;
    Presenter m_presenter;
    std::function<bool(const QString &)> m_willSave;
};
