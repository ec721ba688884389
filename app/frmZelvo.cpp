#include "app/frmZelvo.h"

#include "AppInfo.h"
#include "app/rules/CommandRouting.h"
#include "app/rules/CommandState.h"
#include "app/rules/WindowSettings.h"
#include "components/application/UiFont.h"
#include "components/geometry/WidgetTwips.h"
#include "components/icons/ThemeIcons.h"
#include "components/settings/RecentPairs.h"
#include "components/settings/store/SettingsStore.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "components/views/FolderDropTarget.h"
#include "components/views/Splitters.h"
#include "components/views/StatusBar.h"
#include "search/ResultList.h"
#include "search/walk/FileFind.h"

#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

QWidget* makeBar(QWidget* parent, Qt::CursorShape cursor, const QString& name) {
    auto* bar = new QWidget(parent);
    bar->setCursor(cursor);
    bar->setAccessibleName(name);
    bar->setAutoFillBackground(true);
    return bar;
}

// The pictures of the toolbar, by key.
QIcon toolbarPicture(const QString& key) {
    struct Picture {
        const char* key;
        const char* theme;
        QStyle::StandardPixmap fallback;
        const char* fallbackTheme; // the name the style asks the theme for, if any
    };
    static const Picture pictures[] = {
        {"View", "view-list-details", QStyle::SP_FileDialogDetailedView, "view-list-details"},
        {"Copy", "edit-copy", QStyle::SP_DialogSaveButton, "document-save"},
        {"Start", "system-search", QStyle::SP_MediaPlay, "media-playback-start"},
        {"Stop", "process-stop", QStyle::SP_MediaStop, "media-playback-stop"},
        {"Drive", "network-server", QStyle::SP_DriveNetIcon, nullptr},
        {"Bat", "document-save", QStyle::SP_FileIcon, "text-x-generic"},
        {"Refresh", "view-refresh", QStyle::SP_BrowserReload, "view-refresh"},
    };
    for (const Picture& p : pictures) {
        if (key != QLatin1String(p.key))
            continue;
        // The style's picture is drawn only where the desktop's theme has none.
        const QIcon themed = ThemeIcons::fromTheme(QLatin1String(p.theme));
        if (!themed.isNull())
            return themed;
        QStringList styleNames;
        if (p.fallbackTheme != nullptr)
            styleNames.append(QLatin1String(p.fallbackTheme));
        return ThemeIcons::standardIcon(p.fallback, styleNames);
    }
    return {};
}

} // namespace

frmZelvo::frmZelvo(QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmZelvo"));
    fndModify = new FileFind(this);
    createControls();
    createStatusBars();
    createToolBar();
    createMenus();
    wireSearch();

    // The initial client area is 13035 x 9210 twips; the menu bar sits above it.
    resize(Twips::toPixels(13035, this),
           Twips::toPixels(9210, this) + menuBar()->sizeHint().height());
}

frmZelvo::~frmZelvo() = default;

