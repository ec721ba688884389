/*
 * Drives the XCOPY option dialog through its real event loop and checks the text it returns, its
 * layout and its position. The helpers send key events straight to a widget and run a step while
 * ShowEx blocks, which works only because the step is queued before the call. Every return path
 * takes the /D switches out, so results are compared with the stripped text. The fixture supplies
 * a shown owner window, from which the dialog takes its icon and its position.
 */
#include "update/frmXOption.h"

#include "components/geometry/WidgetTwips.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// A match is removed and the scan goes on behind it, without looking again at what has been
// joined. In "//DD" the first slash stays, "/D" goes and the last D stays, giving "/D"; a repeated
// pass would leave nothing. Blanks around a removed switch are kept.
TEST(StripDOption, OnePassLeftToRight) {
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {
        {"/Y /D", "/Y "}, {"/d/Y", "/Y"},   {"//DD", "/D"}, {"/D:1-1-99", ":1-1-99"},
        {"", ""},         {"/E /D", "/E "}, {"/D/d/D", ""}, {"/", "/"},
        {"D/", "D/"},     {"/DD/", "D/"},   {"/Y", "/Y"},   {"/d", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StripDOption(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
    // Only the ASCII letter is taken.
    EXPECT_EQ(StripDOption(QString::fromUtf8("／Ｄ /Ｄ")), QString::fromUtf8("／Ｄ /Ｄ"));
}

// sendEvent delivers at once and to this widget, whatever has the focus, so the effect is there
// when the call returns.
void press(QWidget* target, int key, const QString& text = QString()) {
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

// The key code is 0 because the line edit inserts the event's text, not its key.
void type(QWidget* target, const QString& text) {
    for (const QChar c : text)
        press(target, 0, QString(c));
}

// Runs `whileOpen` once the dialog's own event loop runs, then calls ShowEx.
QString showWith(frmXOption& dialog, QWidget* owner, const QString& option,
                 const std::function<void()>& whileOpen) {
    // Tells a step that ran from a ShowEx that returned without ever running its loop, in which
    // case the checks in the step would be passed over silently.
    bool ran = false;
    // Queued before ShowEx, which does not return until the dialog closes; a zero timer fires once
    // that inner loop handles events.
    QTimer::singleShot(0, &dialog, [&] {
        ran = true;
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.isModal());
        whileOpen();
        // Whatever the step did, the dialog must close for the test to go on.
        if (dialog.isVisible())
            dialog.reject();
    });
    const QString result = dialog.ShowEx(owner, option);
    EXPECT_TRUE(ran);
    return result;
}

class XOptionDialog : public ::testing::Test {
protected:
    void SetUp() override {
        // A real icon has a cache key of its own, so comparing keys shows that the dialog took
        // this very icon.
        owner.setWindowIcon(QIcon(QPixmap(16, 16)));
        owner.resize(400, 300);
        owner.move(120, 60);
        owner.show();
    }

    QWidget owner;
    // Declared after its parent and so destroyed first; in the other order the owner would delete
    // a child that is not on the heap.
    frmXOption dialog{&owner};
};

TEST_F(XOptionDialog, Composition) {
    // Design sizes are in twips, 1/1440 inch, so at 96 dpi 15 twips make a pixel and 4725 twips
    // are 315 pixels.
    auto px = [&](int twips) { return Twips::toPixels(twips, &dialog); };
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("XCOPYオプション"));
    // The main window's type, and in a type small enough the design rectangles as they are; only
    // the text box is as tall as the style makes any text box, and the buttons move down by that.
    EXPECT_EQ(dialog.font().families().value(0), QStringLiteral("ＭＳ Ｐゴシック"));
    EXPECT_EQ(dialog.font().pointSize(), 9);
    QFont small = dialog.font();
    small.setPointSize(6);
    dialog.setFont(small);
    // With a design height of 21 pixels and a size hint of 24, the box is 24 high and everything
    // below it moves down by 3.
    const int boxHeight = std::max(px(315), dialog.txtOption->sizeHint().height());
    const int down = boxHeight - px(315);
    EXPECT_EQ(dialog.minimumSize(), QSize(px(4725), px(1605) + down));
    EXPECT_EQ(dialog.maximumSize(), dialog.minimumSize());
    const Qt::WindowFlags flags = dialog.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    EXPECT_EQ(dialog.lblMsg->geometry(), QRect(px(225), px(225), px(4440), px(390)));
    EXPECT_EQ(dialog.txtOption->geometry(), QRect(px(150), px(750), px(4440), boxHeight));
    EXPECT_EQ(dialog.cmdOK->geometry(), QRect(px(1950), px(1200) + down, px(1290), px(315)));
    EXPECT_EQ(dialog.cmdCancel->geometry(), QRect(px(3300), px(1200) + down, px(1290), px(315)));
    EXPECT_EQ(dialog.lblMsg->text(),
              QStringLiteral("バッチ作成時のXCOPYコマンドのオプションを設定します。\n"
                             "/Dは無条件に追加されます。"));
    EXPECT_EQ(dialog.cmdOK->text(), "OK");
    EXPECT_EQ(dialog.cmdCancel->text(), QStringLiteral("キャンセル"));
    EXPECT_TRUE(dialog.cmdOK->isDefault());
    EXPECT_EQ(dialog.lblMsg->focusPolicy(), Qt::NoFocus);
    // Tab has to go from the text box to OK and then to Cancel.
    EXPECT_EQ(dialog.txtOption->nextInFocusChain(), dialog.cmdOK);
    EXPECT_EQ(dialog.cmdOK->nextInFocusChain(), dialog.cmdCancel);
}

// Exact positions depend on the font here, so apart from the fixed left and top edges the checks
// compare the controls with each other and with their size hints.
TEST_F(XOptionDialog, GrowsToALargerTypeKeepingOrderAndAlignment) {
    auto px = [&](int twips) { return Twips::toPixels(twips, &dialog); };
    QFont large(QStringLiteral("DejaVu Sans"));
    large.setPointSize(12);
    dialog.setFont(large);
    const QRect label = dialog.lblMsg->geometry();
    const QRect box = dialog.txtOption->geometry();
    const QRect ok = dialog.cmdOK->geometry();
    const QRect cancel = dialog.cmdCancel->geometry();
    for (const QWidget* control : std::initializer_list<const QWidget*>{
             dialog.lblMsg, dialog.txtOption, dialog.cmdOK, dialog.cmdCancel}) {
        EXPECT_GE(control->height(), control->sizeHint().height());
        EXPECT_TRUE(dialog.rect().contains(control->geometry()));
    }
    EXPECT_GE(label.width(), dialog.lblMsg->sizeHint().width());
    EXPECT_GE(ok.width(), dialog.cmdOK->sizeHint().width());
    EXPECT_GE(cancel.width(), dialog.cmdCancel->sizeHint().width());
    EXPECT_GT(dialog.width(), px(4725)) << "the message needs more than the design width";
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize()) << "still a fixed size";

    EXPECT_EQ(label.topLeft(), QPoint(px(225), px(225)));
    EXPECT_EQ(box.left(), px(150));
    EXPECT_GT(box.top(), label.bottom());
    EXPECT_GT(ok.top(), box.bottom());
    EXPECT_EQ(ok.top(), cancel.top());
    EXPECT_LT(ok.right(), cancel.left());
    // In the design both edges are at 4590 twips: 3300 + 1290 for the button and 150 + 4440 for
    // the box.
    EXPECT_EQ(cancel.right(), box.right()) << "the buttons stay right-aligned under the box";
    // Uses x + width because QRect::right() is one less than the true edge. The design margin is
    // 4725 - 4665 = 60 twips.
    EXPECT_EQ(dialog.width() - (label.x() + label.width()), px(4725) - px(4665))
        << "the right margin stays";
}

TEST_F(XOptionDialog, OkReturnsTheEditedTextWithoutD) {
    const QString result = showWith(dialog, &owner, "/E", [&] {
        EXPECT_EQ(dialog.focusWidget(), dialog.txtOption);
        EXPECT_EQ(dialog.txtOption->text(), "/E");
        // The owner's corner, as set by the fixture.
        EXPECT_EQ(dialog.pos(), QPoint(120, 60));
        EXPECT_EQ(dialog.windowIcon().cacheKey(), owner.windowIcon().cacheKey());
        dialog.txtOption->setText("/Y /D");
        dialog.cmdOK->click();
    });
    EXPECT_EQ(result, "/Y ");
}

TEST_F(XOptionDialog, EnterPressesOk) {
    const QString result = showWith(dialog, &owner, "", [&] {
        type(dialog.txtOption, "/d/Y");
        press(dialog.txtOption, Qt::Key_Return);
    });
    EXPECT_EQ(result, "/Y");
}

// All three ways drop the typed "/Y" and return the text ShowEx was given, yet still without its
// /D: "/E /D" comes back as "/E ".
TEST_F(XOptionDialog, CancelEscAndCloseBoxKeepTheGivenText) {
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"cancel", [&] { dialog.cmdCancel->click(); }},
        {"esc", [&] { press(dialog.txtOption, Qt::Key_Escape); }},
        {"close box", [&] { dialog.close(); }},
    };
    for (const auto& [name, closeIt] : ways) {
        SCOPED_TRACE(name);
        const QString result = showWith(dialog, &owner, "/E /D", [&] {
            dialog.txtOption->setText("/Y");
            closeIt();
            EXPECT_FALSE(dialog.isVisible());
        });
        EXPECT_EQ(result, "/E ");
    }
}

