/*
 * Lets the user edit a string of XCOPY options in a modal dialog and hands it back without "/D".
 * ShowEx loads the caller's text into m_option and the text box, then blocks in exec(). Only the
 * OK handler copies the box back into m_option, so any other way of closing leaves the opening
 * text there. Both outcomes then pass through StripDOption. Layout runs once at construction and
 * again whenever the font or style changes.
 */
#include "update/frmXOption.h"

#include "components/application/UiFont.h"
#include "components/geometry/WidgetTwips.h"
#include "components/geometry/layout/FitRects.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

QString StripDOption(const QString& option) {
    QString result;
    result.reserve(option.size());
    for (qsizetype i = 0; i < option.size(); ++i) {
        // The bounds test comes first, so a lone "/" at the end is kept. "/E /d /Y" gives "/E  /Y"
        // with both spaces left, and "//DD" gives "/D".
        if (option[i] == u'/' && i + 1 < option.size() &&
            (option[i + 1] == u'D' || option[i + 1] == u'd')) {
            // Steps over the letter; the loop's own increment steps past the slash.
            ++i;
            continue;
        }
        result += option[i];
    }
    return result;
}

frmXOption::frmXOption(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setWindowTitle(QStringLiteral("XCOPYオプション"));
    setFont(uiFont());

    lblMsg = new QLabel(QStringLiteral("バッチ作成時のXCOPYコマンドのオプションを設定します。\n"
                                       "/Dは無条件に追加されます。"),
                        this);
    lblMsg->setTextFormat(Qt::PlainText);
    lblMsg->setFocusPolicy(Qt::NoFocus);
    txtOption = new QLineEdit(this);
    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    // Keeps Cancel from becoming the default button when it gains focus, so Enter stays with OK.
    cmdCancel->setAutoDefault(false);

    setTabOrder(txtOption, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    placeControls();

    connect(cmdOK, &QPushButton::clicked, this, &frmXOption::cmdOK_Click);
    // Esc and the close box reach reject() as Cancel does.
    connect(cmdCancel, &QPushButton::clicked, this, &frmXOption::cmdCancel_Click);
}

void frmXOption::placeControls() {
    const auto design = [this](int left, int top, int width, int height) {
        return QRect(Twips::toPixels(left, this), Twips::toPixels(top, this),
                     Twips::toPixels(width, this), Twips::toPixels(height, this));
    };
    using FitRects::Anchor;
    // The text box needs only its height: what is typed scrolls within it.
    const FitRects::Fitted fitted = FitRects::fit(
        {{design(225, 225, 4440, 390), lblMsg->sizeHint(), Anchor::Span},
         {design(150, 750, 4440, 315), QSize(0, txtOption->sizeHint().height()), Anchor::Span},
         {design(1950, 1200, 1290, 315), cmdOK->sizeHint(), Anchor::Right},
         {design(3300, 1200, 1290, 315), cmdCancel->sizeHint(), Anchor::Right}},
        QSize(Twips::toPixels(4725, this), Twips::toPixels(1605, this)));
    // The indexes follow the order of the list passed to fit(), so both must change together.
    lblMsg->setGeometry(fitted.rects[0]);
    txtOption->setGeometry(fitted.rects[1]);
    cmdOK->setGeometry(fitted.rects[2]);
    cmdCancel->setGeometry(fitted.rects[3]);
    setFixedSize(fitted.window);
}

void frmXOption::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // The children have taken the new type by now; their texts may need other room.
    if ((event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) &&
        cmdCancel != nullptr)
        placeControls();
}

QString frmXOption::ShowEx(QWidget* o_Owner, const QString& o_Option) {
    if (o_Owner != nullptr) {
        setWindowIcon(o_Owner->windowIcon());
        const QPoint corner = o_Owner->frameGeometry().topLeft();
        // A corner at (-8, -8) becomes (0, 0).
        move(std::max(0, corner.x()), std::max(0, corner.y()));
    }
    m_option = o_Option;
    txtOption->setText(m_option);
    txtOption->setFocus();
    exec();
    // Runs after a cancel as well, so the returned text can differ from o_Option.
    m_option = StripDOption(m_option);
    return m_option;
}

void frmXOption::cmdOK_Click() {
    m_option = txtOption->text();
    accept();
}

void frmXOption::cmdCancel_Click() {
    reject();
}
