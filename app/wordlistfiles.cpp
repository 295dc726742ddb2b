#include "app/wordlistfiles.h"

#include "app/appids.h"
#include "app/projectopen.h"
#include "document/kordoc.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "platform/codepage/codepage.h"
#include "platform/files/completesavefile.h"

#include <QFile>
#include <QFileInfo>

bool WordListFiles::SaveWordListText(const QString& path)
{
    if (!IsProjectOpen(m_document))
        return false;
    if (m_unreadWordLists.contains(path)) {
        // The list in memory is not what the file holds.
        ShowMessage(LoadString(AppText::WordListUnread).arg(path), MessageKind::Error);
        return false;
    }
    const QString text = m_document->GetWordList().join(QStringLiteral("\r\n"));
    QByteArray bytes("\xFF\xFE", 2);
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    CompleteSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.CommitComplete()) {
        ShowMessage(LoadString(AppText::WordListNotWritten).arg(path, file.errorString()), MessageKind::Error);
        return false;
    }
    return true;
}

bool WordListFiles::LoadWordList(const QString& path)
{
    // At start no project is open yet; the list is the program's all the same.
    if (!m_document)
        return false;
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    const QString text = opened ? codepage::DecodeTextFile(file.readAll()) : QString();
    // A NUL stands in no word list: the file is binary.
    if (!opened || file.error() != QFileDevice::NoError || text.contains(QChar(0))) {
        if (QFileInfo::exists(path))
            m_unreadWordLists.insert(path);
        return false;
    }
    m_unreadWordLists.remove(path);
    m_document->SetWordList(text, false);
    return true;
}
