// The commands: one action each, made once from the table below, shown by the menus' item arrays
// and by the toolbar, and enabled in one place, UpdateCommandState.
#include "app/frmZelvo.h"

#include "app/rules/CommandState.h"
#include "components/icons/ThemeIcons.h"
#include "search/ResultList.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace {

using CommandRouting::Command;

// The pictures of the toolbar, by the image list's keys.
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

// What a command's action shows: its menu caption, the caption of its toolbar button when it has
// one, its shortcut, and whether it is a switch with a check mark.
struct Face {
    Command command;
    const char* caption;
    const char* buttonCaption = nullptr;
    QKeySequence shortcut = {};
    bool checkable = false;
};

const Face faces[] = {
    {Command::Copy, "コピー", "コピー", QKeySequence(Qt::CTRL | Qt::Key_C)},
    {Command::Batch, "バッチ作成", "バッチ"},
    {Command::RecentPair1, ""},
    {Command::RecentPair2, ""},
    {Command::RecentPair3, ""},
    {Command::RecentPair4, ""},
    {Command::RecentPair5, ""},
    {Command::XOption, "XCOPYオプション"},
    {Command::Exit, "終了(&X)", nullptr, QKeySequence(Qt::CTRL | Qt::Key_Q)},
    {Command::Start, "開始", "検索開始", QKeySequence(Qt::CTRL | Qt::Key_F)},
    {Command::Stop, "中止", "中止", QKeySequence(Qt::Key_Delete)},
    {Command::ToolBar, "ツールバー(&T)", nullptr, {}, true},
    {Command::StatusBar, "ステータスバー(&S)", nullptr, {}, true},
    {Command::Removable, "リムーバブル", nullptr, {}, true},
    {Command::Cdrom, "CD-ROM", nullptr, {}, true},
    {Command::NetworkDrive, "ネットワークドライブ", "ドライブ"},
    {Command::Refresh, "最新", "最新"},
    {Command::FullRefresh, "最新情報に更新", nullptr, QKeySequence(Qt::Key_F5)},
    {Command::NewestCandidates, "最新の候補だけをチェック"},
    {Command::UncheckSameContent, "内容が同じ行のチェックを外す"},
    {Command::Compare, "比較..."},
    {Command::About, "バージョン情報(&A)"},
};
// One face per command, so that every command has its action.
static_assert(std::size(faces) == CommandRouting::CommandCount);

bool onToolbar(Command command) {
    for (const CommandRouting::ToolbarButton& button : CommandRouting::Toolbar) {
        if (button.key != nullptr && button.command == command)
            return true;
    }
    return false;
}

} // namespace

void frmZelvo::createCommands() {
    for (const Face& face : faces) {
        auto* item = new QAction(QString::fromUtf8(face.caption), this);
        item->setShortcut(face.shortcut);
        item->setCheckable(face.checkable);
        if (face.buttonCaption != nullptr) {
            item->setIconText(QString::fromUtf8(face.buttonCaption));
            item->setIconVisibleInMenu(false);
        }
        m_actions[CommandRouting::indexOf(face.command)] = item;
    }
}

void frmZelvo::createToolBar() {
    for (const CommandRouting::ToolbarButton& button : CommandRouting::Toolbar) {
        if (button.key == nullptr) {
            tlbZelvo->addSeparator();
            continue;
        }
        const QString key = QLatin1String(button.key);
        QAction* item = action(button.command);
        item->setObjectName(key);
        item->setIcon(toolbarPicture(key));
        tlbZelvo->addAction(item);
        // A command with a button goes by the button's key, also when its menu item is chosen:
        // the two share the action, and the item's own route would differ only by a layout
        // pass that RefreshAll makes anyway.
        connect(item, &QAction::triggered, this, [this, key] { tlbZelvo_ButtonClick(key); });
    }
}

void frmZelvo::createMenus() {
    // One indexed array per menu; the items of an array share one handler taking the index.
    auto fill = [this](QMenu* menu, CommandRouting::Menu items, QList<QAction*>& array,
                       void (frmZelvo::*handler)(int)) {
        for (int index = 0; index < static_cast<int>(items.size()); ++index) {
            const std::optional<Command> command = items[static_cast<std::size_t>(index)];
            if (!command) {
                array.append(menu->addSeparator());
                continue;
            }
            QAction* item = action(*command);
            menu->addAction(item);
            array.append(item);
            if (!onToolbar(*command))
                connect(item, &QAction::triggered, this,
                        [this, handler, index] { (this->*handler)(index); });
        }
    };
    mnuFile = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    fill(mnuFile, CommandRouting::FileMenu, mnuF, &frmZelvo::mnuF_Click);
    mnuEdit = menuBar()->addMenu(QStringLiteral("編集(&E)"));
    fill(mnuEdit, CommandRouting::EditMenu, mnuE, &frmZelvo::mnuE_Click);
    mnuSearch = menuBar()->addMenu(QStringLiteral("検索(&S)"));
    fill(mnuSearch, CommandRouting::SearchMenu, mnuS, &frmZelvo::mnuS_Click);
    mnuView = menuBar()->addMenu(QStringLiteral("表示(&V)"));
    fill(mnuView, CommandRouting::ViewMenu, mnuV, &frmZelvo::mnuV_Click);
    mnuHelp = menuBar()->addMenu(QStringLiteral("ヘルプ(&H)"));
    fill(mnuHelp, CommandRouting::HelpMenu, mnuH, &frmZelvo::mnuH_Click);

    connect(mnuFile, &QMenu::aboutToShow, this, &frmZelvo::mnuFile_Click);
    connect(mnuSearch, &QMenu::aboutToShow, this, &frmZelvo::mnuSearch_Click);
    connect(mnuView, &QMenu::aboutToShow, this, &frmZelvo::mnuView_Click);
}

bool frmZelvo::HasSelectedItem(const ResultList* list) const {
    return list != nullptr && list->hasSelectedRow();
}

void frmZelvo::UpdateCommandState() {
    const CommandInputs inputs{m_activity.activity, HasSelectedItem(lsvFind), m_listingTargets,
                               lsvFind->rowCount() > 0, lsvFind->singleSelectedRow() >= 0};
    for (std::size_t i = 0; i < m_actions.size(); ++i)
        m_actions[i]->setEnabled(commandEnabled(static_cast<Command>(i), inputs));
}
