// Opening a file we only read from: a private copy, checked whole.

#include "exchange/readonlysource.h"

#include "document/kordoc.h"
#include "exchange/mergesteps.h"
#include "foundation/stringstore.h"
#include "platform/jet/databasefilekind.h"

#include <QFileInfo>

ReadOnlySource::~ReadOnlySource()
{
    // The store is emptied while the engine is still open. The members are destroyed only after
    // this body, m_dir last of them, so the copy is closed by the time its folder is deleted.
    m_db.Clear();
    m_engine.Close();
}

std::unique_ptr<ReadOnlySource> OpenReadOnlySource(CKorDoc& doc, const QString& path, const QString& dataType,
                                                   const QList<qint32>& topics, const SourceRefusalTexts& texts,
                                                   QString& error, bool showProgress)
{
    auto source = std::make_unique<ReadOnlySource>();
    source->m_path = path;
    const QString name = QFileInfo(path).fileName();
    if (!source->m_dir.isValid()) {
        error = LoadString(texts.writeFailed).arg(name, source->m_dir.errorString());
        return nullptr;
    }
    // An old file is converted or upgraded in the private folder.
    QString file = path;
    // Without a conversion, `file` stays the user's path and OpenCopy makes the private copy from
    // it.
    if (DetectDatabaseFile(path) == DatabaseFileKind::Jet) {
        file = source->m_dir.filePath(QStringLiteral("converted.kv4"));
        if (!doc.ConvertLegacyFileTo(path, file))
            return nullptr;  // the reason was shown
    }
    if (!source->m_engine.OpenCopy(file, source->m_dir.filePath(QStringLiteral("source.kv4")))) {
        // After a conversion the engine's message names "converted.kv4", a file the user has never
        // seen, so the chosen file's name is put in its place.
        error = source->m_engine.LastError().replace(QFileInfo(file).fileName(), name);
        return nullptr;
    }
    if (source->m_engine.GetDataType() != dataType) {
        error = LoadString(texts.wrongType).arg(name);
        return nullptr;
    }
    for (const qint32 topic : topics)
        source->m_db.CreateTable(topic);
    QString reason;
    // The checks run left to right and stop at the first that fails, so `reason` belongs to that
    // one. Keys and blobs are looked at only once the tables are loaded.
    if (!doc.LoadProjectTables(source->m_engine, source->m_db, showProgress, &reason) ||
        !mergesteps::CheckKeys(source->m_db, topics, reason) ||
        !mergesteps::CheckBlobs(source->m_db, source->m_engine, reason, &source->m_storedBlobs)) {
        error = LoadString(texts.damaged).arg(name, reason);
        return nullptr;
    }
    return source;
}
