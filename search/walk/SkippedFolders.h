#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// The folders a walk could not read, and why: all of them counted, the first few kept with
// their error number for the user to see. A folder that went away or became something else
// while the walk ran is not among them: it was not unreadable, only gone.
struct SkippedFolders {
    struct Folder {
        QString path;
        int error = 0;
    };
    static constexpr size_t kKept = 20;

    qint64 count = 0;
    std::vector<Folder> first; // at most kKept, in the order met

    // False, and nothing noted, for the errors of a folder gone or swapped meanwhile.
    bool add(const QString& path, int error);
    // Those of `other` after these, as if added one by one.
    void merge(const SkippedFolders& other);

    // The status panel's text after a search: "中止しました" after Stop, "読めないフォルダ N 件"
    // when folders were skipped, both when both, and empty otherwise.
    QString panelText(bool stopped) const;
    // One line per kept folder, its path and the reason in Japanese; a last line for the rest.
    QString toolTip() const;
};