void frmZelvo::createControls() {
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    setCentralWidget(m_client);
    m_client->installEventFilter(this);

    clbZelvo = new QWidget(m_client);
    clbZelvo->setObjectName(QStringLiteral("clbZelvo"));
    clbZelvo->setAccessibleName(QStringLiteral("ツールバー"));
    clbZelvo->setMinimumHeight(Twips::toPixels(525, this));
    auto* band = new QHBoxLayout(clbZelvo);
    band->setContentsMargins(2, 1, 2, 1);
    tlbZelvo = new QToolBar(clbZelvo);
    tlbZelvo->setObjectName(QStringLiteral("tlbZelvo"));
    tlbZelvo->setAccessibleName(QStringLiteral("ツールバー"));
    tlbZelvo->setIconSize(QSize(16, 16));
    tlbZelvo->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    band->addWidget(tlbZelvo);
    band->addStretch(1);

    const QFont font = uiFont();

    picFolder = new QWidget(m_client);
    picFolder->setObjectName(QStringLiteral("picFolder"));
    picFolder->setAccessibleName(QStringLiteral("比較対象"));
    picFolder->installEventFilter(this);
    stbFolder = new StatusBar(picFolder);
    trvFolder = new DirTreeView(picFolder);
    trvFolder->setObjectName(QStringLiteral("trvFolder"));
    trvFolder->setAccessibleName(QStringLiteral("比較対象フォルダ"));
    trvFolder->setFont(font);
    picHS1 = makeBar(picFolder, Qt::SplitHCursor, QStringLiteral("比較対象の分割バー"));
    lsvFolder = new FileListView(picFolder);
    lsvFolder->setObjectName(QStringLiteral("lsvFolder"));
    lsvFolder->setAccessibleName(QStringLiteral("比較対象ファイル"));
    lsvFolder->setFont(font);

    picVS = makeBar(m_client, Qt::SplitVCursor, QStringLiteral("上下の分割バー"));

    picFind = new QWidget(m_client);
    picFind->setObjectName(QStringLiteral("picFind"));
    picFind->setAccessibleName(QStringLiteral("検索結果"));
    picFind->installEventFilter(this);
    stbFind = new StatusBar(picFind);
    trvFind = new DirTreeView(picFind);
    trvFind->setObjectName(QStringLiteral("trvFind"));
    trvFind->setAccessibleName(QStringLiteral("検索フォルダ"));
    trvFind->setFont(font);
    picHS2 = makeBar(picFind, Qt::SplitHCursor, QStringLiteral("検索結果の分割バー"));
    lsvFind = new ResultList(picFind);
    lsvFind->setObjectName(QStringLiteral("lsvFind"));
    lsvFind->setAccessibleName(QStringLiteral("検索結果ファイル"));
    lsvFolder->header()->setAccessibleName(QStringLiteral("比較対象ファイルの列"));
    lsvFind->header()->setAccessibleName(QStringLiteral("検索結果ファイルの列"));

    stbZelvo = new StatusBar(m_client);
    stbZelvo->setObjectName(QStringLiteral("stbZelvo"));
    stbZelvo->setAccessibleName(QStringLiteral("ステータスバー"));

    // Bars are 90 twips thick at design; the load sequence makes them 45.
    picVS->resize(picVS->width(), Twips::toPixels(90, this));
    picHS1->resize(Twips::toPixels(90, this), picHS1->height());
    picHS2->resize(Twips::toPixels(90, this), picHS2->height());

    // A folder dropped on a pane is picked in its tree.
    new FolderDropTarget(picFolder, trvFolder);
    new FolderDropTarget(picFind, trvFind);

    connect(trvFolder, &DirTreeView::Change, this, &frmZelvo::trvFolder_Change);
    connect(trvFind, &DirTreeView::Change, this, &frmZelvo::trvFind_Change);
    connect(lsvFolder, &FileListView::ListBegin, this, &frmZelvo::lsvFolder_ListBegin);
    connect(lsvFolder, &FileListView::ListEnd, this, &frmZelvo::lsvFolder_ListEnd);
}

void frmZelvo::createStatusBars() {
    stbZelvo->addFixedPanel(QStringLiteral("検索ファイル数"));
    stbZelvo->addPanel(QStringLiteral("Count"), QStringLiteral("検索ファイル数"), 1);
    stbZelvo->addPanel(QStringLiteral("Info"), QStringLiteral("メッセージ"), 6);

    stbFolder->setObjectName(QStringLiteral("stbFolder"));
    stbFolder->setAccessibleName(QStringLiteral("比較対象"));
    stbFolder->addFixedPanel(QStringLiteral("比較対象"));
    stbFolder->addPanel(QStringLiteral("Folder"), QStringLiteral("比較対象フォルダ"), 1);

    stbFind->setObjectName(QStringLiteral("stbFind"));
    stbFind->setAccessibleName(QStringLiteral("検索結果"));
    stbFind->addFixedPanel(QStringLiteral("検索結果"));
    stbFind->addPanel(QStringLiteral("Find"), QStringLiteral("検索フォルダ"), 1);
}

