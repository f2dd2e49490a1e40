#include "DisplayServerPointers.h"

#include "DeviceTree.h"

#include <QInputDevice>
#include <QPointingDevice>

#include <algorithm>

namespace DisplayServerPointers {

std::vector<Pointer> from(const QList<const QInputDevice *> &devices)
{
    std::vector<Pointer> found;
    for (const QInputDevice *device : devices) {
        const auto *pointing = qobject_cast<const QPointingDevice *>(device);
        if (!pointing)
            continue;
        if (pointing->type() != QInputDevice::DeviceType::Mouse && pointing->type() != QInputDevice::DeviceType::TouchPad)
            continue;
        // X names its own devices so, and Qt makes up a "core pointer" where the
        // platform reports none: they stand for no device of the machine.
        if (pointing->name().startsWith(QLatin1String("Virtual core"))
            || (pointing->name() == QLatin1String("core pointer") && pointing->systemId() == 1))
            continue;
        found.push_back(Pointer{pointing->name().trimmed(), pointing->systemId(), pointing->buttonCount()});
    }
    return found;
}

std::vector<Pointer> current()
{
    return from(QInputDevice::devices());
}

void addToIfNoMouse(DeviceTree &tree, const std::vector<Pointer> &pointers)
{
    if (!tree.keysOfClass(QStringLiteral("Mouse")).empty())
        return;
    for (const Pointer &p : pointers) {
        const QString key = QStringLiteral("Enum\\DISPLAYSERVER\\POINTER_%1").arg(p.systemId);
        tree.setString(key, QStringLiteral("Class"), QStringLiteral("Mouse"));
        tree.setString(key, QStringLiteral("DeviceDesc"), p.name.isEmpty() ? QStringLiteral("Pointing device") : p.name);
        // The display server names no maker.
        tree.setString(key, QStringLiteral("Mfg"), QStringLiteral("Generic"));
    }
}

int mostButtons(const std::vector<Pointer> &pointers)
{
    int most = 0;
    for (const Pointer &p : pointers)
        most = std::max(most, p.buttons);
    return most;
}

} // namespace DisplayServerPointers
