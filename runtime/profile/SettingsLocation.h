#pragma once

#include <QString>

#include <functional>

// Where kovra2.ini is read from and written to. Every part of the program
// that keeps a setting asks here, so that the file's place is decided once.
//
// Beside the program when the program may replace a file there (a build, a
// portable copy). Otherwise the user's own file,
// $XDG_CONFIG_HOME/kovra2/kovra2.ini (~/.config/kovra2/kovra2.ini by
// default); until that file exists, a kovra2.ini shipped beside the program is
// read as the defaults, and the first write starts the user's file from it.
namespace SettingsLocation {

// The file the settings are read from.
QString readPath();

// The file the settings are written to, made ready for the write: the user's
// folder is created (0700) and a first user file starts as a copy of the
// shipped defaults, so that a write of one section loses none of the others.
QString writePath();

// Where the settings are kept, without creating anything: what the program
// tells the user (System Information, --version).
QString pathInUse();

// The shipped defaults being read because the user's own file does not exist
// yet; empty otherwise.
QString shippedDefaultsInUse();

// $XDG_CONFIG_HOME/kovra2/kovra2.ini, or ~/.config/kovra2/kovra2.ini when the
// variable is unset, empty or not an absolute path.
QString userFile();

// The file beside the program.
QString programFile();

// True when the settings are kept beside the program: a build or a portable
// copy, whose folder is the user's own.
bool besideProgram();

// The folder the picture browser opens in when the settings name none: the
// program's folder for a portable copy; for an installed copy, whose folder
// holds no pictures of the user's, the user's pictures folder.
QString firstFolder();

// XDG_PICTURES_DIR from $XDG_CONFIG_HOME/user-dirs.dirs when that folder
// exists, else ~/Pictures when it exists, else the home folder.
QString userPicturesFolder();

// Tests decide which folders count as writable: running as root, a test
// cannot make a folder unwritable with its mode bits. An empty function puts
// the real check back.
void setFolderWritableForTests(std::function<bool(const QString &folder)> writable);

} // namespace SettingsLocation
