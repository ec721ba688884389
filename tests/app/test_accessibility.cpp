// What assistive tools read and hear of the main window's status panels: each panel's current
// text, its role beside it, and a change of the message as it happens.
#include "app/frmZelvo.h"
#include "components/views/StatusBar.h"
#include "support/WindowTestSupport.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QtGui/private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

namespace {

using Heard = std::pair<QAccessible::Event, QObject*>;
QList<Heard> heard;

void hear(QAccessibleEvent* event) {
    heard.append({event->type(), event->object()});
}

// Listens as a screen reader does. Events reach a handler only while the platform's
// accessibility is on, which only a connected assistive tool turns on outside a test.
class Listening final {
public:
    Listening() {
        m_platform = QGuiApplicationPrivate::platformIntegration()->accessibility();
        if (m_platform != nullptr) {
            m_wasActive = m_platform->isActive();
            m_platform->setActive(true);
        }
        heard.clear();
        m_previous = QAccessible::installUpdateHandler(hear);
    }
    ~Listening() {
        QAccessible::installUpdateHandler(m_previous);
        if (m_platform != nullptr)
            m_platform->setActive(m_wasActive);
    }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

    bool on() const { return m_platform != nullptr && QAccessible::isActive(); }

private:
    QPlatformAccessibility* m_platform = nullptr;
    bool m_wasActive = false;
    QAccessible::UpdateHandler m_previous = nullptr;
};

QString accessible(QWidget* widget, QAccessible::Text text) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    return face != nullptr ? face->text(text) : QString("<none>");
}

class AccessibilityTest : public WindowTestSupport::WindowTest {};

TEST_F(AccessibilityTest, EachPanelIsReadAsItsTextWithItsRoleBeside) {
    frmZelvo& w = open();
    const struct {
        const char* name;
        Panel key;
        const char* role;
        QString text;
    } panels[] = {{"Info", Panel::Info, "メッセージ", "ファイル検索終了"},
                  {"Count", Panel::Count, "検索ファイル数", "0"},
                  {"Folder", Panel::Folder, "比較対象フォルダ", QDir::homePath()},
                  {"Find", Panel::Find, "検索フォルダ", QDir::homePath()}};
    QList<const QLabel*> keyed;
    for (const auto& p : panels) {
        SCOPED_TRACE(p.name);
        QLabel* label = w.panel(p.key);
        keyed.append(label);
        EXPECT_EQ(label->text(), p.text);
        EXPECT_EQ(accessible(label, QAccessible::Name), p.text);
        EXPECT_EQ(accessible(label, QAccessible::Value), p.text);
        EXPECT_EQ(accessible(label, QAccessible::Description), QString::fromUtf8(p.role));
    }
    // A panel with nothing to show still says what it is.
    w.SetInfoText(QString());
    EXPECT_EQ(accessible(w.panel(frmZelvo::Panel::Info), QAccessible::Name), "メッセージ");
    // The fixed first panels read as their own text.
    int fixed = 0;
    for (QLabel* label : w.findChildren<QLabel*>()) {
        if (label->objectName().isEmpty() && !keyed.contains(label)) {
            EXPECT_EQ(accessible(label, QAccessible::Name), label->text());
            ++fixed;
        }
    }
    EXPECT_EQ(fixed, 3);
}

TEST_F(AccessibilityTest, AChangeOfTheMessageIsHeardAndReadAnew) {
    frmZelvo& w = open();
    QLabel* info = w.panel(frmZelvo::Panel::Info);
    {
        Listening listening;
        ASSERT_TRUE(listening.on());
        w.ShowInfo("検索中...");
        EXPECT_EQ(std::count(heard.begin(), heard.end(), Heard(QAccessible::NameChanged, info)), 1);
        EXPECT_EQ(accessible(info, QAccessible::Name), "検索中...");
        w.ShowInfo("検索終了");
        EXPECT_EQ(std::count(heard.begin(), heard.end(), Heard(QAccessible::NameChanged, info)), 2);
        EXPECT_EQ(accessible(info, QAccessible::Name), "検索終了");
    }
}

} // namespace
