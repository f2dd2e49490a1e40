#pragma once

// A private desktop for accessibility tests: an X server (Xvfb), a session
// bus and the accessibility bus launcher with its registry, each in a
// process group of its own that the destructor ends. Made before the
// QApplication, so that the application starts on this display, with its
// accessibility bridge on, and registers with this registry only. Where the
// machine lacks a piece, ok() is false and reason() says which.
//
// The sockets and caches of the buses go into a temporary folder: nothing is
// written to the user's home.

#include <QByteArray>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

class AtSpiSession
{
public:
    AtSpiSession()
    {
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
        const QString daemon = QStandardPaths::findExecutable(QStringLiteral("dbus-daemon"));
        QString launcher;
        for (const char *path : {"/usr/libexec/at-spi-bus-launcher", "/usr/lib/at-spi2-core/at-spi-bus-launcher"})
            if (QFileInfo(QString::fromLatin1(path)).isExecutable())
                launcher = QString::fromLatin1(path);
        if (xvfb.isEmpty() || daemon.isEmpty() || launcher.isEmpty()) {
            m_reason = QStringLiteral("needs Xvfb (xvfb), dbus-daemon (dbus) and at-spi-bus-launcher (at-spi2-core)");
            return;
        }
        if (!m_dir.isValid()) {
            m_reason = QStringLiteral("no temporary folder");
            return;
        }
        QDir(m_dir.path()).mkpath(QStringLiteral("runtime"));
        ::chmod(QFile::encodeName(m_dir.filePath(QStringLiteral("runtime"))).constData(), 0700);
        QDir(m_dir.path()).mkpath(QStringLiteral("cache"));

        const QString display = startReading({xvfb, QStringLiteral("-displayfd"), QStringLiteral("@FD@"),
                                              QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                              QStringLiteral("-screen"), QStringLiteral("0"), QStringLiteral("1280x1024x24")});
        if (display.isEmpty()) {
            m_reason = QStringLiteral("Xvfb did not start");
            return;
        }
        qputenv("DISPLAY", QStringLiteral(":%1").arg(display).toLocal8Bit());
        qunsetenv("XAUTHORITY");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir.filePath(QStringLiteral("runtime"))));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("cache"))));
        qunsetenv("AT_SPI_BUS_ADDRESS");

        const QString session = startReading({daemon, QStringLiteral("--session"), QStringLiteral("--nofork"),
                                              QStringLiteral("--print-address=@FD@")});
        if (session.isEmpty()) {
            m_reason = QStringLiteral("the session bus did not start");
            return;
        }
        qputenv("DBUS_SESSION_BUS_ADDRESS", session.toLocal8Bit());
        if (spawn({launcher, QStringLiteral("--launch-immediately")}, -1) <= 0) {
            m_reason = QStringLiteral("at-spi-bus-launcher did not start");
            return;
        }
        // The application's bridge: on without a desktop setting to say so.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
        qputenv("QT_QPA_PLATFORM", "xcb");
        m_ok = true;
    }

    ~AtSpiSession()
    {
        // The launcher's own bus and registry share its group.
        for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
            ::kill(-*it, SIGTERM);
        for (pid_t group : m_groups) {
            QElapsedTimer t;
            t.start();
            while (::waitpid(group, nullptr, WNOHANG) == 0 && t.elapsed() < 2000)
                ::usleep(10000);
            ::kill(-group, SIGKILL);
            ::waitpid(group, nullptr, WNOHANG);
        }
    }

    AtSpiSession(const AtSpiSession &) = delete;
    AtSpiSession &operator=(const AtSpiSession &) = delete;

    bool ok() const { return m_ok; }
    QString reason() const { return m_reason; }

private:
    // Starts the program with "@FD@" replaced by a pipe's descriptor and gives
    // the first line it writes there (within 10 s), or empty.
    QString startReading(QStringList args)
    {
        int fds[2];
        if (::pipe(fds) != 0)
            return {};
        args.replaceInStrings(QStringLiteral("@FD@"), QString::number(fds[1]));
        const pid_t pid = spawn(args, fds[1]);
        ::close(fds[1]);
        QByteArray line;
        QElapsedTimer t;
        t.start();
        while (pid > 0 && !line.contains('\n') && t.elapsed() < 10000) {
            pollfd p{fds[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0)
                continue;
            char buffer[256];
            const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, n);
        }
        ::close(fds[0]);
        if (!line.contains('\n'))
            return {};
        return QString::fromLocal8Bit(line.left(line.indexOf('\n'))).trimmed();
    }

    // Forks the program into a process group of its own, its output to
    // /dev/null; `keep` stays open in it.
    pid_t spawn(const QStringList &args, int keep)
    {
        std::vector<QByteArray> bytes;
        for (const QString &a : args)
            bytes.push_back(QFile::encodeName(a));
        std::vector<char *> argv;
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        argv.push_back(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            // Gone with the test, even when it is killed before its destructor runs.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() == 1)
                ::_exit(127);
            const int null = ::open("/dev/null", O_RDWR);
            ::dup2(null, 0);
            ::dup2(null, 1);
            ::dup2(null, 2);
            for (int fd = 3; fd < 1024; ++fd)
                if (fd != keep)
                    ::close(fd);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
        if (pid > 0) {
            ::setpgid(pid, pid);
            m_groups.push_back(pid);
        }
        return pid;
    }

    QTemporaryDir m_dir;
    std::vector<pid_t> m_groups;
    bool m_ok = false;
    QString m_reason;
};
