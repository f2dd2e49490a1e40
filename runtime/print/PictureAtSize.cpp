#include "PictureAtSize.h"

#include "Picture.h"

// The picture module decodes; printing only says at what size.
QImage pictureAtSize(const Picture &picture, const QSize &size)
{
    return picture.imageAt(size);
}

bool pictureLooksDecodable(const Picture &picture)
{
    return picture.isDecodable();
}
