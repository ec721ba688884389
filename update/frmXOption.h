#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The text with every "/D" removed, letter case ignored, in one pass from left to right: a "/D"
// that only forms where two pieces meet after a removal stays.
QString StripDOption(const QString& option);

// The XCOPY option dialog: edits the extra options that follow the fixed /D on every line of the
// batch file. It keeps the option text of the open call; OK takes the text box's content, Cancel,
// Esc and the close box keep the text it was opened with. It is drawn in the main window's type;
// its design rectangles are minimums, grown where that type needs more room.
class frmXOption final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(frmXOption)

public:
    explicit frmXOption(QWidget* parent = nullptr);

    // Opens modally at the owner's top-left corner (kept on the screen's left and top) and
    // returns the option text to keep, with "/D" removed.
    QString ShowEx(QWidget* o_Owner, const QString& o_Option);

    QLabel* lblMsg = nullptr;
    QLineEdit* txtOption = nullptr;
    QPushButton* cmdOK = nullptr;
    QPushButton* cmdCancel = nullptr;

protected:
    void changeEvent(QEvent* event) override;

private:
    // Places the controls at their design rectangles, grown to what their texts need.
    void placeControls();
    void cmdOK_Click();
    void cmdCancel_Click();

    QString m_option;
};
