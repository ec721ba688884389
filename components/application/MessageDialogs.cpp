/*
 * Turns numeric message styles into Qt message boxes and the pressed button back into an answer
 * number. Show and ShowAbout first look for a handler, which replaces the dialog entirely;
 * otherwise Show builds the box with createBox, runs it modally and maps the result with answerOf.
 * createBox and answerOf both take their layout from layoutOf, so the buttons offered and the
 * answers accepted agree as long as both get the same style.
 */
#include "components/application/MessageDialogs.h"

#include "AppInfo.h"
#include "components/application/process/AppVersion.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

namespace MessageDialogs {

namespace {

// Built on first use and empty until SetHandler fills it; an empty function tests as false, which
// lets the real dialogs open.
Handler& handler() {
    static Handler current;
    return current;
}

struct StyleLayout {
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    // Pressed by Esc and the close box, and the fallback of answerOf for a result that is not one
    // of the buttons.
    QMessageBox::StandardButton escapeButton;
};

StyleLayout buttonsOf(int style) {
    switch (style) {
    case StyleExclamation:
        return {QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
    case StyleOkCancel:
        return {QMessageBox::Information, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                QMessageBox::Cancel};
    case StyleWarningOkCancel:
        return {QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
                QMessageBox::Cancel};
    case StyleYesNo:
        return {QMessageBox::Information, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
                QMessageBox::No};
    case StyleInformation:
    default:
        return {QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok};
    }
}

StyleLayout layoutOf(int style) {
    // The flag is taken off before the lookup and applied after it: 68 + 256 = 324 finds the
    // Yes/No layout and makes No the default. With a lone OK both buttons are the same, so the
    // flag changes nothing.
    StyleLayout layout = buttonsOf(style & ~DefaultSecond);
    if (style & DefaultSecond)
        layout.defaultButton = layout.escapeButton;
    return layout;
}

int numberOf(QMessageBox::StandardButton button) {
    switch (button) {
    case QMessageBox::Ok:
        return AnswerOk;
    case QMessageBox::Cancel:
        return AnswerCancel;
    case QMessageBox::Yes:
        return AnswerYes;
    case QMessageBox::No:
        return AnswerNo;
    default:
        return 0;
    }
}

} // namespace

std::unique_ptr<QMessageBox> createBox(QWidget* owner, const QString& message, int style,
                                       const QString& title) {
    const StyleLayout layout = layoutOf(style);
    auto box = std::make_unique<QMessageBox>(layout.icon, title, message, layout.buttons, owner);
    box->setDefaultButton(layout.defaultButton);
    box->setEscapeButton(layout.escapeButton);
    // The messages are plain text with their own line breaks; never read them as markup.
    box->setTextFormat(Qt::PlainText);
    return box;
}

int answerOf(int style, int button) {
    const StyleLayout layout = layoutOf(style);
    const auto pressed = static_cast<QMessageBox::StandardButton>(button);
    // With style 65 a result of Yes is not among the buttons, so the answer is that of Cancel, 2.
    if (layout.buttons.testFlag(pressed) && pressed != QMessageBox::NoButton)
        return numberOf(pressed);
    return numberOf(layout.escapeButton);
}

QString aboutText(const QString& extra) {
    QString text = QString::fromUtf8(AppInfo::AppTitle) + QLatin1Char('\n') + appVersionText();
    if (!extra.isEmpty())
        text += QLatin1Char('\n') + extra;
    return text;
}

int Show(QWidget* owner, const QString& message, int style, const QString& title,
         const QString& details) {
    // The handler gets the arguments as they came, and its number goes back without passing
    // through answerOf.
    if (handler())
        return handler()(owner, message, style, title, details);
    const std::unique_ptr<QMessageBox> box = createBox(owner, message, style, title);
    if (!details.isEmpty())
        box->setDetailedText(details);
    return answerOf(style, box->exec());
}

void ShowAbout(QWidget* owner, QCoreApplication* application, const QString& extra) {
    Q_UNUSED(application); // The title and version are compiled in (AppInfo).
    const QString text = aboutText(extra);
    const QString title = QStringLiteral("バージョン情報");
    if (handler()) {
        handler()(owner, text, 0, title, QString());
        return;
    }
    QMessageBox box(owner);
    box.setWindowTitle(title);
    box.setText(text);
    box.setTextFormat(Qt::PlainText);
    const QIcon icon = QApplication::windowIcon();
    // A null icon would give an empty pixmap, so the stock information icon stands in.
    if (icon.isNull())
        box.setIcon(QMessageBox::Information);
    else
        box.setIconPixmap(icon.pixmap(64, 64));
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void SetHandler(Handler handler_) {
    // Setting an empty handler brings the real dialogs back.
    handler() = std::move(handler_);
}

} // namespace MessageDialogs
