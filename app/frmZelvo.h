#pragma once

#include <QList>
#include <QMainWindow>
#include <QString>

#include <array>
#include <memory>

namespace walk {
struct Facts;
}

class DirTreeView;
class FileFind;
class FileListView;
class QAction;
class QLabel;
class QMenu;
class QToolBar;
class RecentPairs;
class ResultList;
class SettingsStore;
class SplitterH;
class SplitterV;
class StatusBar;

// The main window: the hub through which every command meets. It stacks the target pane (folder
// tree and file list) above the search pane (search-root tree and result list), with the toolbar
// band above and the status bar below. Its operations are spread over files by concern:
// frmZelvo.cpp (composition, settings, command state), frmZelvoClose.cpp (the close),
// frmZelvoLayout.cpp (layout passes), frmZelvoMenus.cpp (menus, toolbar dispatch, view options,
// refresh), frmZelvoSearch.cpp (the search run) and frmZelvoUpdate.cpp (copy and batch file).
class frmZelvo final : public QMainWindow {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmZelvo)

public:
    // Why a close was asked for: only a close through the window frame is questioned.
    enum class CloseReason { Frame, Program, System };
    // A close from the window system is the user's through the frame; close() from code, and any
    // close while Exit runs, is the program's.
    static constexpr CloseReason closeReasonFor(bool byProgram, bool spontaneous) {
        return (byProgram || !spontaneous) ? CloseReason::Program : CloseReason::Frame;
    }

    explicit frmZelvo(QWidget* parent = nullptr);
    ~frmZelvo() override;

    // Restores the settings and ends by showing the window.
    void Load();
    // True once the unload sequence has begun.
    bool isUnloaded() const { return m_unloaded; }

    // --- command state (frmZelvo.cpp) ---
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
    bool isSearching() const;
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
    void mnuH_Click(int index);
    void tlbZelvo_ButtonClick(const QString& key);
    void RefreshAll();
    void NetworkDriveCommand();
    void RecentPairPick(int index);
    void Exit();

    // --- parts, for the operations and for tests ---
    DirTreeView* trvFolder = nullptr;
    FileListView* lsvFolder = nullptr;
    DirTreeView* trvFind = nullptr;
    ResultList* lsvFind = nullptr;
    FileFind* fndModify = nullptr;
    QWidget* clbZelvo = nullptr; // the band holding the toolbar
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
    QMenu* mnuSearch = nullptr;
    QMenu* mnuView = nullptr;
    QMenu* mnuHelp = nullptr;
    QList<QAction*> mnuF; // 0 to 11, separators included
    QList<QAction*> mnuS; // 0 to 1
    QList<QAction*> mnuV; // 0 to 8, separators included
    QList<QAction*> mnuH; // 0
    // Toolbar buttons by key: Start, Stop, Copy, Bat, Drive, Refresh.
    QAction* button(const QString& key) const;
    // Status panels by key: Folder, Find, Count, Info.
    QLabel* panel(const QString& key) const;
    QString XOption() const { return m_XOption; }
    void setXOption(const QString& option) { m_XOption = option; }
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
    void createMenus();
    void createToolBar();
    void createStatusBars();
    // Load step 11: the stored folders, each one that cannot be set giving way to the default.
    void applyStoredFolders(const QString& folderPath, const QString& findPath);
    void Unload();
    void ReportSettingsNotSaved();
    void trvFolder_Change();
    void trvFind_Change();
    void lsvFolder_ListBegin();
    void lsvFolder_ListEnd();

    std::unique_ptr<SettingsStore> m_settings;
    RecentPairs* m_recentPairs = nullptr;
    SplitterV* m_splitV = nullptr;
    SplitterH* m_splitH1 = nullptr;
    SplitterH* m_splitH2 = nullptr;
    QWidget* m_client = nullptr;
    QList<QAction*> m_buttons;
    std::array<QAction*, 5> m_stateButtons{}; // Start, Stop, Copy, Bat, Refresh
    QString m_XOption;
    bool m_closeByProgram = false;
    // Kept once set: a close that waits for a search or a copy is still the system's.
    bool m_closeBySystem = false;
    bool m_unloaded = false;

    // --- search state (frmZelvoSearch.cpp) ---
    // Connects the search engine and the result list; called once by the constructor.
    void wireSearch();
    void lsvFind_ItemClick(qsizetype row);
    // Found for an entry the walk has already seen to be a folder or not, without the Info panel,
    // which follows once per batch (fndModify_Walked).
    void FoundEntry(const QString& folder, const QString& name, bool isDirectory,
                    const walk::Facts& facts);
    void fndModify_Walked(const QString& lastPath, bool lastIsDirectory, qint64 passedFiles,
                          qint64 passedFolders);
    bool CommandStateShown = false;
    // True while StartSearch runs, also after a stop until FindFiles has returned.
    bool m_searchRunning = false;
    // The target folder's names, indexed for the running search (a direct call outside one indexes
    // them anew), and kept for the next search while the target list stays the same.
    std::shared_ptr<class TargetIndex> m_targetIndex;
    // What the notes of a search's rows need beyond each row: the clock at its start and which
    // folders keep coarse times.
    struct SearchPair {
        qint64 start = 0;
        bool targetCoarse = false;
        QString foundFolder;
        bool foundFolderRead = false;
        bool foundCoarse = false;
    };
    SearchPair m_searchPair;
    // Whether a found file `later` seconds newer than its namesake may owe that to coarse times.
    bool keepsCoarseTimes(const QString& foundFolder, qint64 later);
    // A close by the program waits for the running walk to end, then goes ahead.
    bool m_closeAfterSearch = false;

    // --- update state (frmZelvoUpdate.cpp) ---
    // True when the user lets the copy start.
    bool ConfirmCopy(const QString& title);
    // A close that arrives while the copy runs waits for it to end, then goes ahead.
    bool m_copyRunning = false;
    bool m_closeAfterCopy = false;

    // --- layout and menu state (frmZelvoLayout.cpp, frmZelvoMenus.cpp) ---
};
