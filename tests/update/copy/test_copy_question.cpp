// The copy's opening question: where it writes, how much, and a warning for another folder.
#include "update/copy/CopyQuestion.h"

#include <gtest/gtest.h>

TEST(CopyQuestionTest, NamesTheFolderThePairsAndAnOtherFolder) {
    struct Case {
        const char* name;
        QString searched;
        QString message;
        bool otherFolder;
    };
    // The cases differ only in the searched folder; a mismatch adds one line to the message and
    // sets the flag.
    const Case cases[] = {
        {"the searched folder", "/work", "コピーを開始します\nコピー先: /work\n2 件、合計 1.5 KB",
         false},
        {"another folder picked since", "/old",
         "コピーを開始します\nコピー先: /work\n2 件、合計 1.5 KB\n"
         "検索した比較対象 (/old) と違うフォルダです。",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The count of 2 comes from the lists, while the size is handed over as finished text.
        const CopyQuestion::Text text =
            CopyQuestion::Build("/work", c.searched, {"/new/a.txt", "/new/x/B.TXT"},
                                {"/work/a.txt", "/work/b.txt"}, "1.5 KB");
        EXPECT_EQ(text.message, c.message);
        EXPECT_EQ(text.otherFolder, c.otherFolder);
        // Sources and targets are matched by position, and B.TXT beside b.txt shows that each name
        // keeps its own case.
        EXPECT_EQ(text.details, "/new/a.txt → /work/a.txt\n/new/x/B.TXT → /work/b.txt");
    }
}
