#include "RecentCoverSets.h"

#include "PrivateProfile.h"
#include "SettingsLocation.h"

#include <QFileInfo>

namespace {

// A path longer than this is not one a file system gives.
constexpr int MaxPathLength = 4096;

QString key(int index)
{
    return QStringLiteral("File%1").arg(index + 1);
}

QString canonical(const QString &file)
{
    return QFileInfo(file).absoluteFilePath();
}

} // namespace

RecentCoverSets::RecentCoverSets()
{
    const QString ini = SettingsLocation::readPath();
    for (int i = 0; i < MaxFiles; ++i) {
        const QString file = Profile::readString(QString::fromLatin1(Section), key(i), QString(), ini, MaxPathLength + 1);
        // A name edited in by hand may be relative or doubled: keep each file once, absolute.
        if (!file.isEmpty() && QFileInfo(file).isAbsolute() && !m_files.contains(file))
            m_files.append(file);
    }
}

void RecentCoverSets::add(const QString &file)
{
    const QString path = canonical(file);
    m_files.removeAll(path);
    m_files.prepend(path);
    while (m_files.size() > MaxFiles)
        m_files.removeLast();
    write();
}

void RecentCoverSets::remove(const QString &file)
{
    if (m_files.removeAll(canonical(file)) > 0 || m_files.removeAll(file) > 0)
        write();
}

bool RecentCoverSets::write() const
{
    QList<std::pair<QString, QString>> entries;
    for (int i = 0; i < MaxFiles; ++i)
        entries.append({key(i), i < m_files.size() ? m_files.at(i) : QString()});
    return Profile::WritePrivateProfileStrings(QString::fromLatin1(Section), entries, SettingsLocation::writePath());
}
