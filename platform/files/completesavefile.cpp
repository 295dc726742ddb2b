#include "platform/files/completesavefile.h"

#include <cerrno>
#include <cstring>

CompleteSaveFile::CompleteSaveFile(const QString& name) : QSaveFile(name) {}

CompleteSaveFile::~CompleteSaveFile() = default;

bool CompleteSaveFile::open(OpenMode mode)
{
    m_refused = m_target.Take(fileName()) != dao::TargetHold::Outcome::Free;
    if (m_refused) {
        setErrorString(m_target.Message());
        return false;
    }
    return QSaveFile::open(mode);
}

qint64 CompleteSaveFile::writeData(const char* data, qint64 len)
{
    errno = 0;
    const qint64 written = QSaveFile::writeData(data, len);
    m_requested += len;
    if (written != len) {
        m_cutShort = true;
        NoteCause(errno);
    }
    return written;
}

void CompleteSaveFile::NoteCause(int cause)
{
    // A write the disk takes in part sets no error on the file, so that its
    // errorString() says "Unknown error": the system's own reason, left by
    // the write(2) that failed, is kept instead.
    if (cause == 0 || m_cause != 0)
        return;
    m_cause = cause;
    setErrorString(QString::fromLocal8Bit(std::strerror(cause)));
}

bool CompleteSaveFile::CommitComplete()
{
    if (!isOpen())
        return false;
    errno = 0;
    const bool flushed = flush();
    if (!flushed)
        NoteCause(errno);
    // size() answers from the file system, after the buffer went out.
    const bool whole = flushed && !m_cutShort && error() == QFileDevice::NoError && size() == m_requested;
    if (!whole) {
        QString reason = m_cause != 0 ? QString::fromLocal8Bit(std::strerror(m_cause)) : errorString();
        if (m_cause == 0 && (error() == QFileDevice::NoError || reason.isEmpty()))
            reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
        cancelWriting();
        QSaveFile::commit();  // removes the temporary file; answers false
        setErrorString(reason);
        m_target.Release();
        return false;
    }
    const bool committed = QSaveFile::commit();
    m_target.Release();
    return committed;
}

bool SaveWholeFile(const QString& path, QByteArrayView bytes, QString* error)
{
    CompleteSaveFile file(path);
    const bool done = file.open(QIODevice::WriteOnly) &&
                      file.write(bytes.data(), bytes.size()) == bytes.size() && file.CommitComplete();
    if (!done && error)
        *error = file.errorString();
    return done;
}
