/*
 * Runs one gio process at a time and turns its end into a finished signal. start takes over the
 * prompts and connects the process, answerPrompts passes output to them and writes their replies
 * back, and processFinished works out the reason. Reported outcomes go through finish, which drops
 * the prompts; stop drops them without a report.
 */
#include "components/drives/mounts/GioMount.h"

#include "components/drives/mounts/GioMountPrompts.h"
#include "components/drives/mounts/NetworkLocation.h"

#include <QProcess>
#include <QTimer>

#include <utility>

GioMount::GioMount(QString gioProgram, QObject* parent)
    : QObject(parent)
    , m_gio(std::move(gioProgram))
    , m_timer(new QTimer(this)) {
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (!isRunning())
            return;
        // Set before the kill, since the process's end is reported by processFinished, which reads
        // the flag to tell a timeout from a crash.
        m_timedOut = true;
        m_process->kill();
    });
}

GioMount::~GioMount() {
    stop();
}

bool GioMount::isRunning() const {
    return m_process != nullptr && m_process->state() != QProcess::NotRunning;
}

void GioMount::start(const QString& location, std::unique_ptr<GioMountPrompts> prompts) {
    if (isRunning())
        return;
    m_prompts = std::move(prompts);
    m_timedOut = false;

    // The ended process is kept until the next start, so processFinished can still read its
    // remaining output.
    delete m_process;
    m_process = new QProcess(this);
    m_process->setProgram(m_gio);
    m_process->setArguments(NetworkLocation::gioMountArguments(location));
    connect(m_process, &QProcess::readyReadStandardOutput, this, &GioMount::answerPrompts);
    connect(m_process, &QProcess::finished, this,
            [this](int exitCode, QProcess::ExitStatus status) {
                processFinished(exitCode, status != QProcess::NormalExit);
            });
    connect(m_process, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
        // QProcess emits finished after a crash but not when the program failed to start, so only
        // that case is reported here; handling the others too would report twice.
        if (error != QProcess::FailedToStart)
            return;
        m_timer->stop();
        finish(false, NetworkLocation::notStartedMessage(m_process->errorString()));
    });

    m_timer->start(TimeoutMilliseconds);
    m_process->start();
    // Without answers gio gets an empty input, so it gives up on a question instead of waiting.
    if (m_prompts->anonymous())
        m_process->closeWriteChannel();
}

void GioMount::answerPrompts() {
    // The prompts are gone once an attempt was reported or stopped; output arriving later is
    // ignored.
    if (!m_prompts)
        return;
    QByteArray output = m_process->readAllStandardOutput();
    const GioMountPrompts::Step step = m_prompts->take(output);
    NetworkLocation::wipe(output);
    // Written as bytes so the process buffers a copy of its own, not a share of the reply.
    if (!step.reply.isEmpty())
        m_process->write(step.reply.constData(), step.reply.size());
    // Closing comes after the write: QProcess sends what it has buffered before it closes the
    // channel, so a last answer still reaches gio.
    if (step.closeInput)
        m_process->closeWriteChannel();
}

void GioMount::processFinished(int exitCode, bool crashed) {
    m_timer->stop();
    // Tested first because a killed process counts as crashed and would otherwise get the crash
    // message.
    if (m_timedOut) {
        finish(false, NetworkLocation::timedOutMessage(TimeoutMilliseconds / 1000));
        return;
    }
    if (!crashed && exitCode == 0) {
        finish(true, QString());
        return;
    }
    // A question printed just before gio ended still tells why it stopped.
    QByteArray output = m_process->readAllStandardOutput();
    m_prompts->take(output);
    NetworkLocation::wipe(output);
    QByteArray errorOutput = m_process->readAllStandardError();
    // The error text becomes part of the reason shown to the user, so the password is masked
    // before the reason is built.
    m_prompts->redact(errorOutput);
    const QString reason =
        NetworkLocation::reasonFromProcess(exitCode, crashed, errorOutput, m_prompts->reason());
    NetworkLocation::wipe(errorOutput);
    finish(false, reason);
}

void GioMount::finish(bool mounted, const QString& reason) {
    // Dropped before the signal, so a listener that starts another mount does not lose the prompts
    // it has just handed over.
    m_prompts.reset();
    emit finished(mounted, reason);
}

void GioMount::stop() {
    if (isRunning()) {
        // The attempt is abandoned; its outcome no longer reaches anyone.
        m_process->disconnect(this);
        m_timer->stop();
        m_process->kill();
        // Blocks the caller for up to 3 seconds so that the killed process can be collected before
        // the object goes on.
        m_process->waitForFinished(3000);
    }
    m_prompts.reset();
}
