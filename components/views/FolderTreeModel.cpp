/*
 * Holds the folders as a tree of Nodes, each owned by its parent's children, below a hidden m_top
 * whose one child is "/"; a model index carries the pointer to its Node. A folder stays unread
 * until fetchMore or index(path) calls load, which fills its children from the read ahead or from
 * readEntries. refresh later merges new listings into the folders already read. Lookup by path and
 * the merge both search by FileNames::nameLess, so children must stay in that order, and each
 * Node's row must match its place before views are told of a change.
 */
#include "components/views/FolderTreeModel.h"

#include "components/application/process/AppLifetime.h"
#include "components/files/paths/FileNames.h"
#include "components/icons/ThemeIcons.h"
#include "components/views/FolderListing.h"

#include <QIcon>
#include <QStringList>
#include <QStyle>

#include <algorithm>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Nodes are held by pointer so that their addresses, which model indexes carry, stay the same
// while the children vector grows or shifts. `row` repeats the node's place in parent->children
// and has to be renumbered after an insertion or removal.
struct FolderTreeModel::Node {
    QString name; // "/" for the root folder
    Node* parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;
    int row = 0;
    bool link = false;
    bool loaded = false;
};

// Adds nothing to Subfolder, but lets the header declare readEntries without including
// FolderListing.h. An Entry is filled by moving a Subfolder into its base.
struct FolderTreeModel::Entry : Subfolder {};

namespace {

// One set of icons for every tree; made on first use, when the style is settled, and let go
// before the GUI goes, not at static destruction.
struct Icons {
    QIcon folder = ThemeIcons::standardIcon(QStyle::SP_DirIcon, {QStringLiteral("folder")});
    QIcon link = ThemeIcons::folderLinkIcon();
    QIcon drive = ThemeIcons::standardIcon(
        QStyle::SP_DriveHDIcon, {QStringLiteral("drive-harddisk"), QStringLiteral("hdd_unmount")});
};

const Icons& icons() {
    return appLifetimeObject<Icons>();
}

} // namespace

FolderTreeModel::FolderTreeModel(QObject* parent)
    : QAbstractItemModel(parent)
    , m_top(std::make_unique<Node>()) {
    // Making "/" reads nothing. Its row stays 0, as m_top gets no other child.
    auto root = std::make_unique<Node>();
    root->name = QStringLiteral("/");
    root->parent = m_top.get();
    m_top->children.push_back(std::move(root));
    m_top->loaded = true;
}

// Defaulted here because destroying the unique_ptr to Node needs the complete type, which the
// header lacks.
FolderTreeModel::~FolderTreeModel() = default;

QModelIndex FolderTreeModel::index(int row, int column, const QModelIndex& parent) const {
    // Checks row and column against rowCount and columnCount, so the access to children below
    // stays in range.
    if (!hasIndex(row, column, parent))
        return {};
    const Node* node = parent.isValid() ? nodeOf(parent) : m_top.get();
    return createIndex(row, column, node->children[std::size_t(row)].get());
}

QModelIndex FolderTreeModel::parent(const QModelIndex& child) const {
    if (!child.isValid())
        return {};
    Node* parent = nodeOf(child)->parent;
    return parent == m_top.get() ? QModelIndex() : createIndex(parent->row, 0, parent);
}

int FolderTreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0)
        return 0;
    const Node* node = parent.isValid() ? nodeOf(parent) : m_top.get();
    // An unread folder counts 0 rows here although hasChildren says true; that difference is what
    // makes a view offer to open it.
    return int(node->children.size());
}

int FolderTreeModel::columnCount(const QModelIndex& parent) const {
    return parent.column() > 0 ? 0 : 1;
}

bool FolderTreeModel::hasChildren(const QModelIndex& parent) const {
    if (!parent.isValid())
        return true;
    if (parent.column() > 0)
        return false;
    // A folder not read yet may have subfolders; the expander shows until it is opened.
    const Node* node = nodeOf(parent);
    return !node->loaded || !node->children.empty();
}

QVariant FolderTreeModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const Node* node = nodeOf(index);
    switch (role) {
    case Qt::DisplayRole:
        return FileNames::displayText(node->name);
    case Qt::DecorationRole:
        if (node->parent == m_top.get())
            return icons().drive;
        return node->link ? icons().link : icons().folder;
    case Qt::ToolTipRole:
        if (node->link) {
            const QString path = pathOf(node);
            // readlink writes no terminating null, so the length it returns bounds the text. The
            // link is read at each request, and a failure gives no tooltip.
            char target[4096];
            const ssize_t got =
                ::readlink(FileNames::toBytes(path).constData(), target, sizeof target - 1);
            if (got >= 0)
                return FileNames::displayText(path) + QStringLiteral(" → ") +
                       FileNames::displayText(FileNames::fromBytes(QByteArrayView(target, got)));
        }
        break;
    default:
        break;
    }
    return {};
}

