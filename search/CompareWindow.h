#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <atomic>

namespace LineDiff {
struct Comparison;
}
class QLabel;
class QThread;
class QPlainTextEdit;

// The comparison of one result row, before it is copied: the target file and the found file side
// by side (name, and path, size, time as the result list shows them), whether their bytes are the
// same, and for text files the line diff (target lines "-", found lines "+"), for other files the
// offset of the first differing byte. Not modal; it goes when closed.
class CompareWindow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompareWindow)

public:
    enum Side { Target, Found };
    enum Field { NameField, PathField, SizeField, TimeField, FieldCount };

    // `name` is the found file's name (the row text) for the title.
    CompareWindow(const QString& name, const QString& targetPath, const QString& foundPath,
                  QWidget* parent = nullptr);
    ~CompareWindow() override;

    QString fieldText(Side side, Field field) const;
    QString verdictText() const;
    // The diff's lines as shown, or the line that gives the first differing byte.
    QStringList detailLines() const;
    QPlainTextEdit* detailView() const { return m_detail; }
    // The files are read on a thread: until Compared, the verdict says so.
    bool isComparing() const { return m_thread != nullptr && !m_compared; }

signals:
    void Compared();

private:
    void fillSide(Side side, const QString& path);
    void startComparing(const QString& targetPath, const QString& foundPath);
    void showDifference(const LineDiff::Comparison& comparison);

    QLabel* m_fields[2][FieldCount] = {};
    QLabel* m_verdict = nullptr;
    QPlainTextEdit* m_detail = nullptr;
    QThread* m_thread = nullptr;
    std::atomic<bool> m_stop{false};
    bool m_compared = false;
};
