#pragma once

#include "search/match/RowKeys.h"

#include <QString>
#include <QStringView>

#include <memory>
#include <vector>

// The result rows as they came, one compact record each, with the folders they are in kept once
// for the rows of a folder in a row, and their names side by side in blocks of text (one byte a
// character where every character is Latin-1, else two); texts are made when asked for. Records
// and names sit in blocks that never move, so that a thread can be given the rows there are
// (view) and read them while the owner's thread adds more after them and changes the marks of
// those it has.
class RowStore final {
public:
    struct Folder {
        QString key;      // the found files' folder, as the row keys hold it
        QString pathText; // the path column's text
        size_t hash = 0;  // qHash(key)
    };
    // 48 bytes: 100,000 rows take 4.6 MiB, and their names about a third of a record each.
    struct Record {
        qint64 size = 0;
        qint64 foundSeconds = 0;
        // The facts of the row's pair that its notes tell (RowNotes::PairFacts).
        qint64 targetSeconds = 0;
        quint32 folder = 0;   // in folder()
        qint32 namesake = -1; // the number of its target name; -1 for a row of no search
        // Where add put the name (as the walk reported it, the lossless text of FileNames).
        quint32 nameAt = 0;
        quint16 nameLength = 0;   // in characters; kLongName: held before the text
        qint16 typeId = -1;       // FileTypes (whose ids stay few: one per MIME type)
        bool inFolder : 1 = true; // false: the key is the name alone
        bool coarseTimes : 1 = false;
        bool wideName : 1 = false; // two bytes a character
        quint8 targets = 1;
        // Changed on the owner's thread only, never read by another; apart from the bits above,
        // which another thread reads meanwhile.
        bool checked : 1 = true;
        bool sameContent : 1 = false;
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
        QString name(qsizetype i) const;
        QString path(qsizetype i) const;

    private:
        friend class RowStore;
        std::shared_ptr<const void> m_keep;
        std::vector<const Record*> m_records;
        std::vector<const Folder*> m_folders;
        std::vector<const char*> m_names;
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
    QString name(qsizetype i) const;

    // The folder's number for a row about to be added: the last one's when it is the same.
    quint32 folderFor(const QString& key, const QString& pathText);
    // A record of this name to fill, at the end; it counts from here on. Only the last one may
    // be taken back.
    Record& add(QStringView name);
    void dropLast();

    RowKey key(qsizetype i) const;
    bool sameKey(qsizetype i, const Record& other) const;
    View view(qsizetype first) const;

    static constexpr quint16 kLongName = 0xFFFF;

private:
    static constexpr size_t kShift = 10;
    static constexpr size_t kBlock = size_t(1) << kShift;
    static constexpr size_t kMask = kBlock - 1;
    // Names: a position is the block's number above kNameShift bits and the offset below them.
    static constexpr unsigned kNameShift = 16;
    static constexpr size_t kNameBlock = size_t(1) << kNameShift;
    struct Blocks;

    // Room for `count` bytes in the names' blocks; its position.
    quint32 nameRoom(size_t count);
    // Where a name is, of these names' blocks.
    static const char* nameStart(const char* const* blocks, quint32 at) {
        return blocks[at >> kNameShift] + (at & (kNameBlock - 1));
    }
    static QString nameText(const char* const* blocks, const Record& r);

    std::shared_ptr<Blocks> m_blocks;
    // The blocks' starts, for the look-ups of this thread.
    std::vector<Record*> m_records;
    std::vector<Folder*> m_folders;
    std::vector<char*> m_names;
    size_t m_size = 0;
    size_t m_folderCount = 0;
    size_t m_nameUsed = 0;  // of the last names' block
    size_t m_nameLimit = 0; // its size
};
