#pragma once

#include <QList>
#include <QString>

#include <vector>

class DeviceTree;
class QInputDevice;

// Pointing devices as the display server reports them. Where the kernel shows
// none (a remote or virtual session, a container), these are the mice the
// user moves.
namespace DisplayServerPointers {

struct Pointer
{
    QString name;
    qint64 systemId = 0;
    int buttons = 0;
};

// Mice and touchpads among the devices, without the X server's own virtual
// core devices (the master pointer and the test pointer) and the stand-in Qt
// makes up where the platform reports no mouse.
std::vector<Pointer> from(const QList<const QInputDevice *> &devices);

// The devices Qt knows now.
std::vector<Pointer> current();

// Adds the pointers below "Enum" (Class "Mouse", "DeviceDesc", "Mfg") unless
// the tree holds a mouse already.
void addToIfNoMouse(DeviceTree &tree, const std::vector<Pointer> &pointers);

// The most buttons any of them has, 0 without one.
int mostButtons(const std::vector<Pointer> &pointers);

} // namespace DisplayServerPointers
