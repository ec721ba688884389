#pragma once

#include <QString>

#include <functional>

class QCoreApplication;
class QWidget;

// Modal message boxes with the Windows style and answer numbers the window code speaks:
// styles 64 information + OK, 48 warning + OK, 65 information + OK/Cancel, 68 information +
// Yes/No; answers 1 OK, 2 Cancel, 6 Yes, 7 No. Esc or the close box answers Cancel or No.
namespace MessageDialogs {

inline constexpr int StyleInformation = 64;
inline constexpr int StyleExclamation = 48;
inline constexpr int StyleOkCancel = 65;
inline constexpr int StyleYesNo = 68;
inline constexpr int AnswerOk = 1;
inline constexpr int AnswerCancel = 2;
inline constexpr int AnswerYes = 6;
inline constexpr int AnswerNo = 7;

int Show(QWidget* owner, const QString& message, int style, const QString& title);

// The application's about box: title and version.
void ShowAbout(QWidget* owner, QCoreApplication* application, const QString& extra);

// Test seam: while a handler is set, Show and ShowAbout call it instead of opening a dialog.
// ShowAbout reaches it with style 0 and the about text as message.
using Handler = std::function<int(QWidget* owner, const QString& message, int style, const QString& title)>;
void SetHandler(Handler handler);

} // namespace MessageDialogs
