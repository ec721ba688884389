#pragma once

#include <QString>

#include <functional>
#include <memory>

class QCoreApplication;
class QMessageBox;
class QWidget;

// Modal message boxes with the Windows style and answer numbers the window code speaks:
// styles 64 information + OK, 48 warning + OK, 65 information + OK/Cancel, 49 warning +
// OK/Cancel, 68 information + Yes/No; answers 1 OK, 2 Cancel, 6 Yes, 7 No. Esc or the close box
// answers Cancel or No. A style plus DefaultSecond makes the second button (Cancel, No) the one
// Enter presses.
namespace MessageDialogs {

inline constexpr int StyleInformation = 64;
inline constexpr int StyleExclamation = 48;
inline constexpr int StyleOkCancel = 65;
inline constexpr int StyleWarningOkCancel = 49;
inline constexpr int StyleYesNo = 68;
inline constexpr int DefaultSecond = 256;
inline constexpr int AnswerOk = 1;
inline constexpr int AnswerCancel = 2;
inline constexpr int AnswerYes = 6;
inline constexpr int AnswerNo = 7;

// `details`, where given, are shown folded away below the message: the words of another
// program, for whoever wants to know more than the message says.
int Show(QWidget* owner, const QString& message, int style, const QString& title,
         const QString& details = {});

// The application's about box: title and version.
void ShowAbout(QWidget* owner, QCoreApplication* application, const QString& extra);

// Test seam: while a handler is set, Show and ShowAbout call it instead of opening a dialog.
// ShowAbout reaches it with style 0 and the about text as message.
using Handler = std::function<int(QWidget* owner, const QString& message, int style,
                                  const QString& title, const QString& details)>;
void SetHandler(Handler handler);

// The box Show opens for a style, built but not shown (an unknown style is taken as 64).
std::unique_ptr<QMessageBox> createBox(QWidget* owner, const QString& message, int style,
                                       const QString& title);
// The answer number for the standard button a box of that style returned; anything that is not
// one of its buttons (the box closed from outside) answers as Esc does.
int answerOf(int style, int button);
// The about box's text: the application title, its version and, when given, the extra line.
QString aboutText(const QString& extra);

} // namespace MessageDialogs
