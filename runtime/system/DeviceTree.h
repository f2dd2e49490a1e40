#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <map>
#include <memory>
#include <vector>

// The registry as the device search reads it: keys, string and binary values,
// reached through handles that are opened and closed one by one.
namespace Reg {
using HKEY = quintptr;
inline constexpr HKEY HKEY_LOCAL_MACHINE = 0x80000002;

inline constexpr long ERROR_SUCCESS = 0;
inline constexpr long ERROR_FILE_NOT_FOUND = 2;
inline constexpr long ERROR_INVALID_HANDLE = 6;
inline constexpr long ERROR_MORE_DATA = 234;
inline constexpr long ERROR_NO_MORE_ITEMS = 259;

inline constexpr quint32 REG_NONE = 0;
inline constexpr quint32 REG_SZ = 1;
inline constexpr quint32 REG_EXPAND_SZ = 2;
inline constexpr quint32 REG_BINARY = 3;
inline constexpr quint32 REG_DWORD = 4;
} // namespace Reg

class RegistryHive
{
public:
    virtual ~RegistryHive() = default;
    // subKey is relative to key, parts separated by "\"; names match without regard to case.
    virtual long RegOpenKeyA(Reg::HKEY key, const QString &subKey, Reg::HKEY *result) = 0;
    // name receives the index-th subkey's name and a NUL; nameLength is the
    // buffer size in, the name's length out.
    virtual long RegEnumKeyExA(Reg::HKEY key, quint32 index, char *name, quint32 *nameLength) = 0;
    // With no data buffer only the type and size are given.
    virtual long RegQueryValueExA(Reg::HKEY key, const QString &valueName, quint32 *type, void *data,
                                  quint32 *dataSize) = 0;
    virtual long RegCloseKey(Reg::HKEY key) = 0;
};

// A read-only registry held in memory. The system's device tree is built into
// one from sysfs; subkeys enumerate in name order, as the registry gives them.
class DeviceTree : public RegistryHive
{
public:
    DeviceTree();
    ~DeviceTree() override;

    // Building, paths relative to HKEY_LOCAL_MACHINE. Missing keys are created.
    void addKey(const QString &path);
    void setValue(const QString &path, const QString &name, quint32 type, const QByteArray &data);
    // Stored with its terminating NUL, as the registry keeps strings.
    void setString(const QString &path, const QString &name, const QString &text);

    bool hasKey(const QString &path) const;
    QString stringValue(const QString &path, const QString &name) const;
    // Every key path (depth first, in enumeration order) whose "Class" equals className.
    std::vector<QString> keysOfClass(const QString &className) const;
    int openHandleCount() const { return int(m_open.size()); }

    long RegOpenKeyA(Reg::HKEY key, const QString &subKey, Reg::HKEY *result) override;
    long RegEnumKeyExA(Reg::HKEY key, quint32 index, char *name, quint32 *nameLength) override;
    long RegQueryValueExA(Reg::HKEY key, const QString &valueName, quint32 *type, void *data,
                          quint32 *dataSize) override;
    long RegCloseKey(Reg::HKEY key) override;

private:
    struct Node;
    Node *find(Node *from, const QString &path) const;
    Node *make(const QString &path);
    Node *node(Reg::HKEY key) const;

    std::unique_ptr<Node> m_root;
    std::map<Reg::HKEY, Node *> m_open;
    Reg::HKEY m_nextHandle = 0x100;
};
