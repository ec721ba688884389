#pragma once

#include <QString>

// What a failed system call means, said in Japanese for the user: the common error numbers each
// have a sentence, any other reads "エラー番号 N". The system's own wording (English in most
// locales) is for a report's details only, never for the message itself.
namespace SystemErrors {

QString sentence(int error);
// "what（sentence）": the step that failed and why.
QString withReason(const QString& what, int error);

} // namespace SystemErrors
