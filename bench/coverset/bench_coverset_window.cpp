// The window's route for a cover set of eight 6000 x 4000 JPEGs (quality 90),
// in one process with the main window (offscreen):
//   open: File > Open Cover Set on the set, against the browser loading the
//         same eight files, one into each kind's slot (a tab, then a click);
//   save: File > Save Cover Set As, against copying the eight files through
//         QSaveFile.
// Prints the medians and their ratios.
// Usage: bench_coverset_window [runs] [folder]
#include "App.h"
#include "CoverSet.h"
#include "CoverSetFiles.h"
#include "FileListBox.h"
#include "ImageBrowser.h"
#include "MsgBox.h"
#include "frmcovercreator.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include "CoverSetBench.h"

#include <QSaveFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using CoverSetBench::median;
using CoverSetBench::photoLike;


// No box may wait for an answer in a benchmark: any box is a failure.
class NoBoxes : public MsgBox::Presenter
{
public:
    int show(QWidget *, const QString &text, int, const QString &) override
    {
        said = text;
        return MsgBox::Cancel;
    }
    QString said;
};

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    QTemporaryDir temp;
    const QDir folder(argc > 2 ? QString::fromLocal8Bit(argv[2]) : temp.path());
    QTextStream out(stdout);
    NoBoxes boxes;
    MsgBox::setPresenter(&boxes);
    // The settings file and the recovery copy stay in the benchmark's folder.
    qputenv("XDG_STATE_HOME", folder.filePath(QStringLiteral("state")).toLocal8Bit());
    App::setPath(folder.path());

    out << "Making eight 6000 x 4000 JPEGs...\n";
    out.flush();
    QDir(folder).mkpath(QStringLiteral("pictures"));
    const QDir pictures(folder.filePath(QStringLiteral("pictures")));
    QStringList files;
    for (CoverKind kind : CoverCatalogue::kinds()) {
        const QString file = pictures.filePath(CoverCatalogue::info(kind).SettingsKey() + QStringLiteral(".jpg"));
        QImageWriter writer(file, "jpeg");
        writer.setQuality(90);
        if (!writer.write(photoLike(6000, 4000, quint32(CoverCatalogue::index(kind) + 1)))) {
            out << file << ": not written\n";
            return 1;
        }
        files.append(file);
    }

    MainWindowHooks hooks;
    const QString setFile = folder.filePath(QStringLiteral("eight.kovra"));
    CoverSetFiles::Dialogs dialogs;
    dialogs.saveFile = [&](QWidget *, const QString &, const QString &, const QString &) { return setFile; };
    dialogs.openFile = dialogs.saveFile;
    CoverSetFiles::wire(hooks, {}, dialogs);
    hooks.endApplication = [] {};
    frmcovercreator window(hooks);
    window.Form_Load();
    CoverSetFiles &sets = *CoverSetFiles::of(window);
    CoverSet &set = window.coverSet();

    // The browser: the folder, then for each kind its tab and a click on its file.
    FileListBox *list = window.fileSelect();
    const auto browse = [&] {
        if (!list->setPath(pictures.path()))
            return false;
        for (CoverKind kind : CoverCatalogue::kinds()) {
            set.setActiveKind(kind);
            const QString name = CoverCatalogue::info(kind).SettingsKey() + QStringLiteral(".jpg");
            int index = -1;
            for (int i = 0; i < list->ListCount(); ++i)
                if (list->List(i) == name)
                    index = i;
            if (index < 0)
                return false;
            list->setListIndex(-1);
            list->setListIndex(index); // raises Click: the browser loads it
            if (set.picture(kind).isNull())
                return false;
        }
        return true;
    };
    const double load = median(browse, runs);
    if (!sets.saveAs())
        return out << "the first save failed: " << boxes.said << "\n", 1;

    const double open = median(
        [&] {
            set.setTicked(CoverKind::Front, !set.isTicked(CoverKind::Front)); // something to set aside
            set.markClean();
            return sets.openFile(setFile);
        },
        runs);
    const double save = median(
        [&] {
            set.setTicked(CoverKind::Front, !set.isTicked(CoverKind::Front));
            return sets.saveAs();
        },
        runs);
    QDir(folder).mkpath(QStringLiteral("copies"));
    const double copy = median(
        [&] {
            for (const QString &file : files) {
                QFile from(file);
                if (!from.open(QIODevice::ReadOnly))
                    return false;
                const QByteArray bytes = from.readAll();
                QSaveFile to(folder.filePath(QStringLiteral("copies/") + QFileInfo(file).fileName()));
                if (!to.open(QIODevice::WriteOnly) || to.write(bytes) != bytes.size() || !to.commit())
                    return false;
            }
            return true;
        },
        runs);
    if (save < 0 || copy < 0 || open < 0 || load < 0) {
        out << "a step failed: " << boxes.said << "\n";
        return 1;
    }
    out << QString::asprintf("set of %.1f MB, median of %d runs, through the window\n", QFileInfo(setFile).size() / 1e6, runs);
    out << QString::asprintf("open the set            %6.3f s\nload the 8 by browser   %6.3f s\nratio                   %6.2f (goal <= 1.2)\n",
                             open, load, open / load);
    out << QString::asprintf("save the set            %6.3f s\ncopy the 8 files        %6.3f s\nratio                   %6.2f (goal <= 1.5)\n",
                             save, copy, save / copy);
    MsgBox::setPresenter(nullptr);
    return 0;
}
