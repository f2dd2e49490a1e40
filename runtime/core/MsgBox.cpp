#include "MsgBox.h"

#include "Screen.h"

#include <QMessageBox>
#include <QPushButton>

namespace {

class DialogPresenter : public MsgBox::Presenter
{
public:
    int show(QWidget *parent, const QString &text, int flags, const QString &title) override
    {
        QMessageBox box(parent);
        box.setWindowTitle(title);
        box.setText(text);
        // What a box says can be copied: an address, a file name, a printer.
        box.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        switch (flags & 0x70) {
        case MsgBox::Critical: box.setIcon(QMessageBox::Critical); break;
        case MsgBox::Question: box.setIcon(QMessageBox::Question); break;
        case MsgBox::Exclamation: box.setIcon(QMessageBox::Warning); break;
        case MsgBox::Information: box.setIcon(QMessageBox::Information); break;
        default: box.setIcon(QMessageBox::NoIcon); break;
        }

        if ((flags & 0x7) == MsgBox::PrintAnywayCancel) {
            QPushButton *anyway = box.addButton(QStringLiteral("Print anyway"), QMessageBox::AcceptRole);
            QPushButton *cancel = box.addButton(QMessageBox::Cancel);
            box.setDefaultButton(cancel);
            box.setEscapeButton(cancel);
            const int pointer = Screen::MousePointer();
            Screen::setMousePointer(Screen::Default);
            box.exec();
            Screen::setMousePointer(pointer);
            return box.clickedButton() == anyway ? MsgBox::OK : MsgBox::Cancel;
        }

        if ((flags & 0x7) == MsgBox::SaveDontSaveCancel) {
            QPushButton *save = box.addButton(QMessageBox::Save);
            QPushButton *discard = box.addButton(QStringLiteral("Don't Save"), QMessageBox::DestructiveRole);
            QPushButton *cancel = box.addButton(QMessageBox::Cancel);
            box.setDefaultButton(save);
            box.setEscapeButton(cancel);
            const int pointer = Screen::MousePointer();
            Screen::setMousePointer(Screen::Default);
            box.exec();
            Screen::setMousePointer(pointer);
            if (box.clickedButton() == save)
                return MsgBox::Yes;
            return box.clickedButton() == discard ? MsgBox::No : MsgBox::Cancel;
        }

        struct Choice { QMessageBox::StandardButton button; int result; };
        QList<Choice> choices;
        switch (flags & 0x7) {
        case MsgBox::OKCancel: choices = {{QMessageBox::Ok, MsgBox::OK}, {QMessageBox::Cancel, MsgBox::Cancel}}; break;
        case MsgBox::AbortRetryIgnore: choices = {{QMessageBox::Abort, MsgBox::Abort}, {QMessageBox::Retry, MsgBox::Retry}, {QMessageBox::Ignore, MsgBox::Ignore}}; break;
        case MsgBox::YesNoCancel: choices = {{QMessageBox::Yes, MsgBox::Yes}, {QMessageBox::No, MsgBox::No}, {QMessageBox::Cancel, MsgBox::Cancel}}; break;
        case MsgBox::YesNo: choices = {{QMessageBox::Yes, MsgBox::Yes}, {QMessageBox::No, MsgBox::No}}; break;
        case MsgBox::RetryCancel: choices = {{QMessageBox::Retry, MsgBox::Retry}, {QMessageBox::Cancel, MsgBox::Cancel}}; break;
        default: choices = {{QMessageBox::Ok, MsgBox::OK}}; break;
        }
        for (const Choice &c : choices)
            box.addButton(c.button);
        // Closing the box by its title bar or Escape answers Cancel.
        box.setEscapeButton(box.button(choices.size() == 1 ? choices.front().button : QMessageBox::Cancel));

        // A box must be readable even while the caller shows the hourglass.
        const int pointer = Screen::MousePointer();
        Screen::setMousePointer(Screen::Default);
        box.exec();
        Screen::setMousePointer(pointer);

        QAbstractButton *clicked = box.clickedButton();
        for (const Choice &c : choices)
            if (clicked && clicked == box.button(c.button))
                return c.result;
        return MsgBox::Cancel;
    }
};

DialogPresenter &dialogPresenter()
{
    static DialogPresenter presenter;
    return presenter;
}

MsgBox::Presenter *&current()
{
    static MsgBox::Presenter *presenter = nullptr;
    return presenter;
}

} // namespace

namespace MsgBox {

int show(QWidget *parent, const QString &text, int flags, const QString &title)
{
    Presenter *presenter = current() ? current() : &dialogPresenter();
    return presenter->show(parent, text, flags, title);
}

void setPresenter(Presenter *presenter)
{
    current() = presenter;
}

} // namespace MsgBox
