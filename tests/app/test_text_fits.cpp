// Every window's texts fit their controls, in the Japanese UI type at 9 points and in a fallback
// type at 12: no label, button or text box is smaller than its text needs, none reaches past the
// controls holding it, and no toolbar button is pushed off into the toolbar's overflow.
#include "app/frmTitle.h"
#include "app/frmZelvo.h"
#include "components/application/UiFont.h"
#include "components/drives/ConnectDriveDialog.h"
#include "components/views/StatusBar.h"
#include "support/TempTree.h"
#include "support/WindowTestSupport.h"
#include "update/CopyProgressDialog.h"
#include "update/ReplaceConfirmation.h"
#include "update/frmXOption.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <functional>

namespace {

// The controls of a shown window whose text does not fit, a line each: "class 'text': why".
std::string unfit(QWidget* window) {
    if (window->layout() != nullptr)
        window->layout()->activate();
    QStringList out;
    for (QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window))
            continue;
        QSize needed;
        QString text;
        if (const auto* label = qobject_cast<QLabel*>(control)) {
            needed = label->wordWrap() ? QSize(0, label->heightForWidth(label->width()))
                                       : label->sizeHint();
            text = label->text();
        } else if (const auto* button = qobject_cast<QAbstractButton*>(control)) {
            needed = button->sizeHint();
            text = button->text();
        } else if (qobject_cast<QLineEdit*>(control) != nullptr) {
            needed = QSize(0, control->sizeHint().height()); // what is typed scrolls across
        } else {
            continue;
        }
        const QString name =
            QString("%1 '%2'").arg(control->metaObject()->className(), text.left(20));
        if (needed.width() > control->width() || needed.height() > control->height()) {
            out << QString("%1: %2x%3 for %4x%5")
                       .arg(name)
                       .arg(control->width())
                       .arg(control->height())
                       .arg(needed.width())
                       .arg(needed.height());
        }
        for (QWidget* holder = control->parentWidget(); holder != nullptr;
             holder = holder == window ? nullptr : holder->parentWidget()) {
            if (!holder->rect().contains(QRect(control->mapTo(holder, QPoint()), control->size())))
                out << QString("%1: reaches past %2").arg(name, holder->metaObject()->className());
        }
    }
    return out.join(u'\n').toStdString();
}

struct TypeRow {
    const char* name;
    std::function<QFont()> font;
};

QFont fallback12() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(12);
    return font;
}

const TypeRow kTypes[] = {
    {"Japanese gothic 9 pt", uiFont},
    {"fallback 12 pt", fallback12},
};

class TextFitsTest : public WindowTestSupport::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        m_saved = QApplication::font();
    }
    void TearDown() override {
        QApplication::setFont(m_saved);
        WindowTest::TearDown();
    }

    // Runs check(window name, type) for each type, the type set as the desktop's.
    void forEachType(const std::function<void(const QFont&)>& check) {
        for (const TypeRow& type : kTypes) {
            SCOPED_TRACE(type.name);
            QApplication::setFont(type.font());
            check(type.font());
        }
    }

private:
    QFont m_saved;
};

TEST_F(TextFitsTest, TheTypesAreInstalled) {
    EXPECT_TRUE(QFontInfo(uiFont()).family().contains("Gothic") ||
                QFontInfo(uiFont()).family().contains("CJK"))
        << "no Japanese gothic: " << QFontInfo(uiFont()).family().toStdString();
    EXPECT_TRUE(QFontDatabase::hasFamily("DejaVu Sans")) << "fonts-dejavu-core";
}

TEST_F(TextFitsTest, MainAndTitleWindows) {
    forEachType([&](const QFont&) {
        frmTitle title;
        title.Load();
        EXPECT_EQ(unfit(&title), "") << "title";

        frmZelvo& w = open();
        EXPECT_EQ(unfit(&w), "") << "main";
        for (QAction* action : w.tlbZelvo->actions()) {
            if (!action->isSeparator()) {
                EXPECT_TRUE(w.tlbZelvo->widgetForAction(action)->isVisible())
                    << action->text().toStdString();
            }
        }
        window.reset();
    });
}

TEST_F(TextFitsTest, TheMainWindowsBarsFollowAChangeOfTheDesktopsType) {
    QApplication::setFont(uiFont());
    frmZelvo& w = open();
    ASSERT_EQ(unfit(&w), "");
    const int paneTop = w.picFolder->y();
    QApplication::setFont(fallback12());
    // The panes begin below the taller toolbar band, and nothing is cut.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            return w.picFolder->y() > paneTop &&
                   w.clbZelvo->height() >= w.clbZelvo->sizeHint().height();
        },
        5000));
    EXPECT_EQ(unfit(&w), "");
    EXPECT_EQ(w.stbZelvo->height(), w.stbZelvo->sizeHint().height());
    EXPECT_EQ(w.stbZelvo->geometry().bottom(), w.clientArea()->height() - 1);
}

TEST_F(TextFitsTest, Dialogs) {
    forEachType([&](const QFont& type) {
        frmXOption option;
        // It keeps the main window's type of its own; the fallback row stands for a desktop on
        // which that type falls back to another, larger one.
        option.setFont(QFontInfo(type).family() == QFontInfo(uiFont()).family() ? uiFont() : type);
        option.show();
        EXPECT_EQ(unfit(&option), "") << "option dialog";

        FileCopier copier;
        CopyProgressDialog progress(&copier);
        progress.show();
        emit copier.fileStarted(0, "/tmp/new/a.txt", "/tmp/work/a.txt");
        emit copier.progress(1, 2, 1536, 3 << 20);
        EXPECT_EQ(unfit(&progress), "") << "copy progress";
        CopyReport report;
        report.failures = {{"/tmp/new/a.txt", "/tmp/work/a.txt", "読めません"}};
        report.skipped = {{"/tmp/new/b.txt", "/tmp/work/b.txt", "置き換えませんでした"}};
        report.copied = 3;
        report.trashed = 3;
        report.trashedElsewhere = 1;
        progress.showReport(report);
        EXPECT_EQ(unfit(&progress), "") << "copy report";

        ReplaceQuestion question;
        question.source = "/tmp/new/a.txt";
        question.target = "/tmp/work/a.txt";
        question.sourceModified = TempTree::at(10, 0, 0);
        question.targetModified = TempTree::at(11, 0, 0);
        ReplaceConfirmation replace(question);
        replace.show();
        EXPECT_EQ(unfit(&replace), "") << "replace question";

        ConnectDriveDialog drive(nullptr, "/bin/false");
        drive.show();
        EXPECT_EQ(unfit(&drive), "") << "network drive";
        drive.startMount(); // no location: the hint shows in the message line
        EXPECT_FALSE(drive.lblMsg->text().isEmpty());
        QApplication::processEvents();
        EXPECT_EQ(unfit(&drive), "") << "network drive";
    });
}

} // namespace