Qt::ItemFlags FolderTreeModel::flags(const QModelIndex& index) const {
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

bool FolderTreeModel::canFetchMore(const QModelIndex& parent) const {
    return parent.isValid() && parent.column() == 0 && !nodeOf(parent)->loaded;
}

void FolderTreeModel::fetchMore(const QModelIndex& parent) {
    // Asked again here because index(path) may have read the folder already; a second load would
    // append its subfolders twice.
    if (canFetchMore(parent))
        load(nodeOf(parent));
}

QModelIndex FolderTreeModel::rootIndex() const {
    return createIndex(0, 0, m_top->children.front().get());
}

// Goes down from "/" one name at a time and reads a folder only to look inside it: "/usr/lib"
// loads "/" and "/usr", but not "/usr/lib" itself. When a later name fails, the folders read and
// the rows added before it stay in the tree.
QModelIndex FolderTreeModel::index(const QString& path) {
    if (!path.startsWith(u'/'))
        return {};
    Node* node = m_top->children.front().get();
    if (path.size() == 1)
        return indexOf(node);
    for (const QString& part : path.mid(1).split(u'/')) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return {};
        if (!node->loaded)
            load(node);
        auto& children = node->children;
        // Finds the first child not ordered before `part`, which is also where a missing folder
        // has to be inserted to keep the order.
        const auto at =
            std::lower_bound(children.begin(), children.end(), part,
                             [](const std::unique_ptr<Node>& child, const QString& name) {
                                 return FileNames::nameLess(child->name, name);
                             });
        if (at != children.end() && (*at)->name == part) {
            node = at->get();
            continue;
        }
        // Not in the listing: made since the folder was read, or the folder may be passed through
        // but not listed. A folder reached by its path is still a folder of the tree.
        const QByteArray full = FileNames::toBytes(FileNames::join(pathOf(node), part));
        // lstat tells whether the entry itself is a link; only then does stat follow it, into the
        // same struct, to see whether it leads to a folder. A broken link or a file gives an
        // invalid index.
        struct stat st {};
        if (::lstat(full.constData(), &st) != 0)
            return {};
        const bool link = S_ISLNK(st.st_mode);
        if (link && (::stat(full.constData(), &st) != 0 || !S_ISDIR(st.st_mode)))
            return {};
        if (!link && !S_ISDIR(st.st_mode))
            return {};
        // Kept as a number, since the insertion can invalidate the iterator `at`.
        const int row = int(at - children.begin());
        auto child = std::make_unique<Node>();
        child->name = part;
        child->parent = node;
        child->link = link;
        beginInsertRows(indexOf(node), row, row);
        children.insert(children.begin() + row, std::move(child));
        // The new node and those it pushed back get their rows before endInsertRows, when views
        // start asking for indexes. Inserted at 2 among four children, it renumbers 2 to 4.
        for (std::size_t i = std::size_t(row); i < children.size(); ++i)
            children[i]->row = int(i);
        endInsertRows();
        node = children[std::size_t(row)].get();
    }
    return indexOf(node);
}

QString FolderTreeModel::filePath(const QModelIndex& index) const {
    return index.isValid() ? pathOf(nodeOf(index)) : QString();
}

QString FolderTreeModel::fileName(const QModelIndex& index) const {
    return index.isValid() ? nodeOf(index)->name : QString();
}

bool FolderTreeModel::isLink(const QModelIndex& index) const {
    return index.isValid() && nodeOf(index)->link;
}

bool FolderTreeModel::isLoaded(const QModelIndex& index) const {
    return index.isValid() && nodeOf(index)->loaded;
}

void FolderTreeModel::refresh() {
    refreshNode(m_top->children.front().get());
}

FolderTreeModel::Node* FolderTreeModel::nodeOf(const QModelIndex& index) const {
    return static_cast<Node*>(index.internalPointer());
}

QModelIndex FolderTreeModel::indexOf(Node* node) const {
    return node == m_top.get() ? QModelIndex() : createIndex(node->row, 0, node);
}

// Follows the parents up to "/", so `node` must be "/" or lie below it; from m_top the walk would
// run past the top of the tree.
QString FolderTreeModel::pathOf(const Node* node) const {
    const Node* root = m_top->children.front().get();
    if (node == root)
        return QStringLiteral("/");
    QStringList parts;
    for (; node != root; node = node->parent)
        parts.prepend(node->name);
    return u'/' + parts.join(u'/');
}

// Counts the attempt even when the folder cannot be opened. Both ways of filling the entries keep
// name order, which refreshNode's search relies on.
std::vector<FolderTreeModel::Entry> FolderTreeModel::readEntries(const Node* node) {
    ++m_readCount;
    std::vector<Entry> entries;
    std::optional<std::vector<Subfolder>> read = readSubfolders(pathOf(node));
    // No value means the folder could not be opened, while an empty list means it has no
    // subfolders. Without the difference, a refresh would drop the rows of a folder that may be
    // entered but not listed.
    if (!read) {
        // Unreadable now: keep what can still be reached by path, as a first read would add it.
        for (const auto& child : node->children) {
            const QByteArray full = FileNames::toBytes(pathOf(child.get()));
            struct stat st {};
            if (::stat(full.constData(), &st) == 0 && S_ISDIR(st.st_mode))
                entries.push_back(
                    {child->name, ::lstat(full.constData(), &st) == 0 && S_ISLNK(st.st_mode)});
        }
        return entries;
    }
    entries.reserve(read->size());
    for (Subfolder& subfolder : *read)
        entries.push_back({std::move(subfolder)});
    return entries;
}

