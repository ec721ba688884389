/*
 * Checks message boxes against a table of styles, where each row pairs a style number with the
 * icon, buttons, captions and answers it must give. A box comes from createBox, is driven by a
 * key, a close or a click, and its result() then goes through answerOf together with the same
 * style to become the answer number. Captions are compared in Japanese, so the translations have
 * to be installed before the first box is built. Show and ShowAbout are tested with scripted
 * answers instead of boxes.
 */
#include "components/application/MessageDialogs.h"

#include "AppInfo.h"
#include "components/application/Translations.h"
#include "support/ScriptedDialogs.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QMimeDatabase>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

// The lists buttons and texts run in parallel: texts[i] is looked for on buttons[i]. The order
// matters too, because a later test clicks the first button and expects 6 for Yes and 1 otherwise.
struct StyleRow {
    const char* name;
    int style;
    QMessageBox::Icon icon;
    QList<QMessageBox::StandardButton> buttons;
    QStringList texts; // the Japanese captions of those buttons
    QMessageBox::StandardButton escape;
    // Expected both for the Esc key and for closing the window. A box with OK alone gives 1, as OK
    // is then its escape button.
    int escapeAnswer;
    int enterAnswer;
};

// The style numbers add up from parts: 65 is 64 + 1 and 49 is 48 + 1, where the 1 adds Cancel and
// 64 or 48 picks the icon. 68 is 64 + 4, which gives Yes and No. Adding 256 changes only the
// default button, so Enter answers 7 instead of 6.
const StyleRow kStyles[] = {
    {"information", 64, QMessageBox::Information, {QMessageBox::Ok}, {"OK"}, QMessageBox::Ok, 1, 1},
    {"exclamation", 48, QMessageBox::Warning, {QMessageBox::Ok}, {"OK"}, QMessageBox::Ok, 1, 1},
    {"ok cancel",
     65,
     QMessageBox::Information,
     {QMessageBox::Ok, QMessageBox::Cancel},
     {"OK", "キャンセル"},
     QMessageBox::Cancel,
     2,
     1},
    {"warning ok cancel",
     49,
     QMessageBox::Warning,
     {QMessageBox::Ok, QMessageBox::Cancel},
     {"OK", "キャンセル"},
     QMessageBox::Cancel,
     2,
     1},
    {"yes no",
     68,
     QMessageBox::Information,
     {QMessageBox::Yes, QMessageBox::No},
     {"はい", "いいえ"},
     QMessageBox::No,
     7,
     6},
    {"yes no, no by default",
     68 + 256,
     QMessageBox::Information,
     {QMessageBox::Yes, QMessageBox::No},
     {"はい", "いいえ"},
     QMessageBox::No,
     7,
     7},
};

class MessageDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_TRUE(installJapaneseTranslations()); }
};

} // namespace

TEST_F(MessageDialogsTest, EachStyleBuildsItsIconAndJapaneseButtons) {
    for (const StyleRow& row : kStyles) {
        SCOPED_TRACE(row.name);
        // The "<b>" has to come back as typed and the format has to be plain text, or a message
        // holding markup characters would be rendered instead of shown.
        const auto box = MessageDialogs::createBox(nullptr, "本文 <b>", row.style, "Zelvo");
        EXPECT_EQ(box->icon(), row.icon);
        EXPECT_EQ(box->windowTitle(), "Zelvo");
        EXPECT_EQ(box->text(), "本文 <b>");
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->buttons().size(), row.buttons.size());
        for (qsizetype i = 0; i < row.buttons.size(); ++i) {
            QAbstractButton* button = box->button(row.buttons[i]);
            // Leaves the test before the next line would use a null button.
            ASSERT_NE(button, nullptr);
            // Looks for the word inside the caption, since a caption may also carry a mnemonic.
            EXPECT_TRUE(button->text().contains(row.texts[i])) << button->text().toStdString();
        }
        EXPECT_EQ(box->escapeButton(), box->button(row.escape));
    }
}

// The boxes are shown without a modal loop, so the keys reach them without waiting for one.
TEST_F(MessageDialogsTest, EscapeAndTheCloseBoxAnswerCancelOrNo) {
    for (const StyleRow& row : kStyles) {
        SCOPED_TRACE(row.name);
        {
            const auto box = MessageDialogs::createBox(nullptr, "text", row.style, QString());
            box->show();
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(box.get(), &escape);
            EXPECT_FALSE(box->isVisible());
            EXPECT_EQ(MessageDialogs::answerOf(row.style, box->result()), row.escapeAnswer);
        }
        {
            const auto box = MessageDialogs::createBox(nullptr, "text", row.style, QString());
            box->show();
            // Needs a box of its own, as the one above already has a result. QMessageBox answers a
            // close with its escape button.
            box->close();
            EXPECT_EQ(MessageDialogs::answerOf(row.style, box->result()), row.escapeAnswer);
        }
    }
}

