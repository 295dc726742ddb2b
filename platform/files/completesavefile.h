#pragma once

#include "platform/dao/filehold.h"

#include <QSaveFile>

/// @short A QSaveFile that replaces its target only when every byte written
/// reached the disk.
///
/// QSaveFile::commit() answers true after a short write: on a full disk or
/// past a file-size limit the buffered bytes fail to flush, yet the cut file
/// is renamed over the target. CommitComplete flushes, then compares the
/// bytes handed to write() with the size of the file on disk and checks that
/// no write was cut short; only when all agree is the file renamed into
/// place. Otherwise the temporary file is removed, the target stays byte
/// for byte as it was, and errorString() says why in the system's words
/// (from the first short write on, not only after the commit). Plain commit() is hidden
/// so that no writer can bypass the check. Written sequentially only (no
/// seek back).
///
/// open() asks first whether the target may be written at all
/// (dao::TargetHold): a project file that a program holds, or a name that
/// is another file's log, index or journal, is refused before anything is
/// written, errorString() then the whole message for the user; the file
/// there is held until the commit.
class CompleteSaveFile : public QSaveFile {
public:
    explicit CompleteSaveFile(const QString& name);
    ~CompleteSaveFile() override;

    bool open(OpenMode mode) override;
    /// Whether open() refused the target itself, not a failure of the disk:
    /// no other name for the same file will do either.
    bool TargetRefused() const { return m_refused; }

    /// True when the whole file is in place under its name; false with the
    /// target unchanged.
    [[nodiscard]] bool CommitComplete();

protected:
    qint64 writeData(const char* data, qint64 len) override;

private:
    using QSaveFile::commit;
    void NoteCause(int cause);

    dao::TargetHold m_target;
    bool m_refused = false;
    qint64 m_requested = 0;   // bytes callers asked to write
    bool m_cutShort = false;  // a write took fewer bytes than it was given
    int m_cause = 0;          // errno of the first write the system refused
};

/// Writes `bytes` as the whole file at `path` through CompleteSaveFile.
/// False, with the reason in `error` and any old file unchanged, when not
/// every byte reached the disk.
[[nodiscard]] bool SaveWholeFile(const QString& path, QByteArrayView bytes, QString* error = nullptr);
