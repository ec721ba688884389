/*
 * Keeps one text file per copy run, with a line for each change, and reads those files back for an
 * undo. record() makes the file on first use, appends an entry and answers its number; "kept",
 * "written" and "undone" lines name their entry by that number, so readRun() must count entries in
 * the order they were written. An appended line is durable only after a sync, which has to come
 * before the change it describes. The first failed write or sync sets m_failed, and the run
 * records nothing after that.
 */
#include "update/copy/CopyJournal.h"

#include "components/files/paths/FileNames.h"
#include "update/copy/CopyRules.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file that does not begin with exactly these bytes is not read as a run, so changing them hides
// the existing journals from the undo.
constexpr char Header[] = "zelvo-copy-journal 1\n";
constexpr char Suffix[] = ".journal";

QByteArray number(qint64 n) {
    return QByteArray::number(n);
}

// Four fields in the order identityFrom() reads them: device, inode, size, time.
QByteArray identityText(const FileIdentity& id) {
    return number(qint64(id.device)) + ' ' + number(qint64(id.inode)) + ' ' + number(id.size) +
           ' ' + number(id.modifiedNs);
}

// "-" stands for an empty field, which hexadecimal would leave as no field at all.
QByteArray hex(const QByteArray& bytes) {
    // Hexadecimal digits hold no space, line end or "-", so a path can neither split its line nor
    // pass for an empty field: "/a b" becomes 2f612062.
    return bytes.isEmpty() ? QByteArray("-") : bytes.toHex();
}

QByteArray unhex(const QByteArray& field) {
    return field == "-" ? QByteArray() : QByteArray::fromHex(field);
}

// Reads the four fields from `at` on. The count is checked before any is indexed, and one field
// that is not a number discards the whole identity.
std::optional<FileIdentity> identityFrom(const QList<QByteArray>& fields, qsizetype at) {
    if (fields.size() < at + 4)
        return std::nullopt;
    bool ok[4] = {};
    const FileIdentity id{dev_t(fields[at].toULongLong(&ok[0])),
                          ino_t(fields[at + 1].toULongLong(&ok[1])),
                          fields[at + 2].toLongLong(&ok[2]), fields[at + 3].toLongLong(&ok[3])};
    if (!(ok[0] && ok[1] && ok[2] && ok[3]))
        return std::nullopt;
    return id;
}

bool appendDurably(int fd, const QByteArray& line) {
    return writeAll(fd, line.constData(), line.size()) && ::fdatasync(fd) == 0;
}

// The kind of line is told by its first word, which is there even for an empty line, since split()
// gives at least one field.
std::optional<JournalEntry> entryFrom(const QList<QByteArray>& fields) {
    JournalEntry entry;
    if (fields[0] == "time-set")
        entry.kind = JournalEntry::Kind::TimeSet;
    else if (fields[0] != "replaced")
        return std::nullopt;
    const auto written = identityFrom(fields, 2);
    const auto old = identityFrom(fields, 6);
    entry.target = unhex(fields.value(1));
    // Ten fields: the word, the target, and four each for the written and the old identity. The
    // count is checked only here, so the reads above must bear a short line: value(1) gives an
    // empty array where fields[1] would be out of range.
    if (fields.size() != 10 || !written || !old || entry.target.isEmpty())
        return std::nullopt;
    entry.written = *written;
    entry.old = *old;
    return entry;
}