TEST_F(MessageDialogsTest, EnterPressesTheDefaultButton) {
    for (const StyleRow& row : kStyles) {
        SCOPED_TRACE(row.name);
        const auto box = MessageDialogs::createBox(nullptr, "text", row.style, QString());
        box->show();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QCoreApplication::sendEvent(box.get(), &enter);
        EXPECT_FALSE(box->isVisible());
        EXPECT_EQ(MessageDialogs::answerOf(row.style, box->result()), row.enterAnswer);
    }
}

TEST_F(MessageDialogsTest, PressedButtonsAnswerWithTheirNumbers) {
    struct Row {
        int style;
        QMessageBox::StandardButton pressed;
        int answer;
    };
    const Row rows[] = {
        {68, QMessageBox::Yes, 6},
        {68, QMessageBox::No, 7},
        {65, QMessageBox::Ok, 1},
        {65, QMessageBox::Cancel, 2},
        {64, QMessageBox::Ok, 1},
        {48, QMessageBox::Ok, 1},
        // Not a button of the box, as when it is closed from outside: the Esc answer.
        {68, QMessageBox::NoButton, 7},
        {68, QMessageBox::Ok, 7},
        {65, QMessageBox::Yes, 2},
    };
    // No box is built here: answerOf maps a style and a button by itself, so 68 with OK falls back
    // on 7 and 65 with Yes on 2.
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.style << " " << int(row.pressed));
        EXPECT_EQ(MessageDialogs::answerOf(row.style, row.pressed), row.answer);
    }
    for (const StyleRow& row : kStyles) {
        SCOPED_TRACE(row.name);
        const auto box = MessageDialogs::createBox(nullptr, "text", row.style, QString());
        box->show();
        box->button(row.buttons.first())->click();
        const int expected = row.buttons.first() == QMessageBox::Yes ? 6 : 1;
        EXPECT_EQ(MessageDialogs::answerOf(row.style, box->result()), expected);
    }
    // An unknown style is shown as plain information.
    EXPECT_EQ(MessageDialogs::createBox(nullptr, "t", 12345, "")->icon(), QMessageBox::Information);
}

TEST_F(MessageDialogsTest, TheSeamAnswersShowAndShowAbout) {
    // The script is used up in call order: the first Show gets 6, the second 2. ShowAbout returns
    // nothing to check, but is recorded as the third call, with style 0.
    ScriptedDialogs dialogs({6, 2});
    EXPECT_EQ(MessageDialogs::Show(nullptr, "検索中です。", 68, "Zelvo"), 6);
    EXPECT_EQ(MessageDialogs::Show(nullptr, "コピーしますか？", 65, ""), 2);
    MessageDialogs::ShowAbout(nullptr, QCoreApplication::instance(), QString());
    // The indexing below relies on exactly three recorded calls.
    ASSERT_EQ(dialogs.calls().size(), 3);
    EXPECT_EQ(dialogs.calls()[0].message, "検索中です。");
    EXPECT_EQ(dialogs.calls()[0].style, 68);
    EXPECT_EQ(dialogs.calls()[0].title, "Zelvo");
    EXPECT_EQ(dialogs.calls()[1].title, "");
    EXPECT_EQ(dialogs.calls()[2].style, 0);
    const QString about = dialogs.calls()[2].message;
    EXPECT_TRUE(about.startsWith(QString::fromUtf8(AppInfo::AppTitle) + "\n"))
        << about.toStdString();
    EXPECT_TRUE(about.endsWith(QStringLiteral("Version %1.%2.%3")
                                   .arg(AppInfo::VersionMajor)
                                   .arg(AppInfo::VersionMinor)
                                   .arg(AppInfo::VersionRevision)))
        << about.toStdString();
    EXPECT_TRUE(MessageDialogs::aboutText("extra line").endsWith("\nextra line"));
}

TEST_F(MessageDialogsTest, FileTypesAreNamedInJapaneseWhateverTheSystemLocale) {
    // MIME type comments are chosen by the default locale, so this is the condition for the
    // Japanese name below.
    EXPECT_EQ(QLocale().language(), QLocale::Japanese);
    EXPECT_EQ(QMimeDatabase().mimeTypeForName("text/plain").comment(), "平文テキストドキュメント");
}