void frmZelvo::createToolBar() {
    struct Button {
        const char* caption;
        const char* key;
    };
    static const Button buttons[] = {
        {"検索開始", "Start"}, {"中止", "Stop"},   {nullptr, nullptr},    {"コピー", "Copy"},
        {"バッチ", "Bat"},     {nullptr, nullptr}, {"ドライブ", "Drive"}, {"最新", "Refresh"},
    };
    for (const Button& b : buttons) {
        if (b.key == nullptr) {
            tlbZelvo->addSeparator();
            continue;
        }
        const QString key = QLatin1String(b.key);
        QAction* action = tlbZelvo->addAction(toolbarPicture(key), QString::fromUtf8(b.caption));
        action->setObjectName(key);
        m_buttons.append(action);
        connect(action, &QAction::triggered, this, [this, key] { tlbZelvo_ButtonClick(key); });
    }
}

void frmZelvo::createMenus() {
    struct Item {
        const char* caption; // nullptr: separator
        QKeySequence shortcut;
        bool checkable = false;
    };
    // One indexed array per menu; all items of an array share one handler taking the index.
    auto build = [this](QMenu* menu, std::initializer_list<Item> items, QList<QAction*>& array,
                        void (frmZelvo::*handler)(int)) {
        int index = 0;
        for (const Item& item : items) {
            QAction* action = nullptr;
            if (item.caption == nullptr) {
                action = menu->addSeparator();
            } else {
                action = menu->addAction(QString::fromUtf8(item.caption));
                action->setShortcut(item.shortcut);
                action->setCheckable(item.checkable);
            }
            if (item.checkable) {
                // Qt has already flipped the mark when triggered fires; the handler owns that step.
                connect(action, &QAction::triggered, this, [this, action, handler, index] {
                    action->setChecked(!action->isChecked());
                    (this->*handler)(index);
                });
            } else {
                connect(action, &QAction::triggered, this,
                        [this, handler, index] { (this->*handler)(index); });
            }
            array.append(action);
            ++index;
        }
    };

    mnuFile = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    build(mnuFile,
          {{"コピー", QKeySequence(Qt::CTRL | Qt::Key_C)},
           {"バッチ作成", {}},
           {nullptr, {}},
           {"", {}},
           {"", {}},
           {"", {}},
           {"", {}},
           {"", {}},
           {nullptr, {}},
           {"XCOPYオプション", {}},
           {nullptr, {}},
           {"終了(&X)", QKeySequence(Qt::CTRL | Qt::Key_Q)}},
          mnuF, &frmZelvo::mnuF_Click);

    mnuSearch = menuBar()->addMenu(QStringLiteral("検索(&S)"));
    build(mnuSearch,
          {{"開始", QKeySequence(Qt::CTRL | Qt::Key_F)}, {"中止", QKeySequence(Qt::Key_Delete)}},
          mnuS, &frmZelvo::mnuS_Click);

    mnuView = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    build(mnuView,
          {{"ツールバー(&T)", {}, true},
           {"ステータスバー(&S)", {}, true},
           {nullptr, {}},
           {"リムーバブル", {}, true},
           {"CD-ROM", {}, true},
           {nullptr, {}},
           {"ネットワークドライブ", {}},
           {nullptr, {}},
           {"最新情報に更新", QKeySequence(Qt::Key_F5)}},
          mnuV, &frmZelvo::mnuV_Click);

    mnuHelp = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    build(mnuHelp, {{"バージョン情報(&A)", {}}}, mnuH, &frmZelvo::mnuH_Click);

    connect(mnuFile, &QMenu::aboutToShow, this, &frmZelvo::mnuFile_Click);
    connect(mnuSearch, &QMenu::aboutToShow, this, &frmZelvo::mnuSearch_Click);
    connect(mnuView, &QMenu::aboutToShow, this, &frmZelvo::mnuView_Click);
}

QAction* frmZelvo::button(const QString& key) const {
    for (QAction* action : m_buttons) {
        if (action->objectName() == key)
            return action;
    }
    return nullptr;
}

QLabel* frmZelvo::panel(const QString& key) const {
    for (const StatusBar* bar : {stbZelvo, stbFolder, stbFind}) {
        if (QLabel* label = bar->panel(key))
            return label;
    }
    return nullptr;
}

void frmZelvo::SetInfoText(const QString& text) {
    panel(QStringLiteral("Info"))->setText(text);
}

