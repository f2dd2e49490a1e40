#pragma once

#include <QString>
#include <QStringList>

class Picture;

// The printer the covers go to. It follows the default printer while
// TrackDefault is on. Every operation says whether it worked; none throws.
class Printer
{
public:
    enum Paper { Letter = 1, Legal = 5 };
    enum Orient { Portrait = 1, Landscape = 2 };

    virtual ~Printer() = default;

    virtual bool setTrackDefault(bool track) = 0;
    virtual bool setPaperSize(int paper) = 0;
    virtual bool setOrientation(int orientation) = 0;
    // Position and size in twips from the top-left of the printable area,
    // fractions allowed; the picture is stretched to fill the rectangle.
    virtual bool paintPicture(const Picture &picture, double x, double y, double width, double height) = 0;
    virtual bool newPage() = 0;
    virtual bool endDoc() = 0;
    virtual QString deviceName() const = 0;
};

// The installed printers, by 0-based index.
class Printers
{
public:
    virtual ~Printers() = default;
    virtual int count() const = 0;
    virtual QString deviceName(int index) const = 0;
};
