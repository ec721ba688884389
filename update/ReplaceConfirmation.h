#pragma once

#include "update/copy/FileCopier.h"

#include <QDialog>

#include <array>
#include <functional>

class QLabel;
class QPushButton;

// The question's text: which file would be replaced, with both files' sizes and times, and
// whether the target is the newer one or of the same time.
QString ReplaceQuestionText(const ReplaceQuestion& question);

// Asks before a target that is not older than its source is replaced: Yes, Yes to all, No, No to
// all or Cancel. Esc and the close box answer Cancel, so nothing is replaced by a slip.
class ReplaceConfirmation final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ReplaceConfirmation)

public:
    explicit ReplaceConfirmation(const ReplaceQuestion& question, QWidget* parent = nullptr);

    ReplaceAnswer answer() const { return m_answer; }
    QString message() const;
    QPushButton* button(ReplaceAnswer answer) const;

    void reject() override;

private:
    ReplaceAnswer m_answer = ReplaceAnswer::Cancel;
    QLabel* m_message = nullptr;
    std::array<QPushButton*, 5> m_buttons{};
};

namespace ShellTools {

// The replace question of CopyFiles: the handler's answer while one is set, else the dialog's.
ReplaceAnswer AskReplace(QWidget* owner, const ReplaceQuestion& question);

// Test seam: while set, CopyFiles asks the handler instead of opening the dialog.
using ReplaceHandler =
    std::function<ReplaceAnswer(QWidget* owner, const ReplaceQuestion& question)>;
void SetReplaceHandler(ReplaceHandler handler);

} // namespace ShellTools
