#include "SavePicture.h"

#include "ImageWriter.h"
#include "Picture.h"

bool SavePicture(const Picture &picture, const QString &file)
{
    if (picture.isNull())
        return false;
    return ImageWriter::write(picture.fullImage(), file, ImageWriter::Format::Bmp) == ImageWriter::Result::Written;
}