// A line that a kill cut short has no line end and is not read.
std::optional<JournalRun> readRun(const QByteArray& path) {
    Fd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    if (!fd.valid())
        return std::nullopt;
    QByteArray text;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd.get(), buffer, sizeof buffer)) > 0;)
        text.append(buffer, got);
    if (!text.startsWith(Header))
        return std::nullopt;
    JournalRun run;
    run.path = path;
    QList<QByteArray> lines = text.mid(qsizetype(sizeof Header - 1)).split('\n');
    // split() leaves one item after the last line end: "a\nb\n" gives "a", "b" and an empty one,
    // while "a\nb" gives "a" and the unfinished "b". Either way the last is no whole line.
    lines.removeLast();
    QList<QList<QByteArray>> later; // what is added to an entry after it
    for (const QByteArray& line : std::as_const(lines)) {
        const QList<QByteArray> fields = line.split(' ');
        if (fields[0] == "time" && fields.size() == 2)
            run.time = QDateTime::fromMSecsSinceEpoch(fields[1].toLongLong());
        else if (fields[0] == "undone" && fields.size() == 2)
            run.undoneEntries.insert(fields[1].toInt());
        else if (fields[0] == "run-undone")
            run.undone = true;
        else if ((fields[0] == "kept" && fields.size() == 4) ||
                 (fields[0] == "written" && fields.size() == 6))
            later.append(fields);
        else if (const auto entry = entryFrom(fields))
            run.entries.append(*entry);
    }
    // Applied once all entries are known, so the numbers can be checked against the full count.
    // When two lines name the same entry and field, the later one wins.
    for (const QList<QByteArray>& fields : std::as_const(later)) {
        bool ok = false;
        const int number = fields[1].toInt(&ok);
        if (!ok || number < 0 || number >= run.entries.size())
            continue;
        JournalEntry& entry = run.entries[number];
        if (fields[0] == "kept") {
            entry.trashFolder = unhex(fields[2]);
            entry.trashName = unhex(fields[3]);
        } else if (const auto written = identityFrom(fields, 2)) {
            // Takes the place of the time that was asked for, so the undo compares the target with
            // the time its file system really stored.
            entry.written = *written;
        }
    }
    return run;
}

