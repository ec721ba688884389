#pragma once

#include <QObject>
#include <QString>

// The search engine: walks a folder and everything below it and raises Found, on the thread that
// called FindFiles, for each file and folder met. FindFiles returns when the walk is complete or
// stopped; meanwhile the caller's event loop keeps running, so the window stays responsive.
class FileFind : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(FileFind)

public:
    explicit FileFind(QObject* parent = nullptr);
    ~FileFind() override;

    // True while no walk runs (also before the first); setting it true ends a running walk.
    bool Stopped() const { return m_stopped; }
    void setStopped(bool stopped);

    // Walks root ("*.*": every entry). Returns normally also when root cannot be walked.
    void FindFiles(const QString& root, const QString& pattern);

signals:
    // folder: the folder holding the entry, without trailing "/" (except the root "/");
    // isDirectory: what the walk saw the entry to be.
    void Found(const QString& folder, const QString& name, bool isDirectory);

private:
    bool m_stopped = true;
};
