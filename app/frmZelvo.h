#pragma once

#include "app/rules/ActivityState.h"
#include "app/rules/CommandRouting.h"
#include "app/rules/WindowState.h"

#include <QList>
#include <QMainWindow>
#include <QString>

#include <array>
#include <memory>

class AxisSplitter;
class DirTreeView;
class FileFind;
class FileListView;
class FolderUpdate;
class QAction;
class QLabel;
class QMenu;
class QToolBar;
class RecentPairs;
class ResultList;
class SearchRun;
class SettingsStore;
class SplitterH;
class SplitterV;
class StatusBar;

// The main window: the hub through which every command meets. It stacks the target pane (folder
// tree and file list) above the search pane (search-root tree and result list), with the toolbar
// band above and the status bar below. What it shows and keeps between runs is one WindowState,
// what it is doing one ActivityState; the search is a SearchRun and the update a FolderUpdate of
// its own. Its operations are spread over files by concern: frmZelvo.cpp (composition, load and
// unload), frmZelvoState.cpp (the window state and the events that change it),
// frmZelvoCommands.cpp (the actions, menus and toolbar, the command state), frmZelvoMenus.cpp
// (the menus' and toolbar's handlers, view options, refresh), frmZelvoClose.cpp (the close),
// frmZelvoLayout.cpp (layout passes), frmZelvoSearch.cpp (the search run) and frmZelvoUpdate.cpp
// (copy and batch file).
class frmZelvo final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmZelvo)

