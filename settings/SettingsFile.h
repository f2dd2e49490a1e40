#pragma once

#include "CoverCatalogue.h"

#include <QString>

#include <array>

class CheckBox;
class CoverSet;
class DirListBox;
class DriveListBox;
class QLineEdit;
class QPushButton;

// The settings file kovra2.ini in the application folder: the browser's drive
// and folder, the active tab and the ticked covers, kept between runs in
// section "MAIN".
namespace SettingsFile {

// What the file is read into and written from: the tab and the ticks are the
// cover set's; the lists are the browser's. The boxes and Print are only
// brought in line with the ticks the rules leave; Text1 carries each value
// read, as the reader always has.
struct Controls
{
    CoverSet *set = nullptr;
    DriveListBox *drives = nullptr;
    DirListBox *dirs = nullptr;
    QLineEdit *text1 = nullptr;
    std::array<CheckBox *, CoverCatalogue::KindCount> boxes{};
    QPushButton *print = nullptr;
};

// Where the file is written (SettingsLocation decides).
QString FilePath();

// Restores the tab, the eight print boxes (in box order, each through its
// rule), the drive and the folder. A drive or folder the lists refuse sends
// everything to the application folder instead, without a message.
void readini(const Controls &form);

// Stores the current drive, folder, tab and boxes, one key at a time. A file
// that cannot be written is left as it was, without a message.
void writeini(const Controls &form);

} // namespace SettingsFile
