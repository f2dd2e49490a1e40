#pragma once

#include <QString>

class frmcovercreator;

// The settings file kovra2.ini in the application folder: the browser's drive
// and folder, the active tab and the ticked covers, kept between runs in
// section "MAIN".
namespace SettingsFile {

// Where the file is written (SettingsLocation decides).
QString FilePath();

// Restores the tab, the eight print boxes (in box order, each through its
// rule), the drive and the folder. A drive or folder the lists refuse sends
// everything to the application folder instead, without a message.
void readini(frmcovercreator &form);

// Stores the current drive, folder, tab and boxes, one key at a time. A file
// that cannot be written is left as it was, without a message.
void writeini(frmcovercreator &form);

} // namespace SettingsFile