public:
    using Command = CommandRouting::Command;
    using CloseReason = ::CloseReason;
    // The status panels with a key.
    enum class Panel { Folder, Find, Count, Info, Skipped };

    explicit frmZelvo(QWidget* parent = nullptr);
    ~frmZelvo() override;

    // Restores the settings and ends by showing the window.
    void Load();
    // True once the unload sequence has begun.
    bool isUnloaded() const { return m_unloaded; }

    // --- state (frmZelvoState.cpp) ---
    QString XOption() const { return m_state.xOption; }
    void setXOption(const QString& option);

    // --- command state (frmZelvoCommands.cpp) ---
    // Sets every command's enabled state, menu items and toolbar buttons alike, from the activity
    // and the selection; runs wherever either changes.
    void UpdateCommandState();
    bool HasSelectedItem(const ResultList* list) const;

    // --- close (frmZelvoClose.cpp) ---
    // True when the close must not go ahead.
    bool CloseRequest(CloseReason reason);
    // A close that no person asked for (a termination signal, the session ending): it goes ahead
    // unquestioned, closes any box left open over the window, and reports settings that could
    // not be saved on standard error instead of in a box.
    void CloseBySystem();

    // --- search (frmZelvoSearch.cpp) ---
    void StartCommand();
    void StopCommand();
    void StartSearch();
    void Found(const QString& folder, const QString& name);
    bool isSearching() const { return m_activity.activity == Activity::Searching; }
    // Opens the comparison of a result row with its namesake in the target folder.
    void CompareRow(qsizetype row);

    // --- update (frmZelvoUpdate.cpp) ---
    void CopyCheckedFiles();
    void CreateBatchFile();
    static QString GetDesktopPath();

    // --- layout (frmZelvoLayout.cpp) ---
    void MainLayoutPass();
    void FolderPaneLayoutPass();
    void FindPaneLayoutPass();
    void RecentreSplit();

    // --- menus, toolbar and view (frmZelvoMenus.cpp) ---
    void mnuFile_Click();
    void mnuSearch_Click();
    void mnuView_Click();
    void mnuF_Click(int index);
    void mnuS_Click(int index);
    void mnuV_Click(int index);
    void mnuE_Click(int index);
    void mnuH_Click(int index);
    void tlbZelvo_ButtonClick(const QString& key);
    void RefreshAll();
    void NetworkDriveCommand();
    void RecentPairPick(const QAction* item);
    void Exit();

    // --- parts, for the operations and for tests ---
    DirTreeView* trvFolder = nullptr;
    FileListView* lsvFolder = nullptr;
    DirTreeView* trvFind = nullptr;
    ResultList* lsvFind = nullptr;
    FileFind* fndModify = nullptr; // the search run's engine
    QWidget* clbZelvo = nullptr;   // the band holding the toolbar
    QToolBar* tlbZelvo = nullptr;
    StatusBar* stbZelvo = nullptr;
    StatusBar* stbFolder = nullptr;
    StatusBar* stbFind = nullptr;
    QWidget* picFolder = nullptr;
    QWidget* picFind = nullptr;
    QWidget* picVS = nullptr;
    QWidget* picHS1 = nullptr;
    QWidget* picHS2 = nullptr;
    QMenu* mnuFile = nullptr;
    QMenu* mnuEdit = nullptr;
    QMenu* mnuSearch = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuHelp = nullptr;
    // The menus' items by index, separators included: the commands' actions in menu order.
    QList<QAction*> mnuF; // 0 to 11
    QList<QAction*> mnuE; // 0 to 3
    QList<QAction*> mnuS; // 0 to 1
    QList<QAction*> mnuV; // 0 to 8
    QList<QAction*> mnuH; // 0
    // The one action of a command; a toolbar button shows the same action as its menu item.
    QAction* action(Command command) const { return m_actions[CommandRouting::indexOf(command)]; }
    QLabel* panel(Panel key) const { return m_panels[static_cast<std::size_t>(key)]; }
    RecentPairs* recentPairs() const { return m_recentPairs; }
    SplitterV* splitterV() const { return m_splitV; }
    SplitterH* splitterFolder() const { return m_splitH1; }
    SplitterH* splitterFind() const { return m_splitH2; }
    // The client area, in which the band, panes, bar and status bar are placed.
    QWidget* clientArea() const { return m_client; }

    // Sets the Info panel; while the window is minimized its caption follows.
    void ShowInfo(const QString& text);
    // Sets the Info panel alone (the caption is left as it is).
    void SetInfoText(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createStatusBars();
    void createCommands();
    void createToolBar();
    void createMenus();
    void wireSplitter(AxisSplitter* splitter, float WindowState::*split);
    // Load step 11: the stored folders, each one that cannot be set giving way to the default.
    void applyStoredFolders(const QString& folderPath, const QString& findPath);
    void Unload();
    void ReportSettingsNotSaved();

    // --- state (frmZelvoState.cpp) ---
    // The one way in: the new state, then the widgets show what changed.
    void setState(const WindowState& next);
    // Shows what differs from `before`; everything when there is nothing before (the load).
    void showState(const WindowState* before);
    void setActivity(Activity activity);
    void trvFolder_Change();
    void trvFind_Change();
    void lsvFolder_ListBegin();
    void lsvFolder_ListEnd();

    // --- commands (frmZelvoMenus.cpp) ---
    void runCommand(Command command);
    void toggle(bool WindowState::*option);

    // --- search (frmZelvoSearch.cpp) ---
    // Connects the search run, the result list and the panels; called once by the constructor.
    void wireSearch();
    void lsvFind_ItemClick(qsizetype row);

    // --- update (frmZelvoUpdate.cpp) ---
    // True when the user lets the copy start.
    bool ConfirmCopy(const QString& title);

    std::unique_ptr<SettingsStore> m_settings;
    RecentPairs* m_recentPairs = nullptr;
    SplitterV* m_splitV = nullptr;
    SplitterH* m_splitH1 = nullptr;
    SplitterH* m_splitH2 = nullptr;
    QWidget* m_client = nullptr;
    std::array<QAction*, CommandRouting::CommandCount> m_actions{};
    std::array<QLabel*, 5> m_panels{};
    SearchRun* m_search = nullptr;
    std::unique_ptr<FolderUpdate> m_update;

    WindowState m_state;
    ActivityState m_activity;
    // While the target list reads its folder, Start and Refresh wait for it.
    bool m_listingTargets = false;
    bool m_unloaded = false;
};
