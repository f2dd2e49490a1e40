#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTest>

// A file's exact bytes, written and read back by the tests that check what
// the program keeps of them.
inline void writeBytes(const QString &file, const QByteArray &bytes)
{
    QFile out(file);
    QVERIFY(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(out.write(bytes), bytes.size());
}

inline QByteArray readBytes(const QString &file)
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
}
