#pragma once

#include <QString>
#include <QStringList>
#include <QTreeView>

// The files of one folder (files only, no folders), sorted by name, one row each. Names are any
// bytes, held in the lossless form of FileNames and shown as FileNames::displayText. Rows are
// keyed by the upper-cased full path (folder + "/" + name, FileNames::upperKey). Every read of
// the folder, by setPath or Refresh, is framed by ListBegin and ListEnd. A read takes one directory
// scan, with a stat only for entries the scan does not report as plain files (links); sizes, times,
// types and icons are looked up for rows as they come on screen, so large folders list quickly. A
// file gone by then shows no size or time.
class FileListView : public QTreeView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileListView)

public:
    explicit FileListView(QWidget* parent = nullptr);
    ~FileListView() override;

    // The folder listed: absolute, no trailing "/" except the root.
    QString path() const;
    // Lists the folder. False, and the list keeps its folder and rows, when it is not a folder.
    bool setPath(const QString& path);
    // The folder setPath lists for the path (absolute, clean); empty where setPath refuses it.
    static QString folderFor(const QString& path);
    // Starts reading the folder on a thread of its own, for a list that will list it soon: its
    // first read of that folder takes that reading, unless the folder has changed since.
    static void readAhead(const QString& path);
    // Reads the folder anew; rows still there stay selected.
    void Refresh();
    // Why the last read of the folder failed (the system's message, such as a permission error),
    // leaving the list empty or short; empty when the read succeeded.
    QString readError() const;

    // Files: the listed file names (lossless), in row order (the same order as the rows).
    const QStringList& Files() const;

    // ListItems: rows by 0-based position.
    qsizetype rowCount() const;
    QString rowText(qsizetype row) const; // the file name (lossless; the row shows displayText)
    QString rowKey(qsizetype row) const;  // upper-cased full path
    // -1 when no row has that key.
    qsizetype findRow(const QString& key) const;
    bool isRowSelected(qsizetype row) const;
    // Selects the row alone, makes it the current row and scrolls it into view.
    void selectRow(qsizetype row);
    void ensureRowVisible(qsizetype row);

    // The key of a file's row, as findRow expects it. Names that show the same text but for letter
    // case share a key; findRow gives the first of their rows.
    static QString keyFor(const QString& folder, const QString& name);

signals:
    void ListBegin();
    void ListEnd();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void read(const QString& folder);
    void fitSizeColumn();

    struct Private;
    Private* d = nullptr;
};
