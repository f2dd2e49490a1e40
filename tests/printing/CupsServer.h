#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>

// A private CUPS server for one test program, started and stopped by the
// project's scripts, with file-backed PDF queues in its own folder. The
// program's environment points at it (CUPS_SERVER, HOME, CUPS_SERVERROOT),
// so neither the machine's printers nor the user's lpoptions are touched.
class CupsServer
{
public:
    explicit CupsServer(QStringList queues = {QStringLiteral("KovraA"), QStringLiteral("KovraB")})
        : m_queues(std::move(queues))
    {
        m_dir.setAutoRemove(true);
        qputenv("CUPS_SERVER", socket().toLocal8Bit());
        qputenv("HOME", home().toLocal8Bit());
        qputenv("CUPS_SERVERROOT", (m_dir.path() + QStringLiteral("/etc")).toLocal8Bit());
        qunsetenv("LPDEST");
        qunsetenv("PRINTER");
        QDir().mkpath(home());
    }
    ~CupsServer() { stop(); }

    QString dir() const { return m_dir.path(); }
    QString socket() const { return m_dir.path() + QStringLiteral("/cups.sock"); }
    QString home() const { return m_dir.path() + QStringLiteral("/home"); }
    QString lpoptions() const { return home() + QStringLiteral("/.cups/lpoptions"); }
    QString output(const QString &queue) const { return m_dir.path() + QStringLiteral("/out/") + queue + QStringLiteral(".pdf"); }
    QString ppd(const QString &queue) const { return m_dir.path() + QStringLiteral("/etc/ppd/") + queue + QStringLiteral(".ppd"); }

    static QString script(const QString &name)
    {
        return qEnvironmentVariable("KOVRA_SOURCE_DIR") + QStringLiteral("/scripts/") + name;
    }

    bool start()
    {
        QProcess p;
        p.start(script(QStringLiteral("cups-start.sh")), QStringList{dir()} + m_queues);
        const bool ok = p.waitForFinished(30000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
        if (!ok)
            qWarning("%s", p.readAllStandardError().constData());
        return ok;
    }

    void stop()
    {
        QProcess p;
        p.start(script(QStringLiteral("cups-stop.sh")), {dir()});
        p.waitForFinished(30000);
    }

    // Runs a CUPS command-line tool against this server.
    static QString run(const QString &tool, const QStringList &arguments, int *exitCode = nullptr)
    {
        QProcess p;
        p.start(tool, arguments);
        p.waitForFinished(30000);
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }

    // Waits until no job is left to do, then for the output to be complete.
    bool waitForJobs(int timeoutMs = 30000) const
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < timeoutMs) {
            if (run(QStringLiteral("lpstat"), {QStringLiteral("-o")}).trimmed().isEmpty())
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    void clearOutputs() const
    {
        for (const QString &q : m_queues)
            QFile::remove(output(q));
    }

    // The attributes of the newest job, as the server keeps them (IPP encoded).
    QByteArray lastJobAttributes() const
    {
        QDir spool(m_dir.path() + QStringLiteral("/spool"));
        const QStringList jobs = spool.entryList({QStringLiteral("c*")}, QDir::Files, QDir::Name);
        if (jobs.isEmpty())
            return {};
        QFile f(spool.filePath(jobs.last()));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }

    QString userDefault() const
    {
        const QString line = run(QStringLiteral("lpstat"), {QStringLiteral("-d")}).trimmed();
        const int colon = line.lastIndexOf(QLatin1Char(':'));
        return colon < 0 ? QString() : line.mid(colon + 1).trimmed();
    }

private:
    QStringList m_queues;
    QTemporaryDir m_dir{QDir::tempPath() + QStringLiteral("/kovra-cups-XXXXXX")};
};