// One dialog object serves both calls, so the "/Y" accepted in the first must not show up in the
// second.
TEST_F(XOptionDialog, EachCallStartsFromTheGivenText) {
    showWith(dialog, &owner, "", [&] {
        dialog.txtOption->setText("/Y");
        dialog.cmdOK->click();
    });
    showWith(dialog, &owner, "/Q", [&] { EXPECT_EQ(dialog.txtOption->text(), "/Q"); });
}

// Each axis is limited on its own: an owner at (-40, 70) puts the dialog at (0, 70), not at (0,
// 0).
TEST_F(XOptionDialog, PlacedAtTheOwnerCornerKeptAtZero) {
    const struct {
        QPoint owner;
        QPoint dialog;
    } cases[] = {
        {{-40, -25}, {0, 0}}, {{-40, 70}, {0, 70}}, {{90, -5}, {90, 0}}, {{300, 200}, {300, 200}}};
    for (const auto& c : cases) {
        owner.move(c.owner);
        // If the platform places the owner elsewhere, the expected positions mean nothing, so the
        // test stops here.
        ASSERT_EQ(owner.frameGeometry().topLeft(), c.owner);
        QPoint shownAt;
        showWith(dialog, &owner, "", [&] { shownAt = dialog.pos(); });
        EXPECT_EQ(shownAt, c.dialog) << c.owner.x() << "," << c.owner.y();
    }
}

} // namespace
