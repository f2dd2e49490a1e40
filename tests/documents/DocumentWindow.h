#pragma once

#include "App.h"
#include "CoverSet.h"
#include "CoverSetFiles.h"
#include "FileBytes.h"
#include "PictureLoader.h"
#include "RecordingMsgBox.h"
#include "TestPictures.h"
#include "frmcovercreator.h"
#include "wiring.h"

#include <QDir>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The main window with its cover set files wired, every message box and
// file dialog answered by the test, the settings file and the recovery
// folder in a folder of the test's own.
struct DocumentWindow
{
    QTemporaryDir dir;
    RecordingMsgBox boxes;
    QStringList openAnswers; // what the open dialog returns, in turn (empty: cancelled)
    QStringList saveAnswers;
    QStringList dialogStarts; // where each dialog started
    int ended = 0;            // how often shutdown reached its end
    std::unique_ptr<frmcovercreator> window;

    DocumentWindow()
    {
        App::setPath(dir.path());
        qputenv("XDG_STATE_HOME", dir.filePath(QStringLiteral("state")).toLocal8Bit());
    }
    ~DocumentWindow()
    {
        window.reset();
        App::setPath(QString());
    }

    void make(const QStringList &startFiles = {})
    {
        CoverSetFiles::Dialogs dialogs;
        dialogs.openFile = [this](QWidget *, const QString &, const QString &start, const QString &) {
            dialogStarts.append(start);
            return openAnswers.isEmpty() ? QString() : openAnswers.takeFirst();
        };
        dialogs.saveFile = [this](QWidget *, const QString &, const QString &start, const QString &) {
            dialogStarts.append(start);
            return saveAnswers.isEmpty() ? QString() : saveAnswers.takeFirst();
        };
        MainWindowHooks hooks;
        wiring::wireSettings(hooks); // the tab and ticks of the last run, as the program starts
        CoverSetFiles::wire(hooks, startFiles, dialogs);
        hooks.endApplication = [this] { ++ended; };
        window = std::make_unique<frmcovercreator>(hooks);
        window->Form_Load();
    }

    CoverSet &set() const { return window->coverSet(); }
    CoverSetFiles &files() const { return *CoverSetFiles::of(*window); }
    QString path(const QString &name) const { return dir.filePath(name); }

    // A set with every kind: a picture each (JPEG, PNG and BMP in turn), a
    // fit mode of its own, two inserts ticked and the DVD tab open.
    CoverSetContents wholeSet() const
    {
        CoverSetContents set;
        const char *formats[] = {"jpg", "png", "bmp"};
        const char *fits[] = {"fill", "fit", "stretch"};
        int i = 0;
        for (CoverKind kind : CoverCatalogue::kinds()) {
            const QString key = CoverCatalogue::info(kind).SettingsKey();
            CoverSetEntry e;
            const QString file = picture(key + QLatin1Char('.') + QLatin1String(formats[i % 3]),
                                         QSize(90 + 5 * i, 70 + 3 * i), formats[i % 3], i);
            e.picture.bytes = readBytes(file);
            e.picture.format = QByteArray(formats[i % 3]) == "jpg" ? "jpeg" : QByteArray(formats[i % 3]);
            e.picture.originalName = QFileInfo(file).fileName();
            e.fit = QString::fromLatin1(fits[i % 3]);
            set.covers.insert(key, e);
            ++i;
        }
        set.ticked = {QStringLiteral("Front"), QStringLiteral("Back")};
        set.active = QStringLiteral("DVD");
        return set;
    }

    // A picture file of the test's own, in a format and size of its own.
    QString picture(const QString &name, QSize size, const char *format, int seed = 0) const
    {
        QImage image = TestPictures::gradientPicture(size);
        image.setPixel(seed % size.width(), 0, qRgb(seed * 37 % 256, 0, 0)); // every file its own bytes
        writeBytes(path(name), TestPictures::encode(image, format, 90));
        return path(name);
    }

    // The browser's way in: the whole path as the name, an undo step.
    void put(CoverKind kind, const QString &file) const
    {
        const Picture p = LoadPicture(file, QSize(64, 64));
        QVERIFY2(!p.isNull(), qPrintable(file));
        set().putPicture(kind, p, file);
    }

    // Every kind with a picture (JPEG, PNG and BMP in turn), a fit mode of
    // its own, the inserts ticked and the PSP tab open.
    void fillAll() const
    {
        const char *formats[] = {"jpg", "png", "bmp"};
        const FitMode modes[] = {FitMode::Fill, FitMode::Fit, FitMode::Stretch};
        int i = 0;
        for (CoverKind kind : CoverCatalogue::kinds()) {
            const char *format = formats[i % 3];
            put(kind, picture(QStringLiteral("%1.%2").arg(CoverCatalogue::info(kind).SettingsKey(), format),
                              QSize(160 + 10 * i, 120 + 7 * i), format, i));
            set().changeFitMode(kind, modes[i % 3]);
            ++i;
        }
        for (CoverKind kind : {CoverKind::Front, CoverKind::Inside, CoverKind::Back})
            set().setTicked(kind, true);
        set().setActiveKind(CoverKind::PSP);
    }
};
