#pragma once

#include <QString>

class QWidget;

// The scanner library the Scan tab calls by name, on SANE.

// Lets the user choose the scanner for the next acquisitions of this run.
void TWAIN_SelectImageSource(QWidget *hWnd);

// Scans one page from the chosen scanner (the first one when none was
// chosen) and writes it to file as a Windows bitmap. The file must not exist:
// it is created new and never opened through a link. 0 only when the file was
// written; otherwise one of the values below.
short TWAIN_AcquireToFilename(QWidget *hWnd, const QString &file);

namespace Twain {

enum AcquireResult : short { Written = 0, NoDevice = 1, Cancelled = 2, DeviceError = 3, NotWritten = 4 };

// The source chosen in this run; empty until one is chosen.
QString currentSource();
void setCurrentSource(const QString &device);

} // namespace Twain
