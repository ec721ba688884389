// The close: the question a close through the window frame asks during a search, the close
// that waits for a running search or copy, the system's close that asks nobody anything, and the
// report of settings that could not be stored.
#include "app/frmZelvo.h"

#include "AppInfo.h"
#include "app/SearchRun.h"
#include "components/application/MessageDialogs.h"
#include "components/settings/store/SettingsStore.h"
#include "update/ShellCopy.h"
#include "update/ShellUndo.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFile>

#include <cstdio>

void frmZelvo::ReportSettingsNotSaved() {
    const QString path = QDir::toNativeSeparators(m_settings->fileName());
    if (m_activity.close == CloseReason::System) {
        // Nobody may be there to read a box: one line on standard error, and the close goes on.
        QByteArray line = QFile::encodeName(path);
        for (char& c : line) {
            if (static_cast<unsigned char>(c) < 0x20)
                c = '?';
        }
        std::fprintf(stderr, "Zelvo: cannot save the settings to %s\n", line.constData());
        std::fflush(stderr);
        return;
    }
    MessageDialogs::Show(this, QStringLiteral("設定を保存できませんでした。\n%1").arg(path),
                         MessageDialogs::StyleExclamation, QLatin1String(AppInfo::ExeName));
}

void frmZelvo::CloseBySystem() {
    m_activity.askClose(CloseReason::System);
    // A running copy or undo would ask and report to a person who may not be there: it ends as
    // its Cancel button ends it (each target keeps its old or its new content), and the close
    // follows once it has returned.
    if (m_activity.activity == Activity::Copying) {
        ShellTools::CancelCopyUnattended();
        ShellTools::CancelUndoUnattended();
    }
    // A box or dialog open over the window waits for that person too: it is closed as Esc closes
    // it, and the close follows once its caller has returned.
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr) {
        modal->close();
        if (!modal->isVisible()) {
            QMetaObject::invokeMethod(this, &frmZelvo::CloseBySystem, Qt::QueuedConnection);
            return;
        }
    }
    close();
}

bool frmZelvo::CloseRequest(CloseReason reason) {
    if (reason != CloseReason::Frame || !isSearching())
        return false;
    const int answer =
        MessageDialogs::Show(this, QStringLiteral("検索中です。検索を終了しますか？"),
                             MessageDialogs::StyleYesNo, QLatin1String(AppInfo::ExeName));
    if (answer == MessageDialogs::AnswerYes)
        m_search->stop();
    return true;
}

void frmZelvo::closeEvent(QCloseEvent* event) {
    const CloseReason reason = m_activity.closeReasonFor(event->spontaneous());
    if (CloseRequest(reason)) {
        event->ignore();
        return;
    }
    if (m_activity.activity != Activity::Idle) {
        // The walk runs inside StartSearch, the copy and its report inside CopyCheckedFiles, below
        // us on the stack; leaving now would unload under them. The walk is stopped; the close
        // goes ahead once they have returned (setActivity).
        if (isSearching())
            m_search->stop();
        m_activity.askClose(reason);
        event->ignore();
        return;
    }
    Unload();
    event->accept();
}
