// A search of thousands of rows through the real main window, over real files: the rows of a few
// folders read the same, cell by cell, as when a small search found them alone, though the large
// one adds most rows in batches.
#include "app/frmZelvo.h"
#include "components/views/DirTreeView.h"
#include "search/ResultList.h"
#include "search/ResultModel.h"
#include "support/TempTree.h"
#include "support/WindowTestSupport.h"

#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace {

constexpr int kBulkFolders = 30;
constexpr int kBulkFiles = 120; // per folder: the rows span blocks, batches and key groups

class LargeSearchTest : public WindowTestSupport::WindowTest {
protected:
    // Every cell of each row, by the row's key, once the search and its notes have ended.
    std::map<QString, QStringList> search(const QString& target, const QString& root) {
        open();
        EXPECT_TRUE(window->trvFolder->setPath(target));
        EXPECT_TRUE(window->trvFind->setPath(root));
        window->StartCommand();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !window->lsvFind->isCheckingContent(); }, 20000));
        QCoreApplication::processEvents(); // the check's last results
        ResultList& list = *window->lsvFind;
        const ResultModel& model = *list.resultModel();
        std::map<QString, QStringList> rows;
        for (qsizetype i = 0; i < list.rowCount(); ++i) {
            QStringList cells = {list.rowText(i), list.isChecked(i) ? "checked" : "clear"};
            for (int column = 0; column < ResultModel::ColumnCount; ++column) {
                const QModelIndex at = model.index(int(i), column);
                cells << at.data().toString() << at.data(Qt::ToolTipRole).toString();
            }
            for (int subItem = 1; subItem < ResultModel::ColumnCount; ++subItem)
                cells << list.subItemText(i, subItem);
            cells << QString::number(list.smallImage(list.smallIconOf(i)).cacheKey())
                  << QString::number(list.largeImage(list.largeIconOf(i)).cacheKey());
            EXPECT_TRUE(rows.emplace(list.rowKey(i), cells).second) << "one row per file";
        }
        EXPECT_EQ(count(), QString::number(list.rowCount()));
        return rows;
    }
};

TEST_F(LargeSearchTest, RowsReadTheSameAsInASmallSearch) {
    TempTree tree;
    // The few: kinds of their own, namesakes in several folders (candidates), some with their
    // target's bytes, one of them as old as its target.
    const char* const few[] = {"a.txt", "b.csv", "日本.txt", "Makefile"};
    for (const char* name : few)
        tree.file(QString("target/") + name, "same", TempTree::at(10, 0, 0));
    for (int folder = 0; folder < 3; ++folder) {
        for (int n = 0; n < 4; ++n) {
            const QByteArray content = (folder + n) % 2 ? "same" : QByteArray(folder * 40 + n, 'x');
            tree.file(QString("root/few/f%1/").arg(folder) + few[n], content,
                      TempTree::at(10, 0, folder == 2 && n == 3 ? 0 : 1 + folder * 7 + n));
        }
    }
    // The many: other target names, a row each in every bulk folder.
    for (int n = 0; n < kBulkFiles; ++n)
        tree.file(QString("target/n%1.dat").arg(n), {}, TempTree::at(10, 0, 0));
    for (int folder = 0; folder < kBulkFolders; ++folder) {
        for (int n = 0; n < kBulkFiles; ++n)
            tree.file(QString("root/many/m%1/n%2.dat").arg(folder).arg(n), QByteArray(n, 'y'),
                      TempTree::at(11, folder, n % 60));
    }

    const std::map<QString, QStringList> small = search(tree.path("target"), tree.path("root/few"));
    ASSERT_EQ(small.size(), 11u);
    const std::map<QString, QStringList> large = search(tree.path("target"), tree.path("root"));
    ASSERT_EQ(large.size(), small.size() + size_t(kBulkFolders * kBulkFiles));

    for (const auto& [key, cells] : small) {
        SCOPED_TRACE(key.toStdString());
        ASSERT_EQ(large.count(key), 1u);
        EXPECT_EQ(large.at(key), cells);
    }
    // The notes worked for the many too: each of them is one of its name's candidates.
    const QString many = tree.path("root/many/m7/n5.dat");
    ASSERT_EQ(large.count(many), 1u);
    EXPECT_TRUE(large.at(many)[2 + 2 * ResultModel::Notes].contains(
        QString("候補 %1/%2").arg(kBulkFolders - 7).arg(kBulkFolders)))
        << large.at(many).join(" | ").toStdString();
}

} // namespace
