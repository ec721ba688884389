#pragma once

#include "search/match/RowKeys.h"

#include <QString>

#include <memory>
#include <vector>

// The result rows as they came, one compact record each, with the folders they are in kept once
// for the rows of a folder in a row; texts other than the name are made when shown. Records sit
// in blocks that never move, so that a thread can be given the rows there are (view) and read
// them while the owner's thread adds more after them and changes the marks of those it has.
class RowStore final {
public:
    struct Folder {
        QString key;      // the found files' folder, as the row keys hold it
        QString pathText; // the path column's text
        size_t hash = 0;  // qHash(key)
    };
    // 72 bytes: 100,000 rows take 7 MiB.
    struct Record {
        QString name; // as the walk reported it (lossless text of FileNames)
        qint64 size = 0;
        qint64 foundSeconds = 0;
        // The facts of the row's pair that its notes tell (RowNotes::PairFacts).
        qint64 targetSeconds = 0;
        quint32 folder = 0;   // in folder()
        qint32 namesake = -1; // the number of its target name; -1 for a row of no search
        quint32 image = 0;    // its position in the image lists
        qint16 typeId = -1;   // FileTypes (whose ids stay few: one per MIME type)
        quint8 targets = 1;
        bool inFolder = true; // false: the key is the name alone
        bool coarseTimes = false;
        // Changed on the owner's thread only, never read by another.
        bool checked = true;
        bool sameContent = false;
        qint16 candidateRank = 0;
        qint16 candidates = 0;
    };

    // What a thread is given: the records [first, end) and their folders as they are now.
    class View final {
    public:
        qsizetype first() const { return m_first; }
        qsizetype end() const { return m_end; }
        const Record& operator[](qsizetype i) const;
        const Folder& folder(quint32 i) const;
        QString path(qsizetype i) const;

    private:
        friend class RowStore;
        std::shared_ptr<const void> m_keep;
        std::vector<const Record*> m_records;
        std::vector<const Folder*> m_folders;
        qsizetype m_first = 0;
        qsizetype m_end = 0;
    };

    RowStore();
    ~RowStore();
    RowStore(RowStore&&) noexcept;
    RowStore& operator=(RowStore&&) noexcept;

    qsizetype size() const { return qsizetype(m_size); }
    qsizetype folderCount() const { return qsizetype(m_folderCount); }
    Record& operator[](qsizetype i) { return m_records[size_t(i) >> kShift][size_t(i) & kMask]; }
    const Record& operator[](qsizetype i) const {
        return m_records[size_t(i) >> kShift][size_t(i) & kMask];
    }
    const Folder& folder(quint32 i) const {
        return m_folders[size_t(i) >> kShift][size_t(i) & kMask];
    }

    // The folder's number for a row about to be added: the last one's when it is the same.
    quint32 folderFor(const QString& key, const QString& pathText);
    // A record to fill, at the end; it counts from here on. Only the last one may be taken back.
    Record& add();
    void dropLast();

    RowKey key(qsizetype i) const;
    bool sameKey(qsizetype i, const Record& other) const;
    View view(qsizetype first) const;

private:
    static constexpr size_t kShift = 10;
    static constexpr size_t kBlock = size_t(1) << kShift;
    static constexpr size_t kMask = kBlock - 1;
    struct Blocks;

    std::shared_ptr<Blocks> m_blocks;
    // The blocks' starts, for the look-ups of this thread.
    std::vector<Record*> m_records;
    std::vector<Folder*> m_folders;
    size_t m_size = 0;
    size_t m_folderCount = 0;
};