void frmZelvo::ShowInfo(const QString& text) {
    SetInfoText(text);
    if (isMinimized())
        setWindowTitle(text);
}

void frmZelvo::Load() {
    // 1. The settings store.
    m_settings = std::make_unique<SettingsStore>();
    m_settings->SetOwner(this);
    m_settings->SetAppName(QLatin1String(AppInfo::ExeName));
    m_settings->SetFlag1(true);
    m_settings->SetFlag2(true);

    // 2 to 6. The settings, in table order.
    namespace S = WindowSettings;
    const QString folderPath = m_settings->get(S::FolderPath);
    const QString findPath = m_settings->get(S::FindPath);
    clbZelvo->setVisible(m_settings->get(S::ToolBar));
    stbZelvo->setVisible(m_settings->get(S::StatusBar));
    picHS1->move(Twips::toPixels(m_settings->get(S::HPos1), this), picHS1->y());
    picHS2->move(Twips::toPixels(m_settings->get(S::HPos2), this), picHS2->y());
    m_XOption = m_settings->get(S::XOption);
    mnuV[CommandRouting::ViewIndex::Removable]->setChecked(m_settings->get(S::Removable));
    mnuV[CommandRouting::ViewIndex::Cdrom]->setChecked(m_settings->get(S::Cdrom));

    // 7. The recent pairs and their five slots.
    m_recentPairs = new RecentPairs(this);
    m_recentPairs->SetAppName(QLatin1String(AppInfo::ExeName));
    using CommandRouting::FileIndex::FirstRecentPair, CommandRouting::FileIndex::LastRecentPair;
    for (int i = FirstRecentPair; i <= LastRecentPair; ++i)
        m_recentPairs->AddSlot(mnuF[i]);

    // 8. The splitters, each bar 45 twips thick.
    m_splitV = new SplitterV(this);
    m_splitV->SetBar(picVS);
    m_splitV->SetTop(picFolder);
    m_splitV->SetBottom(picFind);
    picVS->resize(picVS->width(), Twips::toPixels(45, this));
    m_splitH1 = new SplitterH(this);
    m_splitH1->SetBar(picHS1);
    m_splitH1->SetLeft(trvFolder);
    m_splitH1->SetRight(lsvFolder);
    picHS1->resize(Twips::toPixels(45, this), picHS1->height());
    m_splitH2 = new SplitterH(this);
    m_splitH2->SetBar(picHS2);
    m_splitH2->SetLeft(trvFind);
    m_splitH2->SetRight(lsvFind);
    m_splitH2->SetMin1(2000);
    m_splitH2->SetMin2(2000);
    picHS2->resize(Twips::toPixels(45, this), picHS2->height());

    // 9. Buttons and panels are reached by key (button(), panel()).

    // 10. Drive filters, the trees read anew, the count, and the split in the middle.
    trvFolder->setRemovable(mnuV[CommandRouting::ViewIndex::Removable]->isChecked());
    trvFind->setRemovable(mnuV[CommandRouting::ViewIndex::Removable]->isChecked());
    trvFolder->setCdrom(mnuV[CommandRouting::ViewIndex::Cdrom]->isChecked());
    trvFind->setCdrom(mnuV[CommandRouting::ViewIndex::Cdrom]->isChecked());
    trvFolder->Refresh();
    trvFind->Refresh();
    panel(QStringLiteral("Count"))->setText(QStringLiteral("0"));
    // The client area gets its size from the window's layout, which has not run while hidden.
    if (layout() != nullptr)
        layout()->activate();
    RecentreSplit();

    // 11.
    applyStoredFolders(folderPath, findPath);

    // 12.
    show();
    repaint();
    UpdateCommandState();
}

