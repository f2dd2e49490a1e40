#pragma once

#include <QString>

class QWidget;

// Message boxes with the classic flag and result numbers, so callers read as
// the dialogs they show. Closing a box counts as Cancel.
namespace MsgBox {

enum Flags {
    OKOnly = 0,
    OKCancel = 1,
    AbortRetryIgnore = 2,
    YesNoCancel = 3,
    YesNo = 4,
    RetryCancel = 5,
    PrintAnywayCancel = 6, // "Print anyway" answers OK
    SaveDontSaveCancel = 7, // "Save" answers Yes, "Don't Save" No
    Critical = 16,
    Question = 32,
    Exclamation = 48,
    Information = 64,
};

enum Result { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// What shows the boxes; tests put a recorder in its place.
class Presenter
{
public:
    virtual ~Presenter() = default;
    virtual int show(QWidget *parent, const QString &text, int flags, const QString &title) = 0;
};

int show(QWidget *parent, const QString &text, int flags, const QString &title);

// Installs a presenter for the rest of the run (or until replaced); null puts the real one back.
void setPresenter(Presenter *presenter);

} // namespace MsgBox
