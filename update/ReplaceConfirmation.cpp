/*
 * Words the question whether to replace a file and gets one of five answers to it, from a modal
 * dialog or from a handler set in its place. Every way out of the dialog stores an answer before
 * it closes, so answer() can be read as soon as exec() returns.
 */
#include "update/ReplaceConfirmation.h"

#include "components/files/paths/FileNames.h"

#include "components/files/paths/TimeText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The locale is fixed, so digits are grouped the same way on every desktop: 1234567 reads
// 1,234,567.
QString sizeText(qint64 bytes) {
    return QLocale(QLocale::Japanese, QLocale::Japan).toString(bytes) + QStringLiteral(" バイト");
}

QString fileLines(const QString& heading, const QString& path, qint64 size,
                  const QDateTime& modified) {
    // One arg() call with all four values fills the places in a single pass, so a path that
    // contains "%3" stays as it is. Chained calls would replace it.
    return QStringLiteral("%1\n    %2\n    %3    %4")
        .arg(heading, path, sizeText(size), timeText(modified));
}

ShellTools::ReplaceHandler& replaceHandler() {
    static ShellTools::ReplaceHandler current;
    return current;
}

} // namespace

QString ReplaceQuestionText(const ReplaceQuestion& question) {
    const QString name = FileNames::displayText(FileNames::nameOf(question.target));
    // Times are compared in whole seconds: 12:00:05.100 and 12:00:05.900 count as the same. Any
    // other difference is worded as a newer target, so the question fits only targets that are not
    // older.
    const bool sameTime =
        question.targetModified.toSecsSinceEpoch() == question.sourceModified.toSecsSinceEpoch();
    const QString headline =
        sameTime
            ? QStringLiteral("「%1」は既にあり、コピー元と同じ日時です。置き換えますか?")
            : QStringLiteral("「%1」は既にあり、コピー元より新しいファイルです。置き換えますか?");
    // The name goes into the headline before the paths are appended, so a "%1" in a path is not
    // taken for a place to fill.
    return headline.arg(name) + QStringLiteral("\n\n") +
           fileLines(QStringLiteral("置き換えられるファイル:"),
                     FileNames::displayText(question.target), question.targetSize,
                     question.targetModified) +
           QStringLiteral("\n\n") +
           fileLines(QStringLiteral("コピー元:"), FileNames::displayText(question.source),
                     question.sourceSize, question.sourceModified);
}

ReplaceConfirmation::ReplaceConfirmation(const ReplaceQuestion& question, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle(QStringLiteral("上書きの確認"));
    m_message = new QLabel(ReplaceQuestionText(question), this);
    // File names are shown as they are, never read as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);

    struct Choice {
        ReplaceAnswer answer;
        const char16_t* text;
    };
    // The order here is only the order on screen; m_buttons is indexed by the answer's value,
    // which must stay below its size of 5.
    static constexpr Choice choices[] = {
        {ReplaceAnswer::Yes, u"はい"},          {ReplaceAnswer::YesToAll, u"すべてはい"},
        {ReplaceAnswer::No, u"いいえ"},         {ReplaceAnswer::NoToAll, u"すべていいえ"},
        {ReplaceAnswer::Cancel, u"キャンセル"},
    };
    // The buttons keep this order on every desktop, the order the shell's question has.
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    for (const Choice& choice : choices) {
        auto* button = new QPushButton(QString::fromUtf16(choice.text), this);
        // An auto-default button takes over Enter when it gets the focus, which would undo the
        // default set below.
        button->setAutoDefault(false);
        buttons->addWidget(button);
        m_buttons[size_t(choice.answer)] = button;
        const ReplaceAnswer answer = choice.answer;
        connect(button, &QPushButton::clicked, this, [this, answer] {
            // The answer is stored first because done() ends exec(). done() does not pass through
            // reject(), so the answer is not overwritten.
            m_answer = answer;
            done(answer == ReplaceAnswer::Cancel ? Rejected : Accepted);
        });
    }
    // Enter keeps the target: replacing newer content takes a deliberate choice.
    m_buttons[size_t(ReplaceAnswer::No)]->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_message);
    layout->addLayout(buttons);
    // The dialog keeps to the size its text needs and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

QString ReplaceConfirmation::message() const {
    return m_message->text();
}

QPushButton* ReplaceConfirmation::button(ReplaceAnswer answer) const {
    return m_buttons[size_t(answer)];
}

// Esc and the close box end here without a button click, so the answer is set here.
void ReplaceConfirmation::reject() {
    m_answer = ReplaceAnswer::Cancel;
    QDialog::reject();
}

namespace ShellTools {

ReplaceAnswer AskReplace(QWidget* owner, const ReplaceQuestion& question) {
    if (replaceHandler())
        return replaceHandler()(owner, question);
    ReplaceConfirmation dialog(question, owner);
    dialog.exec();
    return dialog.answer();
}

void SetReplaceHandler(ReplaceHandler handler) {
    // An empty handler makes AskReplace() open the dialog again.
    replaceHandler() = std::move(handler);
}

} // namespace ShellTools