// Expects a node without children, as the rows are numbered from 0. That holds because index(path)
// loads a folder before it inserts into it.
void FolderTreeModel::load(Node* node) {
    // Marked first: a view answering the insertion below must not ask for the folder again.
    node->loaded = true;
    // The folders read ahead at start, the target folder and those on the trees' way, need not be
    // read again.
    std::vector<Entry> entries;
    if (std::optional<std::vector<Subfolder>> ahead =
            FolderReadAhead::takeSubfolders(pathOf(node))) {
        entries.reserve(ahead->size());
        for (Subfolder& subfolder : *ahead)
            entries.push_back({std::move(subfolder)});
    } else {
        entries = readEntries(node);
    }
    // An insertion of no rows would have a last row of -1, which beginInsertRows does not accept.
    if (!entries.empty()) {
        beginInsertRows(indexOf(node), 0, int(entries.size()) - 1);
        node->children.reserve(entries.size());
        for (Entry& entry : entries) {
            auto child = std::make_unique<Node>();
            child->name = std::move(entry.name);
            child->link = entry.link;
            child->parent = node;
            child->row = int(node->children.size());
            node->children.push_back(std::move(child));
        }
        endInsertRows();
    }
    // Sent after the rows are in place, and also when there are none, so a listener hears of empty
    // and unreadable folders too.
    emit directoryLoaded(pathOf(node));
}

// Changes the children in two passes, removals first and then insertions, so that nodes still
// listed keep their address and what was read below them. Folders never opened are left unread.
void FolderTreeModel::refreshNode(Node* node) {
    if (!node->loaded)
        return;
    const std::vector<Entry> entries = readEntries(node);
    const QModelIndex parent = indexOf(node);
    auto& children = node->children;
    const auto listed = [&entries](const QString& name) {
        const auto at = std::lower_bound(entries.begin(), entries.end(), name,
                                         [](const Entry& entry, const QString& n) {
                                             return FileNames::nameLess(entry.name, n);
                                         });
        return at != entries.end() && at->name == name;
    };
    const auto renumberFrom = [&children](std::size_t first) {
        for (std::size_t i = first; i < children.size(); ++i)
            children[i]->row = int(i);
    };

    // Vanished folders go in runs, from the end so that earlier rows keep their numbers.
    for (int last = int(children.size()) - 1; last >= 0;) {
        if (listed(children[std::size_t(last)]->name)) {
            --last;
            continue;
        }
        // Widens the run down to the nearest folder still listed. With children a, b, c, d and a
        // listing of a, d, rows 1 to 2 go in one step, d becomes row 1 and the search goes on at
        // row 0.
        int first = last;
        while (first > 0 && !listed(children[std::size_t(first - 1)]->name))
            --first;
        beginRemoveRows(parent, first, last);
        // Frees the nodes together with everything below them, so a plain QModelIndex to one of
        // them must not be used after this.
        children.erase(children.begin() + first, children.begin() + last + 1);
        renumberFrom(std::size_t(first));
        endRemoveRows();
        last = first - 1;
    }

    // What is left is in the order of the new listing; new folders go in between, in runs.
    std::size_t row = 0;
    for (std::size_t e = 0; e < entries.size();) {
        if (row < children.size() && children[row]->name == entries[e].name) {
            Node* kept = children[row].get();
            if (kept->link != entries[e].link) {
                kept->link = entries[e].link;
                const QModelIndex changed = indexOf(kept);
                emit dataChanged(changed, changed, {Qt::DecorationRole, Qt::ToolTipRole});
            }
            ++row;
            ++e;
            continue;
        }
        // The run ends at the next child that is already there. With children b, d and entries a,
        // b, c, d, a goes in at row 0, b is passed, and c goes in at row 2 before d.
        std::size_t end = e;
        while (end < entries.size() &&
               !(row < children.size() && children[row]->name == entries[end].name))
            ++end;
        beginInsertRows(parent, int(row), int(row + (end - e)) - 1);
        std::vector<std::unique_ptr<Node>> added;
        for (std::size_t i = e; i < end; ++i) {
            auto child = std::make_unique<Node>();
            child->name = entries[i].name;
            child->link = entries[i].link;
            child->parent = node;
            added.push_back(std::move(child));
        }
        children.insert(children.begin() + std::ptrdiff_t(row),
                        std::make_move_iterator(added.begin()),
                        std::make_move_iterator(added.end()));
        // The added nodes still have row 0 and the ones behind them have moved, so both are
        // numbered here.
        renumberFrom(row);
        endInsertRows();
        row += end - e;
        e = end;
    }
    emit directoryLoaded(pathOf(node));

    // Goes on into the folders below; those just added are not loaded, so they return at once.
    for (const auto& child : children)
        refreshNode(child.get());
}
