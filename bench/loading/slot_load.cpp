// One slot load as a whole process, so that bench_loading compares it with
// `djpeg -scale 1/8` as a whole process: start, read the file, check it,
// decode the screen copy a slot of the main window needs, end.
// Run: slot_load FILE   (exit status 0 when the picture was taken)
#include "PictureLoader.h"

#include <cstdio>

int main(int argc, char *argv[])
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: slot_load FILE\n");
        return 2;
    }
    QString why;
    const Picture picture = LoadPicture(QString::fromLocal8Bit(argv[1]), QSize(369, 283), &why);
    if (picture.isNull()) {
        std::fprintf(stderr, "%s\n", qPrintable(why));
        return 1;
    }
    return 0;
}
