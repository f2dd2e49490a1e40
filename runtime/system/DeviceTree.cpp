#include "DeviceTree.h"

#include <QMap>
#include <QStringList>

#include <algorithm>
#include <cstring>
#include <functional>

struct DeviceTree::Node
{
    QString name;
    std::vector<std::unique_ptr<Node>> children; // kept in enumeration order
    struct Value
    {
        QString name;
        quint32 type = Reg::REG_NONE;
        QByteArray data;
    };
    QMap<QString, Value> values; // by lower-case name

    Node *child(const QString &childName) const
    {
        for (const auto &c : children)
            if (c->name.compare(childName, Qt::CaseInsensitive) == 0)
                return c.get();
        return nullptr;
    }
};

namespace {
QStringList parts(const QString &path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
}
} // namespace

DeviceTree::DeviceTree()
    : m_root(std::make_unique<Node>())
{
}

DeviceTree::~DeviceTree() = default;

DeviceTree::Node *DeviceTree::find(Node *from, const QString &path) const
{
    Node *at = from;
    for (const QString &part : parts(path)) {
        at = at->child(part);
        if (!at)
            return nullptr;
    }
    return at;
}

DeviceTree::Node *DeviceTree::make(const QString &path)
{
    Node *at = m_root.get();
    for (const QString &part : parts(path)) {
        Node *next = at->child(part);
        if (!next) {
            auto created = std::make_unique<Node>();
            created->name = part;
            next = created.get();
            auto place = std::lower_bound(at->children.begin(), at->children.end(), part,
                                          [](const std::unique_ptr<Node> &n, const QString &name) {
                                              return n->name.compare(name, Qt::CaseInsensitive) < 0;
                                          });
            at->children.insert(place, std::move(created));
        }
        at = next;
    }
    return at;
}

DeviceTree::Node *DeviceTree::node(Reg::HKEY key) const
{
    if (key == Reg::HKEY_LOCAL_MACHINE)
        return m_root.get();
    const auto it = m_open.find(key);
    return it == m_open.end() ? nullptr : it->second;
}

void DeviceTree::addKey(const QString &path)
{
    make(path);
}

void DeviceTree::setValue(const QString &path, const QString &name, quint32 type, const QByteArray &data)
{
    Node *at = make(path);
    at->values.insert(name.toLower(), Node::Value{name, type, data});
}

void DeviceTree::setString(const QString &path, const QString &name, const QString &text)
{
    QByteArray data = text.toUtf8();
    data.append('\0');
    setValue(path, name, Reg::REG_SZ, data);
}

bool DeviceTree::hasKey(const QString &path) const
{
    return find(m_root.get(), path) != nullptr;
}

QString DeviceTree::stringValue(const QString &path, const QString &name) const
{
    const Node *at = find(m_root.get(), path);
    if (!at)
        return {};
    const auto it = at->values.find(name.toLower());
    if (it == at->values.end() || it->type != Reg::REG_SZ)
        return {};
    const QByteArray &data = it->data;
    const int nul = data.indexOf('\0');
    return QString::fromUtf8(nul < 0 ? data : data.left(nul));
}

std::vector<QString> DeviceTree::keysOfClass(const QString &className) const
{
    std::vector<QString> found;
    std::function<void(const Node *, const QString &)> walk = [&](const Node *at, const QString &path) {
        const auto it = at->values.find(QStringLiteral("class"));
        if (it != at->values.end() && it->type == Reg::REG_SZ) {
            const int nul = it->data.indexOf('\0');
            if (QString::fromUtf8(nul < 0 ? it->data : it->data.left(nul)) == className)
                found.push_back(path);
        }
        for (const auto &c : at->children)
            walk(c.get(), path.isEmpty() ? c->name : path + QLatin1Char('\\') + c->name);
    };
    walk(m_root.get(), QString());
    return found;
}

long DeviceTree::RegOpenKeyA(Reg::HKEY key, const QString &subKey, Reg::HKEY *result)
{
    if (!result)
        return Reg::ERROR_INVALID_HANDLE;
    Node *from = node(key);
    if (!from)
        return Reg::ERROR_INVALID_HANDLE;
    Node *at = find(from, subKey);
    if (!at)
        return Reg::ERROR_FILE_NOT_FOUND;
    const Reg::HKEY handle = m_nextHandle++;
    m_open.emplace(handle, at);
    *result = handle;
    return Reg::ERROR_SUCCESS;
}

long DeviceTree::RegEnumKeyExA(Reg::HKEY key, quint32 index, char *name, quint32 *nameLength)
{
    const Node *at = node(key);
    if (!at)
        return Reg::ERROR_INVALID_HANDLE;
    if (index >= at->children.size())
        return Reg::ERROR_NO_MORE_ITEMS;
    if (!name || !nameLength)
        return Reg::ERROR_INVALID_HANDLE;
    const QByteArray text = at->children[index]->name.toUtf8();
    if (quint32(text.size()) + 1 > *nameLength)
        return Reg::ERROR_MORE_DATA;
    std::memcpy(name, text.constData(), size_t(text.size()));
    name[text.size()] = '\0';
    *nameLength = quint32(text.size());
    return Reg::ERROR_SUCCESS;
}

long DeviceTree::RegQueryValueExA(Reg::HKEY key, const QString &valueName, quint32 *type, void *data,
                                  quint32 *dataSize)
{
    const Node *at = node(key);
    if (!at)
        return Reg::ERROR_INVALID_HANDLE;
    const auto it = at->values.find(valueName.toLower());
    if (it == at->values.end())
        return Reg::ERROR_FILE_NOT_FOUND;
    if (type)
        *type = it->type;
    const quint32 size = quint32(it->data.size());
    if (!data) {
        if (dataSize)
            *dataSize = size;
        return Reg::ERROR_SUCCESS;
    }
    if (!dataSize)
        return Reg::ERROR_INVALID_HANDLE;
    // Never write past the caller's buffer.
    if (*dataSize < size) {
        *dataSize = size;
        return Reg::ERROR_MORE_DATA;
    }
    std::memcpy(data, it->data.constData(), size);
    *dataSize = size;
    return Reg::ERROR_SUCCESS;
}

long DeviceTree::RegCloseKey(Reg::HKEY key)
{
    if (key == Reg::HKEY_LOCAL_MACHINE)
        return Reg::ERROR_SUCCESS;
    return m_open.erase(key) ? Reg::ERROR_SUCCESS : Reg::ERROR_INVALID_HANDLE;
}
