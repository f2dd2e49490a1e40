#pragma once

#include "MsgBox.h"

#include <QList>
#include <QString>

// Records every message box instead of showing it, and answers with a
// scripted result (OK unless told otherwise).
class RecordingMsgBox : public MsgBox::Presenter
{
public:
    struct Shown { QString text; int flags; QString title; };

    RecordingMsgBox() { MsgBox::setPresenter(this); }
    ~RecordingMsgBox() override { MsgBox::setPresenter(nullptr); }

    int show(QWidget *, const QString &text, int flags, const QString &title) override
    {
        shown.append({text, flags, title});
        return answers.isEmpty() ? MsgBox::OK : answers.takeFirst();
    }

    QList<Shown> shown;
    QList<int> answers;
};
