// The main window's plug-in commands: the "&List" menu built from
// PLUGINS.LST, its commands, and the execute, install and remove dialogs.
#include "kvnmain.h"

#include "drawmap.h"

#include "plugins/pluginlist.h"
#include "plugins/pluginrun.h"
#include "plugins/tfrmplugins.h"
#include "shell/programpaths.h"

#include <QAction>
#include <QMenu>

namespace {

constexpr char kCantLoad[] = "Can't load ";
constexpr char kListFile[] = "PLUGINS.LST";
// The property of a "&List" command holding its caption as written in the
// list (the bytes of field 2).
constexpr char kCaptionProperty[] = "pluginCaption";

}  // namespace

// The list file lives in the system folder.
std::string TfrmKvnMain::PluginListPath() const { return ProgramEntry(SystemPath, kListFile); }

// Rebuilds the "&List" menu from scratch. When the list cannot be read, an error is shown and the
// menu stays empty.
void TfrmKvnMain::InstallPluginMenu() {
    mnuPlgList->clear();
    std::vector<std::string> lines;
    int err = 0;
    if (!ReadPluginLines(PluginListPath(), lines, err)) {
        ShowError(QString(kCantLoad) + kListFile);
        return;
    }
    for (const PluginMenuEntry& entry : PluginMenuEntries(lines)) {
        // The caption bytes are decoded as UTF-8 for display only. The raw bytes go into the
        // property, so the later lookup compares exactly what the list holds.
        QString caption = QString::fromUtf8(entry.caption.data(), qsizetype(entry.caption.size()));
        // A tab would turn the rest of the caption into a shortcut text.
        caption.replace('\t', ' ');
        QAction* item = mnuPlgList->addAction(caption);
        // The object name and data both come from the entry's tag, for example "mnuPlg3" for tag
        // 3.
        item->setObjectName(QString("mnuPlg%1").arg(entry.tag));
        item->setData(entry.tag);
        item->setProperty(kCaptionProperty, QByteArray::fromStdString(entry.caption));
        // Each action captures its own item, so the handler knows which caption was chosen.
        connect(item, &QAction::triggered, this, [this, item] { ExecPluginMenu(item); });
    }
}

// Rereads the list when the command runs and finds the plugin by its stored caption. It returns
// silently when there is no plugins folder, the list cannot be read, or the caption is no longer
// listed.
void TfrmKvnMain::ExecPluginMenu(QAction* menuItem) {
    if (!menuItem || PluginsPath.empty()) return;
    std::vector<std::string> lines;
    int err = 0;
    if (!ReadPluginLines(PluginListPath(), lines, err)) return;
    const std::string caption = menuItem->property(kCaptionProperty).toByteArray().toStdString();
    const std::optional<PluginLine> line = FindPluginByCaption(lines, caption);
    if (!line) return;
    const std::string name = line->LibraryName();
    RunPlugin(name, PluginLibraryPath(PluginsPath, name));
}

// Gives the plugin the map's geographic bounds and the map widget's box in main-window
// coordinates. The result is true only for PluginResult::Succeeded.
bool TfrmKvnMain::RunPlugin(const std::string& name, const std::string& path) {
    PluginMapWindow window;
    window.mapTop = Scene.view.MapTop;
    window.mapBottom = Scene.view.MapBottom;
    window.mapRight = Scene.view.MapRight;
    window.mapLeft = Scene.view.MapLeft;
    // The widget's top-left corner is converted into main-window coordinates.
    const QPoint origin = Map->mapTo(this, QPoint(0, 0));
    window.left = origin.x();
    window.top = origin.y();
    window.width = Map->width();
    window.height = Map->height();
    return ::RunPlugin(name, path, window) == PluginResult::Succeeded;
}

void TfrmKvnMain::mnuPlgExecuteClick() {
    // The dialog receives a callback, so plugins started from it see the same map window as those
    // started from the menu.
    TfrmPlugins::Execute(this, PluginListPath(), PluginsPath,
                         [this](const std::string& name, const std::string& path) { RunPlugin(name, path); });
}

void TfrmKvnMain::mnuPlgInstallClick() { TfrmInstallPlugin::Execute(this, PluginListPath()); }

void TfrmKvnMain::mnuPlgRemoveClick() { TfrmRemovePlugin::Execute(this, PluginListPath()); }

void TfrmKvnMain::connectPluginCommands() {
    // The menu item and the toolbar button both open the execute dialog.
    for (QAction* a : {mnuPlgExecute, btnPlugin}) {
        a->setEnabled(true);
        connect(a, &QAction::triggered, this, [this] { mnuPlgExecuteClick(); });
    }
    mnuPlgInstall->setEnabled(true);
    connect(mnuPlgInstall, &QAction::triggered, this, [this] { mnuPlgInstallClick(); });
    mnuPlgRemove->setEnabled(true);
    connect(mnuPlgRemove, &QAction::triggered, this, [this] { mnuPlgRemoveClick(); });
}