void frmZelvo::applyStoredFolders(const QString& folderPath, const QString& findPath) {
    namespace S = WindowSettings;
    // A folder that cannot be set (gone, a file, a relative path) gives way to the default folder,
    // as on a first start, so the trees, the list and the panels never stay empty and the next
    // unload stores a folder that opens.
    const auto apply = [](auto* view, const QString& folder, const QString& fallback) {
        if (!view->setPath(folder))
            view->setPath(fallback);
    };
    // The tree's Change lists the tree's folder (the list has listed none before). Where the list
    // would then be set to that same folder, the reading just made stands: a second one would give
    // the same rows.
    apply(trvFolder, folderPath, S::FolderPath.fallback());
    QString listFolder = FileListView::folderFor(folderPath);
    if (listFolder.isEmpty())
        listFolder = FileListView::folderFor(S::FolderPath.fallback());
    if (listFolder != lsvFolder->path())
        apply(lsvFolder, folderPath, S::FolderPath.fallback());
    apply(trvFind, findPath, S::FindPath.fallback());
}

void frmZelvo::Unload() {
    if (m_unloaded || !m_settings)
        return;
    m_unloaded = true;
    // The window is going: its rows' content check has nobody to tell.
    lsvFind->stopContentCheck();
    namespace S = WindowSettings;
    // A panel no folder ever filled stores nothing: an empty path would open no folder next time.
    const QString folder = panel(QStringLiteral("Folder"))->text();
    const QString find = panel(QStringLiteral("Find"))->text();
    if (!folder.isEmpty())
        m_settings->set(S::FolderPath, folder);
    if (!find.isEmpty())
        m_settings->set(S::FindPath, find);
    m_settings->set(S::ToolBar, !clbZelvo->isHidden());
    m_settings->set(S::StatusBar, !stbZelvo->isHidden());
    // The split the user chose, not where a narrow window has clamped the bar for now.
    m_settings->set(S::HPos1, static_cast<float>(m_splitH1->barLeft()));
    m_settings->set(S::HPos2, static_cast<float>(m_splitH2->barLeft()));
    m_settings->set(S::XOption, m_XOption);
    m_settings->set(S::Removable, mnuV[CommandRouting::ViewIndex::Removable]->isChecked());
    m_settings->set(S::Cdrom, mnuV[CommandRouting::ViewIndex::Cdrom]->isChecked());
    if (m_recentPairs != nullptr)
        m_recentPairs->Save();
    // The values and the recent pairs share one file, written here once.
    m_settings->Sync();
    if (!m_settings->isWritten())
        ReportSettingsNotSaved();
}

void frmZelvo::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        MainLayoutPass();
}

bool frmZelvo::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize) {
        if (watched == m_client)
            MainLayoutPass();
        else if (watched == picFolder)
            FolderPaneLayoutPass();
        else if (watched == picFind)
            FindPaneLayoutPass();
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmZelvo::trvFolder_Change() {
    lsvFolder->setPath(trvFolder->path());
    panel(QStringLiteral("Folder"))->setText(trvFolder->path());
}

void frmZelvo::trvFind_Change() {
    panel(QStringLiteral("Find"))->setText(trvFind->path());
}

void frmZelvo::lsvFolder_ListBegin() {
    ShowInfo(QStringLiteral("ファイル検索中..."));
    button(QStringLiteral("Start"))->setEnabled(false);
    button(QStringLiteral("Refresh"))->setEnabled(false);
}

void frmZelvo::lsvFolder_ListEnd() {
    ShowInfo(QStringLiteral("ファイル検索終了"));
    button(QStringLiteral("Start"))->setEnabled(true);
    button(QStringLiteral("Refresh"))->setEnabled(true);
    UpdateCommandState();
}

bool frmZelvo::HasSelectedItem(const ResultList* list) const {
    return list != nullptr && list->hasSelectedRow();
}

void frmZelvo::UpdateCommandState() {
    // A search refreshes the state at many of its entries: the buttons are looked up once.
    if (m_stateButtons[0] == nullptr) {
        const char* const keys[] = {"Start", "Stop", "Copy", "Bat", "Refresh"};
        for (size_t i = 0; i < m_stateButtons.size(); ++i)
            m_stateButtons[i] = button(QLatin1String(keys[i]));
    }
    const CommandState state = commandStateFor(isSearching(), HasSelectedItem(lsvFind));
    const bool enabled[] = {state.start, state.stop, state.copy, state.bat, state.refresh};
    for (size_t i = 0; i < m_stateButtons.size(); ++i)
        m_stateButtons[i]->setEnabled(enabled[i]);
}
