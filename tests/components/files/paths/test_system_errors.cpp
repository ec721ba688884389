// The Japanese sentences for system errors: each common error number has its own, any other reads
// "エラー番号 N", and none holds a word of the system's English.
#include "components/files/paths/SystemErrors.h"

#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

#include <cerrno>

namespace {

// Looks for ASCII letters only, so kana, kanji and digits pass while a left-over English word or
// an error's symbolic name is caught.
bool hasAsciiLetter(const QString& text) {
    return text.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

struct Row {
    const char* name;
    int error;
};

const Row kCommon[] = {
    {"ENOENT", ENOENT},
    {"EACCES", EACCES},
    {"EPERM", EPERM},
    {"ENOSPC", ENOSPC},
    {"EDQUOT", EDQUOT},
    {"EROFS", EROFS},
    {"EIO", EIO},
    {"EXDEV", EXDEV},
    {"ENAMETOOLONG", ENAMETOOLONG},
    {"EBUSY", EBUSY},
    {"ETXTBSY", ETXTBSY},
    {"ELOOP", ELOOP},
    {"EMFILE", EMFILE},
    {"ENOTDIR", ENOTDIR},
    {"EISDIR", EISDIR},
    {"ESTALE", ESTALE},
    {"ETIMEDOUT", ETIMEDOUT},
    {"EHOSTDOWN", EHOSTDOWN},
    {"ECONNRESET", ECONNRESET},
};

} // namespace

TEST(SystemErrors, EachCommonErrorHasASentenceOfItsOwnInJapanese) {
    QSet<QString> seen;
    for (const Row& row : kCommon) {
        SCOPED_TRACE(row.name);
        const QString sentence = SystemErrors::sentence(row.error);
        EXPECT_FALSE(sentence.isEmpty());
        // The other checks would let the fallback through: it holds no ASCII letters, and its
        // number makes it different for each error.
        EXPECT_FALSE(sentence.contains(QStringLiteral("エラー番号"))) << "not the fallback";
        EXPECT_FALSE(hasAsciiLetter(sentence)) << sentence.toStdString();
        // Of two errors with the same sentence the first passes and the second is reported, under
        // the second one's name.
        EXPECT_FALSE(seen.contains(sentence)) << "shared with another error";
        seen.insert(sentence);
    }
}

TEST(SystemErrors, AnyOtherErrorReadsByItsNumber) {
    // EPIPE and ENXIO are real errors without a sentence of their own; 0 means no error at all and
    // still gets a number.
    for (const int error : {EPIPE, ENXIO, 0, 4000}) {
        SCOPED_TRACE(error);
        EXPECT_EQ(SystemErrors::sentence(error), QStringLiteral("エラー番号 %1").arg(error));
    }
}

TEST(SystemErrors, AReasonFollowsTheStepThatFailed) {
    // The reason goes in full-width brackets directly after the step, with no space between.
    EXPECT_EQ(SystemErrors::withReason(QStringLiteral("コピー先に書き込めません"), ENOSPC),
              QStringLiteral("コピー先に書き込めません（ディスクの空き容量が足りません）"));
}
