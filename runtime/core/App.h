#pragma once

#include <QString>

// The application object: where the program lives and what it is called.
namespace App {

// The executable's folder, without a trailing separator except at the root.
QString Path();
// Tests point the application folder at a temporary one.
void setPath(const QString &path);

QString Title(); // "Kovra2"

QString HelpFile();
void setHelpFile(const QString &file);

} // namespace App
