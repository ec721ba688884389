#pragma once

#include <QAbstractItemModel>
#include <QString>

#include <memory>
#include <vector>

// The folders of the file system as a tree with one top row, "/". A folder's subfolders are read
// when the folder is first opened (fetchMore, or index(path) on the way to a folder), with one
// directory scan that trusts the entry types the scan reports: only entries of unknown type and
// symbolic links cost a stat. A symbolic link that leads to a folder is listed, marked as a link
// (its own icon and its target as tooltip), so the user can go through it; files and broken links
// are left out. Names are any bytes, in the lossless form of FileNames (filePath and fileName give
// it), shown as FileNames::displayText. Siblings are in name order, letter case ignored.
// Nothing is watched: refresh() reads every folder read so far anew, keeping the rows that are
// still there (so views keep their open folders and selection) and dropping the vanished ones.
class FolderTreeModel final : public QAbstractItemModel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FolderTreeModel)

public:
    explicit FolderTreeModel(QObject* parent = nullptr);
    ~FolderTreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // The row of the root folder "/"; nothing is read.
    QModelIndex rootIndex() const;
    // The row of an absolute, clean folder path. The folders above it that were not read yet are
    // read on the way; invalid when the path does not lead to a folder.
    QModelIndex index(const QString& path);
    // Absolute path of the row ("/" for the top row, "/usr" below it); empty for no row.
    QString filePath(const QModelIndex& index) const;
    QString fileName(const QModelIndex& index) const;
    bool isLink(const QModelIndex& index) const;
    // True once the row's folder has been read (its rows are then all there are).
    bool isLoaded(const QModelIndex& index) const;

    // Reads every folder read so far anew.
    void refresh();

    // How many folders have been read since the model was made (for tests of the laziness); the
    // folder read ahead at start (FolderReadAhead), taken from that reading, does not count.
    int readCount() const { return m_readCount; }

signals:
    // A folder has been read (first read or refresh); path as filePath gives it.
    void directoryLoaded(const QString& path);

private:
    struct Node;
    struct Entry;

    Node* nodeOf(const QModelIndex& index) const;
    QModelIndex indexOf(Node* node) const;
    QString pathOf(const Node* node) const;
    std::vector<Entry> readEntries(const Node* node);
    void load(Node* node);
    void refreshNode(Node* node);

    std::unique_ptr<Node> m_top; // the invisible parent of "/"
    int m_readCount = 0;
};
