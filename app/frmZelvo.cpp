#include "app/frmZelvo.h"

#include "AppInfo.h"
#include "app/FolderUpdate.h"
#include "app/SearchRun.h"
#include "app/rules/WindowSettings.h"
#include "components/application/UiFont.h"
#include "components/geometry/WidgetTwips.h"
#include "components/settings/RecentPairs.h"
#include "components/settings/store/SettingsStore.h"
#include "components/views/DirTreeView.h"
#include "components/views/FileListView.h"
#include "components/views/FolderDropTarget.h"
#include "components/views/FolderListing.h"
#include "components/views/Splitters.h"
#include "components/views/StatusBar.h"
#include "search/ResultList.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QMenuBar>
#include <QToolBar>

#include <utility>

namespace {

QWidget* makeBar(QWidget* parent, Qt::CursorShape cursor, const QString& name) {
    auto* bar = new QWidget(parent);
    bar->setCursor(cursor);
    bar->setAccessibleName(name);
    bar->setAutoFillBackground(true);
    return bar;
}

} // namespace

frmZelvo::frmZelvo(QWidget* parent)
    : QMainWindow(parent) {
    setObjectName(QStringLiteral("frmZelvo"));
    createControls();
    createStatusBars();
    createCommands();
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

    m_search = new SearchRun(lsvFind, lsvFolder, this);
    fndModify = m_search->engine();
    m_update = std::make_unique<FolderUpdate>(lsvFind, lsvFolder);

    connect(trvFolder, &DirTreeView::Change, this, &frmZelvo::trvFolder_Change);
    connect(trvFind, &DirTreeView::Change, this, &frmZelvo::trvFind_Change);
    connect(lsvFolder, &FileListView::ListBegin, this, &frmZelvo::lsvFolder_ListBegin);
    connect(lsvFolder, &FileListView::ListEnd, this, &frmZelvo::lsvFolder_ListEnd);
}

void frmZelvo::createStatusBars() {
    auto keep = [this](Panel key, QLabel* label) {
        m_panels[static_cast<std::size_t>(key)] = label;
    };
    stbZelvo->addFixedPanel(QStringLiteral("検索ファイル数"));
    keep(Panel::Count,
         stbZelvo->addPanel(QStringLiteral("Count"), QStringLiteral("検索ファイル数"), 1));
    keep(Panel::Info, stbZelvo->addPanel(QStringLiteral("Info"), QStringLiteral("メッセージ"), 6));
    // As wide as what it says: empty unless a search skipped folders or was stopped.
    keep(Panel::Skipped,
         stbZelvo->addPanel(QStringLiteral("Skipped"), QStringLiteral("検索の結果")));
    panel(Panel::Skipped)->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    stbFolder->setObjectName(QStringLiteral("stbFolder"));
    stbFolder->setAccessibleName(QStringLiteral("比較対象"));
    stbFolder->addFixedPanel(QStringLiteral("比較対象"));
    keep(Panel::Folder,
         stbFolder->addPanel(QStringLiteral("Folder"), QStringLiteral("比較対象フォルダ"), 1));

    stbFind->setObjectName(QStringLiteral("stbFind"));
    stbFind->setAccessibleName(QStringLiteral("検索結果"));
    stbFind->addFixedPanel(QStringLiteral("検索結果"));
    keep(Panel::Find, stbFind->addPanel(QStringLiteral("Find"), QStringLiteral("検索フォルダ"), 1));
}

void frmZelvo::SetInfoText(const QString& text) {
    panel(Panel::Info)->setText(text);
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

    // 2 to 6. The settings, in table order, shown at once: the bars, the splits, the check marks
    // and with them the trees' drive filters. The two folders wait for step 11, where the trees
    // report them.
    WindowState stored = WindowSettings::load(*m_settings);
    const QString folderPath = std::exchange(stored.folderPath, QString());
    const QString findPath = std::exchange(stored.findPath, QString());
    m_state = stored;
    showState(nullptr);

    // 7. The recent pairs and their five slots.
    m_recentPairs = new RecentPairs(this);
    m_recentPairs->SetAppName(QLatin1String(AppInfo::ExeName));
    for (const Command slot : CommandRouting::RecentPairSlots)
        m_recentPairs->AddSlot(action(slot));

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
    wireSplitter(m_splitH1, &WindowState::hPos1);
    wireSplitter(m_splitH2, &WindowState::hPos2);

    // 9. Buttons and panels were kept as they were made (action(), panel()).

    // 10. The trees read anew, the count, and the split in the middle.
    trvFolder->Refresh();
    trvFind->Refresh();
    panel(Panel::Count)->setText(QStringLiteral("0"));
    // The client area gets its size from the window's layout, which has not run while hidden.
    if (layout() != nullptr)
        layout()->activate();
    RecentreSplit();

    // 11.
    applyStoredFolders(folderPath, findPath);
    FolderReadAhead::finishTreeFolders();

    // 12.
    show();
    repaint();
    // The last copy is undone also after a restart.
    refreshUndo();
    UpdateCommandState();
}

void frmZelvo::wireSplitter(AxisSplitter* splitter, float WindowState::*split) {
    // The bar shows the drag already; the state records it for the unload.
    connect(splitter, &AxisSplitter::Dragged, this, [this, split](double edge) {
        WindowState next = m_state;
        next.*split = static_cast<float>(edge);
        setState(next);
    });
}

void frmZelvo::applyStoredFolders(const QString& folderPath, const QString& findPath) {
    namespace S = WindowSettings;
    // A folder that cannot be set (gone, a file, a relative path) gives way to the default folder,
    // as on a first start, so the trees, the list and the panels never stay empty and the next
    // unload stores a folder that opens.
    const auto apply = [](DirTreeView* tree, const QString& folder, const QString& fallback) {
        if (!tree->setPath(folder))
            tree->setPath(fallback);
    };
    // The tree's Change lists the tree's folder and records it; a tree that was there already
    // raised none, and is followed here. The list never shows a folder the tree does not, so
    // that the copy's targets and the list's names are of one folder.
    apply(trvFolder, folderPath, S::FolderPath.fallback());
    if (m_state.folderPath != trvFolder->path())
        trvFolder_Change();
    apply(trvFind, findPath, S::FindPath.fallback());
    if (m_state.findPath != trvFind->path())
        trvFind_Change();
}

void frmZelvo::Unload() {
    if (m_unloaded || !m_settings)
        return;
    m_unloaded = true;
    // The window is going: its rows' content check has nobody to tell.
    lsvFind->stopContentCheck();
    // The folders the panels show, the bars, the splits the user chose (not where a narrow
    // window has clamped a bar for now), the options and the drive filters.
    WindowSettings::store(*m_settings, m_state);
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
