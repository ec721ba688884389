#pragma once

#include <QString>
#include <QStringList>
#include <QTreeView>

// A folder tree of the file system from "/". Its path is the selected folder; selecting a folder,
// by the user or by setPath, raises Change. Mount points of removable and optical drives are shown
// or hidden by the two switches, at once; when the selected folder gets hidden, the selection
// moves to the nearest folder still shown and Change is raised. Folders are read lazily, as they
// are opened, and not watched: Refresh reads them anew, keeping the open folders and the
// selection. Entries whose names are not valid UTF-8 are not shown, since their text would name
// another path; symbolic links to folders are shown as links.
class DirTreeView : public QTreeView {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DirTreeView)

public:
    explicit DirTreeView(QWidget* parent = nullptr);
    ~DirTreeView() override;

    // The selected folder: an absolute path without trailing "/" (the root is "/"); empty before
    // any folder was selected.
    QString path() const;
    // Selects the folder and raises Change when the selection changes. False, and nothing changes,
    // when the path is empty, not absolute, not a folder, or hidden by the drive switches.
    bool setPath(const QString& path);
    // True when setPath would take the path.
    bool canSelect(const QString& path) const;

    bool removable() const { return m_removable; }
    void setRemovable(bool show);
    bool cdrom() const { return m_cdrom; }
    void setCdrom(bool show);

    // Reads drives and folders anew; keeps the selected folder where it still exists.
    void Refresh();

signals:
    void Change();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QStringList hiddenMountPoints() const;
    void applyDriveSwitches();
    void openRoot();
    bool selectFolder(const QString& folder, bool expandFolder);
    // Selects folder, or the nearest folder above it that exists and is shown.
    void reselect(const QString& folder);
    QString pathOf(const QModelIndex& index) const;

    // Implementation members are the implementer's; keep the public face above.
    struct Private;
    Private* d = nullptr;
    bool m_removable = false;
    bool m_cdrom = false;
};