// What the ends of a run's file tell without reading it whole: the mark of an undone run is its
// last line, and an entry follows the run's time at its head.
enum class Look { Undoable, Done, Unsure };
Look lookAt(const QByteArray& path) {
    Fd fd(::open(path.constData(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    // A file that cannot be opened yields no run in readRun() either, so it is passed over in the
    // same way.
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        return Look::Done;
    // The leading line end makes the mark match only as a line of its own. The size leaves out the
    // terminating null: 12 bytes.
    constexpr char Undone[] = "\nrun-undone\n";
    constexpr qint64 UndoneSize = sizeof Undone - 1;
    char tail[UndoneSize];
    if (st.st_size >= UndoneSize &&
        ::pread(fd.get(), tail, UndoneSize, st.st_size - UndoneSize) == UndoneSize &&
        std::memcmp(tail, Undone, UndoneSize) == 0)
        return Look::Done;
    // At most the first 64 KiB. A short read or a strange header decides nothing here and leaves
    // the answer to a full readRun().
    QByteArray head(qsizetype(std::min<qint64>(st.st_size, 65536)), Qt::Uninitialized);
    if (::pread(fd.get(), head.data(), size_t(head.size()), 0) != head.size() ||
        !head.startsWith(Header))
        return Look::Unsure;
    QList<QByteArray> lines = head.mid(qsizetype(sizeof Header - 1)).split('\n');
    lines.removeLast(); // cut short, by the kill or by the head's end
    for (const QByteArray& line : std::as_const(lines)) {
        if (entryFrom(line.split(' ')))
            return Look::Undoable;
    }
    // No whole entry in the head. A file of 100 bytes was seen entirely and has none; one of
    // 70,000 may have its first entry beyond the head or cut by its end.
    return st.st_size > head.size() ? Look::Unsure : Look::Done;
}

QList<QByteArray> runFiles(const QByteArray& folder) {
    QList<QByteArray> files;
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return files;
    while (const dirent* item = ::readdir(dir)) {
        const QByteArray name(item->d_name);
        if (name.endsWith(Suffix) && !name.startsWith('.'))
            files.append(name);
    }
    ::closedir(dir);
    // The names begin with the run's time in UTC, so their order is the runs' order.
    std::sort(files.begin(), files.end());
    return files;
}

// The folder with those above it that are missing: 0, or the errno of the one that cannot be had.
int makePath(const QByteArray& folder) {
    struct stat st {};
    if (::stat(folder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    if (errno != ENOENT)
        return errno;
    const QByteArray parent = parentOf(folder);
    // The root is its own parent, which ends the recursion.
    if (parent != folder) {
        if (const int error = makePath(parent))
            return error;
    }
    // Another process may make the folder between the stat() and this call, so EEXIST counts as
    // success.
    return ::mkdir(folder.constData(), 0700) == 0 || errno == EEXIST ? 0 : errno;
}

} // namespace

FileIdentity FileIdentity::of(const struct stat& st) {
    return {st.st_dev, st.st_ino, qint64(st.st_size), nanosecondsOf(st.st_mtim)};
}

bool FileIdentity::matches(const struct stat& st, qint64 timeStepNs) const {
    const FileIdentity now = of(st);
    if (now.device != device || now.inode != inode || now.size != size)
        return false;
    // A step of 2'000'000'000 ns goes through TimeKept(); one of exactly a second, or the default
    // 0, needs the time equal to the nanosecond.
    if (timeStepNs > 1'000'000'000)
        return TimeKept(modifiedNs, now.modifiedNs, timeStepNs);
    return now.modifiedNs == modifiedNs;
}

CopyJournal::CopyJournal(QByteArray folder)
    : m_folder(std::move(folder)) {}

QByteArray CopyJournal::defaultFolder() {
    // Empty when the variable is unset, which fails the test for a leading slash just as a
    // relative value does, so both get the default.
    QByteArray state = qgetenv("XDG_STATE_HOME");
    // A relative value is to be ignored, as for every XDG folder.
    if (!state.startsWith('/'))
        state = QFile::encodeName(QDir::homePath()) + "/.local/state";
    return state + "/Zelvo";
}

bool CopyJournal::open() {
    // Tested before m_fd, since a failure can leave the descriptor open, even on a file already
    // unlinked.
    if (m_failed)
        return false;
    if (m_fd.valid())
        return true;
    // Set in advance and cleared only at the end, so each early return below shuts the run for
    // good.
    m_failed = true;
    if ((m_error = makePath(m_folder)) != 0)
        return false;
    ::chmod(m_folder.constData(), 0700);
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QByteArray stem = m_folder + '/' + now.toString("yyyyMMdd'T'HHmmss.zzz").toLatin1() +
                            '-' + number(::getpid());
    // A second copy of this process within the same millisecond gets a number of its own, which
    // sorts after the first.
    QByteArray path;
    // Lets the loop begin. Afterwards only a name already taken leads to another attempt; other
    // errors end it.
    m_error = EEXIST;
    for (int attempt = 0; attempt < 100 && !m_fd.valid() && m_error == EEXIST; ++attempt) {
        // '_' sorts after the '.' of the suffix, and two digits keep _02 before _10, so the order
        // of names stays the order of creation.
        path = stem +
               (attempt > 0 ? '_' + QByteArray::number(attempt).rightJustified(2, '0')
                            : QByteArray()) +
               Suffix;
        // O_EXCL refuses an existing file, so two runs never share one.
        m_fd =
            Fd(::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600));
        m_error = m_fd.valid() ? 0 : errno;
    }
    if (!m_fd.valid())
        return false;
    if (!append(Header + QByteArray("time ") + number(now.toMSecsSinceEpoch()) + '\n') ||
        ::fdatasync(m_fd.get()) != 0) {
        // A failed append() has set m_error already; after a failed sync it is still 0 and errno
        // is taken, before unlink() can change it.
        m_error = m_error != 0 ? m_error : errno;
        ::unlink(path.constData());
        return false;
    }
    // The file's name must last too, before any change it records.
    Fd dir(::open(m_folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!dir.valid() || ::fsync(dir.get()) != 0) {
        m_error = errno;
        return false;
    }
    m_failed = false;
    // The new file is in the folder by now and counts among those kept.
    dropOldRuns();
    return true;
}

bool CopyJournal::append(const QByteArray& line) {
    if (writeAll(m_fd.get(), line.constData(), line.size())) {
        m_size += line.size();
        return true;
    }
    // Saved before ftruncate() can change errno. With 300 bytes of whole lines and 30 of the next
    // one written, the file goes back from 330 to 300.
    m_error = errno;
    m_failed = true;
    // What part of the line was written would run into the next line anyone appends, an undo's
    // marks among them.
    (void)::ftruncate(m_fd.get(), m_size);
    return false;
}

// Removes from the oldest on: of 12 files the first two go, of ten or fewer none.
void CopyJournal::dropOldRuns() const {
    const QList<QByteArray> files = runFiles(m_folder);
    for (qsizetype i = 0; i + KeptRuns < files.size(); ++i)
        ::unlink((m_folder + '/' + files[i]).constData());
}

int CopyJournal::record(const JournalEntry& entry) {
    if (!open())
        return -1;
    const QByteArray line =
        (entry.kind == JournalEntry::Kind::Replaced ? "replaced " : "time-set ") +
        hex(entry.target) + ' ' + identityText(entry.written) + ' ' + identityText(entry.old) +
        '\n';
    if (!append(line))
        return -1;
    // Counts entries alone, from 0, and only those written whole, so the number is also the index
    // in JournalRun::entries.
    return m_entries++;
}

void CopyJournal::recordKept(int number, const QByteArray& trashFolder,
                             const QByteArray& trashName) {
    // A number of -1 comes from a failed record() and has no entry to add to.
    if (number < 0 || m_failed || !m_fd.valid())
        return;
    // Without it, the undo finds the old content in the trash by its identity.
    (void)append("kept " + QByteArray::number(number) + ' ' + hex(trashFolder) + ' ' +
                 hex(trashName) + '\n');
}

int CopyJournal::recordTimeSet(const QByteArray& target, const struct stat& now,
                               const struct timespec& modified) {
    JournalEntry entry;
    entry.kind = JournalEntry::Kind::TimeSet;
    entry.target = target;
    entry.old = FileIdentity::of(now);
    // Both identities are the same file and size; only the time differs, as setting it leaves the
    // content alone.
    entry.written = entry.old;
    entry.written.modifiedNs = nanosecondsOf(modified);
    const int number = record(entry);
    // The entry must be on disk before the caller changes the time, so a failed sync counts as not
    // recorded.
    return number >= 0 && sync() ? number : -1;
}

// Device, inode and size must still agree, but not the time, which is what has just been set.
// lstat() looks at a link itself, not at the file it leads to.
void CopyJournal::recordWritten(int number, const struct stat& before, const QByteArray& target) {
    struct stat st {};
    if (number < 0 || m_failed || !m_fd.valid() || ::lstat(target.constData(), &st) != 0 ||
        st.st_dev != before.st_dev || st.st_ino != before.st_ino || st.st_size != before.st_size)
        return;
    (void)append("written " + QByteArray::number(number) + ' ' +
                 identityText(FileIdentity::of(st)) + '\n');
}

bool CopyJournal::sync() {
    // Also false before the first record, when there is no file to sync.
    if (m_failed || !m_fd.valid())
        return false;
    if (::fdatasync(m_fd.get()) == 0)
        return true;
    m_error = errno;
    m_failed = true;
    return false;
}

// m_error can still be 0 here, as after a sync() without a file; EIO then stands in for the
// missing reason.
QString CopyJournal::failureText() const {
    const QString folder = FileNames::displayText(FileNames::fromBytes(m_folder));
    return withError(
        QStringLiteral("元に戻すための記録を %1 に書き込めないため、置き換えませんでした")
            .arg(folder),
        m_error != 0 ? m_error : EIO);
}

QList<JournalRun> CopyJournal::runs(const QByteArray& folder) {
    QList<JournalRun> all;
    for (const QByteArray& name : runFiles(folder)) {
        if (auto run = readRun(folder + '/' + name))
            all.append(std::move(*run));
    }
    return all;
}

std::optional<JournalRun> CopyJournal::lastToUndo(const QByteArray& folder) {
    const QList<QByteArray> files = runFiles(folder);
    // Newest first, each read only when those after it are done with: a run of many files has a
    // journal of megabytes.
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        std::optional<JournalRun> run = readRun(folder + '/' + files[i]);
        // A run can be without entries, since open() writes the header and time before the first
        // one is added.
        if (run && !run->undone && !run->entries.isEmpty())
            return run;
    }
    return std::nullopt;
}

bool CopyJournal::hasRunToUndo(const QByteArray& folder) {
    const QList<QByteArray> files = runFiles(folder);
    for (qsizetype i = files.size() - 1; i >= 0; --i) {
        const QByteArray path = folder + '/' + files[i];
        switch (lookAt(path)) {
        case Look::Undoable:
            return true;
        case Look::Done:
            // Leaves the switch, not the loop: the next older run is looked at.
            break;
        case Look::Unsure: {
            const std::optional<JournalRun> run = readRun(path);
            // The same test as in lastToUndo(); the two must agree, or an undo would be offered
            // that finds no run.
            if (run && !run->undone && !run->entries.isEmpty())
                return true;
        }
        }
    }
    return false;
}

// The run's mark is put last because lookAt() seeks it at the very end of the file: entries 0 and
// 2 with `wholeRun` give "undone 0", "undone 2", "run-undone". Without O_CREAT, a journal removed
// meanwhile is not made anew and the answer is false.
bool CopyJournal::markUndone(const QByteArray& runPath, const QList<int>& entries, bool wholeRun) {
    QByteArray lines;
    for (const int entry : entries)
        lines += "undone " + number(entry) + '\n';
    if (wholeRun)
        lines += "run-undone\n";
    Fd fd(::open(runPath.constData(), O_WRONLY | O_APPEND | O_CLOEXEC));
    return fd.valid() && appendDurably(fd.get(), lines);
}
