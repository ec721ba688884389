#include "update/batch/Outputs.h"

#include "components/files/paths/FileNames.h"
#include "components/files/paths/SystemErrors.h"
#include "update/batch/BatchFile.h"
#include "update/batch/ShellScript.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <memory>
#include <vector>

namespace Outputs {

namespace {

const QString CreatedText = QStringLiteral("バッチファイルを作成しました");
const QString FailedText = QStringLiteral("バッチファイルを作成できませんでした");

} // namespace

WriteResult Write(const QString& folder, const QList<OutputFile>& files) {
    WriteResult result;
    if (!QDir().mkpath(folder)) {
        result.failedPath = folder;
        result.error = QStringLiteral("フォルダ %1 を作成できません。").arg(folder);
        return result;
    }
    // The system's reason, read right after the call that failed, which starts with errno
    // cleared so that no older error is taken for its; Qt's own text is English.
    auto failed = [&result](const QSaveFile& file, int error) {
        result.failedPath = file.fileName();
        if (QFileInfo(file.fileName()).isDir())
            error = EISDIR; // refused by Qt before any call to the system
        result.error = error != 0 ? SystemErrors::sentence(error) + QStringLiteral("。")
                                  : QStringLiteral("ファイルを書き込めません。");
        return result;
    };
    // Uncommitted files are dropped with their objects, leaving their earlier files alone.
    std::vector<std::unique_ptr<QSaveFile>> saves;
    for (const OutputFile& output : files) {
        auto file = std::make_unique<QSaveFile>(FileNames::join(folder, output.name));
        errno = 0;
        if (!file->open(QIODevice::WriteOnly))
            return failed(*file, errno);
        errno = 0;
        if (output.permissions && !file->setPermissions(*output.permissions))
            return failed(*file, errno);
        // A full disk shows here, before any earlier file is replaced.
        errno = 0;
        if (file->write(output.bytes) != output.bytes.size() || !file->flush())
            return failed(*file, errno);
        saves.push_back(std::move(file));
    }
    for (const std::unique_ptr<QSaveFile>& file : saves) {
        errno = 0;
        if (!file->commit())
            return failed(*file, errno);
        result.written.append(file->fileName());
    }
    return result;
}

Outcome Create(const QString& desktopFolder, const QList<CopyPair>& pairs, const QString& option) {
    return Create(desktopFolder, pairs, pairs, option);
}

Outcome Create(const QString& desktopFolder, const QList<CopyPair>& pairs,
               const QList<CopyPair>& copyPairs, const QString& option) {
    Outcome outcome;
    outcome.info = FailedText;
    // Without a desktop folder there is no sensible place: the root folder is not one.
    if (desktopFolder.isEmpty()) {
        outcome.message =
            FailedText + QStringLiteral("\nデスクトップフォルダの場所が分かりません。");
        return outcome;
    }
    outcome.path = FileNames::join(desktopFolder, BatchFile::FileName());
    const std::optional<PairLines> batch = BatchFile::Build(pairs, option);
    if (!batch) {
        outcome.message =
            FailedText +
            QStringLiteral("\nXCOPYオプションにバッチファイルに書けない文字"
                           "（改行などの制御文字、またはシフトJISにない文字）があります。\n") +
            option;
        return outcome;
    }
    const PairLines script = ShellScript::Build(copyPairs);
    const WriteResult result =
        Write(desktopFolder, {{BatchFile::FileName(), batch->bytes, std::nullopt},
                              {ShellScript::FileName(), script.bytes, ShellScript::Permissions()}});
    if (!result.error.isEmpty()) {
        outcome.message = FailedText + u'\n' + result.failedPath + u'\n' + result.error;
        // Only a failure in the last step leaves one file new and the other as it was.
        if (!result.written.isEmpty())
            outcome.message +=
                QStringLiteral("\n%1 は新しい内容で書き込み済みですが、%2 は以前のまま"
                               "（無かったときは無いまま）です。")
                    .arg(result.written.join(QStringLiteral("、")), result.failedPath);
        return outcome;
    }
    outcome.written = true;
    outcome.info = CreatedText;
    outcome.message = CreatedText;
    outcome.severity = Severity::Information;
    if (batch->leftOut > 0) {
        outcome.message +=
            QStringLiteral(
                "\n%1 に書けない名前（\"、\\ : * ? < > |、制御文字、末尾の「.」や空白、"
                "CON などの装置名、シフトJISにない文字）を含むか、パスか行が長すぎるため、"
                "%2 件を除きました。\n最初の1件: %3")
                .arg(BatchFile::FileName())
                .arg(batch->leftOut)
                .arg(FileNames::displayText(batch->firstLeftOut));
        outcome.severity = Severity::Warning;
    }
    if (const qsizetype caseOnly = copyPairs.size() - pairs.size(); caseOnly > 0)
        outcome.message += QStringLiteral("\n大文字小文字が違う %1 件は %2 に書きませんでした。")
                               .arg(caseOnly)
                               .arg(BatchFile::FileName());
    if (script.leftOut > 0) {
        outcome.message += QStringLiteral("\n%1 に書けない名前を含むため、%2 件を除きました。"
                                          "\n最初の1件: %3")
                               .arg(ShellScript::FileName())
                               .arg(script.leftOut)
                               .arg(FileNames::displayText(script.firstLeftOut));
        outcome.severity = Severity::Warning;
    }
    return outcome;
}

} // namespace Outputs
