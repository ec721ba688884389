/*
 * Turns copy pairs into the bytes of a POSIX shell script and supplies the name and mode to save
 * it with. Build converts both paths of a pair with PathBytes, sets aside a pair when either
 * fails, and hands the rest to Script, which quotes each path and keeps the input order. Nothing
 * is written to disk here. Permissions stands apart from that path and depends only on the
 * process's umask.
 */
#include "update/batch/ShellScript.h"

#include "components/files/paths/FileNames.h"

#include "AppInfo.h"

#include <QFile>

#include <sys/stat.h>

namespace ShellScript {

namespace {

// The umask as the kernel reports it; setting it to read it back would change it, for a moment,
// for every thread of the process.
mode_t currentUmask() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (!line.startsWith("Umask:"))
                continue;
            bool ok = false;
            // The field is octal: "0022" gives 18, which is 022. Read as decimal it would mask the
            // wrong bits.
            const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
            if (ok)
                return static_cast<mode_t>(mask & 0777);
        }
    }
    // Reached only when the status file gives no usable value; umask has no read-only form, so the
    // old mask is put back at once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

std::optional<QByteArray> PathBytes(const QString& path) {
    const QByteArray bytes = FileNames::toBytes(path);
    // The round trip catches text that converts to bytes but does not come back the same.
    if (bytes.contains('\0') || FileNames::fromBytes(bytes) != path)
        return std::nullopt;
    return bytes;
}

QByteArray Quoted(QByteArrayView bytes) {
    QByteArray quoted = "'";
    for (char c : bytes) {
        // Closes the quotes, adds an escaped quote and reopens them: it's becomes 'it'\''s'.
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + '\'';
}

QByteArray Script(const QList<BytePair>& pairs) {
    QByteArray script =
        "#!/bin/sh\n" +
        QStringLiteral("# Zelvo が作成しました。すべての行の cp を実行し、すべて成功すれば 0、"
                       "ひとつでも失敗すれば 1 で終わります。\n"
                       "# 標準入力が端末のときだけ、終わる前に Enter キーを待ちます。\n")
            .toUtf8() +
        "failed=0\n";
    for (const BytePair& pair : pairs)
        script += "cp --preserve=timestamps -u -- " + Quoted(pair.source) + ' ' +
                  Quoted(pair.target) + " || failed=1\n";
    // The pause's read sets the status of its own, so the copies' one is kept apart.
    script +=
        QStringLiteral("if [ -t 0 ]; then printf '%s' '続行するには Enter キーを押してください "
                       ". . . '; read -r _; fi\n")
            .toUtf8();
    return script + "exit \"$failed\"\n";
}

PairLines Build(const QList<CopyPair>& pairs) {
    PairLines content;
    QList<BytePair> written;
    for (const CopyPair& pair : pairs) {
        const std::optional<QByteArray> source = PathBytes(pair.source);
        const std::optional<QByteArray> target = PathBytes(pair.target);
        if (source && target) {
            written.append({*source, *target});
            continue;
        }
        // When both paths fail, the source is the one reported.
        if (content.leftOut == 0)
            content.firstLeftOut = source ? pair.target : pair.source;
        ++content.leftOut;
    }
    content.bytes = Script(written);
    return content;
}

QString FileName() {
    return QString::fromUtf8(AppInfo::ExeName) + QStringLiteral(".sh");
}

QFileDevice::Permissions Permissions() {
    // A umask of 022 leaves 0755, 077 leaves 0700.
    const mode_t mode = 0755 & ~currentUmask();
    const std::pair<mode_t, QFileDevice::Permissions> bits[] = {
        {S_IRUSR, QFileDevice::ReadOwner | QFileDevice::ReadUser},
        {S_IWUSR, QFileDevice::WriteOwner | QFileDevice::WriteUser},
        {S_IXUSR, QFileDevice::ExeOwner | QFileDevice::ExeUser},
        {S_IRGRP, QFileDevice::ReadGroup},
        {S_IWGRP, QFileDevice::WriteGroup},
        {S_IXGRP, QFileDevice::ExeGroup},
        {S_IROTH, QFileDevice::ReadOther},
        {S_IWOTH, QFileDevice::WriteOther},
        {S_IXOTH, QFileDevice::ExeOther},
    };
    QFileDevice::Permissions permissions;
    for (const auto& [bit, permission] : bits) {
        if (mode & bit)
            permissions |= permission;
    }
    return permissions;
}

} // namespace ShellScript
