#include "platform/files/completesavefile.h"

#include <cerrno>
#include <cstring>

CompleteSaveFile::CompleteSaveFile(const QString& name) : QSaveFile(name) {}

CompleteSaveFile::~CompleteSaveFile() = default;

qint64 CompleteSaveFile::writeData(const char* data, qint64 len)
{
    const qint64 written = QSaveFile::writeData(data, len);
    m_requested += len;
    if (written != len)
        m_cutShort = true;
    return written;
}

bool CompleteSaveFile::CommitComplete()
{
    if (!isOpen())
        return false;
    const bool flushed = flush();
    // size() answers from the file system, after the buffer went out.
    const bool whole = flushed && !m_cutShort && error() == QFileDevice::NoError && size() == m_requested;
    if (!whole) {
        QString reason = errorString();
        if (error() == QFileDevice::NoError || reason.isEmpty())
            reason = QString::fromLocal8Bit(std::strerror(ENOSPC));
        cancelWriting();
        QSaveFile::commit();  // removes the temporary file; answers false
        setErrorString(reason);
        return false;
    }
    return QSaveFile::commit();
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
