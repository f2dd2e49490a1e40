#pragma once

#include <QString>

class Picture;

// Saves a picture as a Windows bitmap under the given name, whatever its
// extension. False for an empty picture or a file that cannot be written.
bool SavePicture(const Picture &picture, const QString &file);
