#include "update/frmXOption.h"

#include "components/helpers/WidgetTwips.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

QString StripDOption(const QString& option) {
    QString result;
    result.reserve(option.size());
    for (qsizetype i = 0; i < option.size(); ++i) {
        if (option[i] == u'/' && i + 1 < option.size() &&
            (option[i + 1] == u'D' || option[i + 1] == u'd')) {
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
    auto place = [this](QWidget* control, int left, int top, int width, int height) {
        control->setGeometry(Twips::toPixels(left, this), Twips::toPixels(top, this),
                             Twips::toPixels(width, this), Twips::toPixels(height, this));
    };

    lblMsg = new QLabel(QStringLiteral("バッチ作成時のXCOPYコマンドのオプションを設定します。\n"
                                       "/Dは無条件に追加されます。"),
                        this);
    lblMsg->setFocusPolicy(Qt::NoFocus);
    place(lblMsg, 225, 225, 4440, 390);

    txtOption = new QLineEdit(this);
    place(txtOption, 150, 750, 4440, 315);

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setDefault(true);
    place(cmdOK, 1950, 1200, 1290, 315);

    cmdCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cmdCancel->setAutoDefault(false);
    place(cmdCancel, 3300, 1200, 1290, 315);

    setTabOrder(txtOption, cmdOK);
    setTabOrder(cmdOK, cmdCancel);
    setFixedSize(Twips::toPixels(4725, this), Twips::toPixels(1605, this));

    connect(cmdOK, &QPushButton::clicked, this, &frmXOption::cmdOK_Click);
    // Esc and the close box reach reject() as Cancel does.
    connect(cmdCancel, &QPushButton::clicked, this, &frmXOption::cmdCancel_Click);
}

QString frmXOption::ShowEx(QWidget* o_Owner, const QString& o_Option) {
    if (o_Owner != nullptr) {
        setWindowIcon(o_Owner->windowIcon());
        const QPoint corner = o_Owner->frameGeometry().topLeft();
        move(std::max(0, corner.x()), std::max(0, corner.y()));
    }
    m_option = o_Option;
    txtOption->setText(m_option);
    txtOption->setFocus();
    exec();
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
