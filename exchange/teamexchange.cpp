// The teamwork exchange: exports into an exchange file in one transaction
// on it, imports from a private copy in one transaction on the project.

#include "exchange/teamexchange.h"

#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "document/rowfields.h"
#include "document/storeaccess.h"
#include "document/memosandlinks.h"
#include "document/upgradesteps.h"
#include "exchange/exchangeids.h"
#include "exchange/mergesteps.h"
#include "exchange/readonlysource.h"
#include "foundation/filehelpers.h"
#include "foundation/messageservice.h"
#include "foundation/privatetempfolder.h"
#include "foundation/programpaths.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "platform/files/completesavefile.h"
#include "platform/jet/databasefilekind.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/replacedfile.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QScopeGuard>
#include <QSet>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdlib>

using namespace rowfields;
using namespace mergesteps;

namespace {

// The topics of an exchange file.
const QList<qint32> kExchangeTopics = {
    ObjectKind::DocumentGroups, ObjectKind::Documents, ObjectKind::DocumentSets, ObjectKind::DocumentSetMembers,
    ObjectKind::Codes,          ObjectKind::Codings,   ObjectKind::Memos,        ObjectKind::Links,
    ObjectKind::MediaMarks,
};

const QString kExchangeType = QStringLiteral("EXCHANGE");
const QString kDataType = QStringLiteral("DataType");
const QString kSourceProject = QStringLiteral("SourceProject");
const QString kSourceText = QStringLiteral("SourceText");
const QString kSourceGroup = QStringLiteral("SourceTextgroup");
const QString kProtocolFile = QStringLiteral("Protocol.txt");
constexpr qint32 kRichText = 0;  // DocType of a rich-text document

QString FileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

/// The project documents of a scope: 0 all, 1 those of group id, 2 the
/// document id; false for another scope.
bool DocumentsOfScope(const ProjectQueries& queries, qint32 scope, qint32 id, QList<qint32>& documents)
{
    documents.clear();
    switch (scope) {
    case 0: documents = queries.DocumentsOf(DocumentScope::All, id); return true;
    case 1: documents = queries.DocumentsOf(DocumentScope::Group, id); return true;
    case 2: documents = queries.DocumentsOf(DocumentScope::Document, id); return true;
    default: return false;
    }
}

/// The plain-text length of a rich-text document, as the rich edit counts.
qint32 PlainLength(TopicDatabase& db, qint32 document)
{
    const QByteArray rtf = ReadBlob(db, ObjectKind::Documents, document, DocumentField::Text);
    if (rtf.isEmpty())
        return 0;
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    edit->StreamInRtf(&rtf, false);
    return edit->GetTextLength();
}

/// Sets every counter of the store from its rows: codings of each code and
/// document, memos of each document (codings of code 0 never count).
bool RecountStore(TopicDatabase& db)
{
    QHash<qint32, qint32> codeCodings, documentCodings, documentMemos;
    QList<qint32> keys;
    db.GetAllKeys(ObjectKind::Codings, keys);
    for (const qint32 coding : std::as_const(keys))
        if (const qint32 code = db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code)) {
            ++codeCodings[code];
            ++documentCodings[db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document)];
        }
    db.GetAllKeys(ObjectKind::Memos, keys);
    for (const qint32 memo : std::as_const(keys))
        ++documentMemos[db.GetIntValue(ObjectKind::Memos, memo, MemoField::Document)];
    const auto set = [&db](qint32 topic, qint32 key, const QList<std::pair<qint32, qint32>>& values) {
        bool differs = false;
        for (const auto& [field, value] : values)
            differs = differs || db.GetIntValue(topic, key, field) != value;
        if (!differs)
            return true;
        RowBuffer row;
        if (!db.ReadRow(topic, key, row, false))
            return false;
        for (const auto& [field, value] : values)
            if (!SetInt(row, field, value))
                return false;
        return row.Commit(RowBuffer::FieldsOnly);
    };
    db.GetAllKeys(ObjectKind::Codes, keys);
    for (const qint32 code : std::as_const(keys))
        if (!set(ObjectKind::Codes, code, {{CodeField::Codes, codeCodings.value(code)}}))
            return false;
    db.GetAllKeys(ObjectKind::Documents, keys);
    for (const qint32 document : std::as_const(keys))
        if (!set(ObjectKind::Documents, document,
                 {{DocumentField::Codes, documentCodings.value(document)},
                  {DocumentField::Memos, documentMemos.value(document)}}))
            return false;
    return true;
}

/// The steps of the exchange on top of the shared ones: a document into
/// the exchange file, external links, and an assigned pair merged back with
/// the conflict test.
class ExchangeRun : public MergeSteps {
public:
    using MergeSteps::MergeSteps;

    /// Codes mapped by path for exactly the given codes, no subcodes.
    bool MapCodes(const QList<qint32>& codes)
    {
        for (const qint32 code : codes) {
            const QString path = CodePathOf(m_source, code);
            if (m_source.HasRow(ObjectKind::Codes, code) && !path.trimmed().isEmpty() &&
                !MapCodeByPath(code, 0, path, path))
                return false;
        }
        return true;
    }

    /// One project document with the codes it uses into the exchange file;
    /// the variables are mapped once before the first.
    bool ExportDocument(qint32 document)
    {
        m_codes.clear();
        // Only the codes the document's codings name, each path made once
        // per export: not a walk of the whole tree per document.
        QList<qint32> used;
        for (const qint32 coding : m_documentCodings.value(document))
            if (const qint32 code = m_source.GetIntValue(ObjectKind::Codings, coding, CodingField::Code))
                used.append(code);
        std::sort(used.begin(), used.end());
        used.erase(std::unique(used.begin(), used.end()), used.end());
        for (const qint32 code : std::as_const(used)) {
            // A code mapped for an earlier document maps the same way now.
            if (const qint32 mapped = m_exportedCodes.value(code)) {
                m_codes.insert(code, mapped);
                continue;
            }
            const QString path = SourcePath(code);
            if (!path.isEmpty() && !MapCodeByPath(code, 0, path, path))
                return false;
        }
        if (!MergeMemoCodes(document))
            return false;
        // Code memos go with the first document that maps their code; a
        // document that maps no new code has none left to send.
        bool newCode = false;
        for (auto it = m_codes.cbegin(); it != m_codes.cend(); ++it)
            if (!m_exportedCodes.contains(it.key())) {
                m_exportedCodes.insert(it.key(), it.value());
                newCode = true;
            }
        if (newCode && !MergeCodeMemos(false))
            return false;
        // Documents travel without their group, and so do their codings:
        // a group key of the exporting project names nothing in the file.
        const qint32 target = CopyDocument(document, 0);
        return target && MergeDocumentMemos(document, target) && MergeDocumentCodings(document, target, 0) &&
               CopyExternalLinks(document, target, false);
    }

    /// An accepted pair: the chosen kinds of the exchange document merged
    /// into the project document.
    bool MergeExchangeDocument(qint32 source, qint32 target, const ExchangeChoices& choices)
    {
        Log(QStringLiteral("\t%1\r\n").arg(m_target.FormatRowDisplay(ObjectKind::Documents, target, true)));
        if (choices.variables) {
            RowBuffer sourceRow;
            if (!m_source.ReadRow(ObjectKind::Documents, source, sourceRow, false))
                return Fail(QStringLiteral("document %1").arg(source));
            if (!UpdateRow(ObjectKind::Documents, target,
                           [&](RowBuffer& row) { return CopyDocumentVariableValues(sourceRow, row); }))
                return false;
        }
        if (choices.memos && !MergeDocumentMemos(source, target, true))
            return false;
        const qint32 group = m_target.GetIntValue(ObjectKind::Documents, target, DocumentField::GroupID);
        if (choices.codings && !MergeDocumentCodings(source, target, group, true, choices.codingMode))
            return false;
        return !choices.links || CopyExternalLinks(source, target, true);
    }

private:
    /// The code's path in the project, empty when a name on it is blank
    /// (no path leads there); kept for the next documents.
    QString SourcePath(qint32 code)
    {
        const auto found = m_sourcePaths.constFind(code);
        if (found != m_sourcePaths.cend())
            return *found;
        QStringList names;
        for (qint32 at = code; at > 0 && names.size() < 1000;
             at = m_source.GetIntValue(ObjectKind::Codes, at, CodeField::Parent)) {
            const QString name = TextOfKey(m_source, ObjectKind::Codes, at, CodeField::Name);
            if (name.trimmed().isEmpty()) {
                names.clear();
                break;
            }
            names.prepend(name);
        }
        const QString path = names.join(QLatin1Char('\\'));
        m_sourcePaths.insert(code, path);
        return path;
    }
    QHash<qint32, QString> m_sourcePaths;
    QHash<qint32, qint32> m_exportedCodes;  // project code → code of the file, across documents

    /// External links only (LinkID -1); with the duplicate test, not one
    /// the target has at the same place.
    bool CopyExternalLinks(qint32 sourceDocument, qint32 targetDocument, bool skipDuplicates)
    {
        Log(QStringLiteral("\t%1:\r\n").arg(LoadString(ExchangeText::Links)));
        for (const qint32 link : m_documentLinks.value(sourceDocument)) {
            const auto field = [&](qint32 id) { return m_source.GetIntValue(ObjectKind::Links, link, id); };
            if (field(LinkField::LinkID) != kExternalLink)
                continue;
            if (skipDuplicates &&
                !m_doc.GetMemosAndLinks().IsLinkPlaceFree(targetDocument, field(LinkField::Page), field(LinkField::StartChar),
                                         field(LinkField::FinishChar), field(LinkField::PosX1),
                                         field(LinkField::PosX2), &m_target))
                continue;
            if (!CopyRow(ObjectKind::Links, link, kLinkFields,
                         [&](RowBuffer& row) { return SetInt(row, LinkField::Document, targetDocument); }))
                return false;
            const QByteArray text = ReadBlob(m_source, ObjectKind::Links, link, LinkField::Text);
            Log(QStringLiteral("\t\t%1\r\n")
                    .arg(QString::fromUtf16(reinterpret_cast<const char16_t*>(text.constData()), text.size() / 2)));
        }
        return true;
    }

};

/// The exchange file an export writes: an existing one opened to add to,
/// else a new one made under a temporary name beside it, which takes the
/// place of the old file only once it is whole.
class ExportTarget {
public:
    ExportTarget(const TeamExchange::EngineFactory& engines, const QString& path, ExchangeWrite write)
        : m_path(path), m_write(write),
          m_engine(engines ? engines() : std::make_unique<ProjectDataEngine>(kExchangeType))
    {
    }
    ~ExportTarget()
    {
        m_db.Clear();
        m_engine->Close();
        if (!m_temporary.isEmpty())
            QFile::remove(m_temporary);
    }

    /// Opens or makes the file; false with the reason for the user.
    bool Open(QString& error)
    {
        const QString name = FileNameOf(m_path);
        if (m_write == ExchangeWrite::AddToFile && QFileInfo::exists(m_path)) {
            // A refused file is never opened for writing, so it stays as it was.
            QString type;
            if (DetectDatabaseFile(m_path) == DatabaseFileKind::Jet) {
                error = LoadString(ExchangeText::JetExchangeFile).arg(name);
                return false;
            }
            if (!ProjectDataEngine::ReadDataType(m_path, type) || type != kExchangeType) {
                error = LoadString(ExchangeText::NotExchangeFile).arg(name);
                return false;
            }
            // Brought up to date only inside the export's transaction, once
            // the file proved readable.
            if (!m_engine->OpenAsItIs(m_path)) {
                error = m_engine->LastError();
                return false;
            }
        } else {
            // A file in the way is held until the new one takes its place.
            switch (m_replaced.Hold(m_path)) {
            case ReplacedFile::Outcome::Free:
            case ReplacedFile::Outcome::Held: break;
            case ReplacedFile::Outcome::InUse: error = m_replaced.InUseMessage(); return false;
            case ReplacedFile::Outcome::Companions:
            case ReplacedFile::Outcome::LogName: error = m_replaced.Error(); return false;
            case ReplacedFile::Outcome::Failed:
                error = LoadString(ExchangeText::ExportFailed).arg(name, m_replaced.Error());
                return false;
            }
            {
                // A free name beside the file; gone again with `reserve`.
                QTemporaryFile reserve(QFileInfo(m_replaced.Path()).dir().filePath(QStringLiteral(".%1.XXXXXX").arg(name)));
                if (!reserve.open()) {
                    error = LoadString(ExchangeText::ExportFailed).arg(name, reserve.errorString());
                    return false;
                }
                m_temporary = reserve.fileName();
            }
            if (!m_engine->Create(m_temporary) || !m_engine->SetSetupValue(kDataType, kExchangeType) ||
                !UpgradeSteps::MarkAllDone(*m_engine) || !m_engine->WriteAsNewFile(true)) {
                error = LoadString(ExchangeText::ExportFailed).arg(name, m_engine->LastError());
                return false;
            }
        }
        for (const qint32 topic : kExchangeTopics)
            m_db.CreateTable(topic);
        m_db.SetEngine(m_engine.get());
        return true;
    }

    /// Closes the file; a new one goes into place.
    bool Finish(QString& error)
    {
        m_db.Clear();
        if (m_temporary.isEmpty()) {
            m_engine->Close();
            return true;
        }
        const bool synced = m_engine->WriteAsNewFile(false);
        const QString reason = m_engine->LastError();
        m_engine->Close();
        if (!synced) {
            error = LoadString(ExchangeText::ExportFailed).arg(FileNameOf(m_path), reason);
            return false;
        }
        // In the old file's place only now, whole: a replaced file stays
        // until then.
        const bool replaced = m_replaced.ReplaceWith(m_temporary);
        m_temporary.clear();  // in place, or removed
        if (!replaced) {
            error = LoadString(ExchangeText::ExportFailed).arg(FileNameOf(m_path), m_replaced.Error());
            return false;
        }
        return true;
    }

    TopicDatabase& Store() { return m_db; }
    ProjectDataEngine& Engine() { return *m_engine; }

private:
    QString m_path;
    ExchangeWrite m_write;
    QString m_temporary;
    ReplacedFile m_replaced;
    std::unique_ptr<ProjectDataEngine> m_engine;
    TopicDatabase m_db;
};

/// Writes into the exchange file at path in one transaction: the work, the
/// setup values and the counters.
bool WriteExchange(CKorDoc& doc, const TeamExchange::EngineFactory& engines, const QString& path, ExchangeWrite write,
                   const QList<std::pair<QString, QString>>& setup, QString& error,
                   const std::function<bool(ExchangeRun&)>& work)
{
    // The open project is never written over, nor added to as a file.
    if (doc.IsOpenProjectPath(path)) {
        error = LoadString(DocumentText::TargetIsOpenProject).arg(path);
        return false;
    }
    ExportTarget target(engines, path, write);
    if (!target.Open(error))
        return false;
    // One transaction of the file holds the upgrade of an older file, the
    // reading that proves it sound and the work: a file refused at any
    // point is rolled back to the bytes it had. (The tables load outside
    // the store's own levels, which journal every row.)
    ProjectDataEngine& engine = target.Engine();
    QString reason;
    if (!engine.BeginTrans()) {
        error = LoadString(ExchangeText::ExportFailed).arg(FileNameOf(path), engine.LastError());
        return false;
    }
    bool committed = false;
    const auto rollback = qScopeGuard([&] {
        if (!committed)
            engine.Rollback();
    });
    if (!engine.BringUpToDate() || !doc.LoadProjectTables(engine, target.Store(), false, &reason) ||
        !mergesteps::CheckKeys(target.Store(), kExchangeTopics, reason)) {
        error = LoadString(ExchangeText::Damaged)
                    .arg(FileNameOf(path), reason.isEmpty() ? engine.LastError() : reason);
        return false;
    }
    ExchangeRun run(doc, StoreAccess::Writable(doc), target.Store());
    // The file carries the codings as the project holds them; an import
    // leaves their action ids behind.
    run.KeepCodingActions();
    {
        StoreTransaction transaction(&target.Store());
        bool done = transaction.IsActive() && work(run);
        for (const auto& [key, value] : setup)
            done = done && (value.isEmpty() || target.Engine().SetSetupValue(key, value));
        committed = done && RecountStore(target.Store()) && transaction.Commit() && engine.CommitTrans();
        if (committed)
            return target.Finish(error);
    }
    reason = run.Reason().isEmpty() ? target.Engine().LastError() : run.Reason();
    error = LoadString(ExchangeText::ExportFailed).arg(FileNameOf(path), reason);
    return false;
}

QString ProjectFileName(CKorDoc& doc)
{
    return doc.GetEngine() ? FileNameOf(doc.GetEngine()->GetPath()) : QString();
}

std::unique_ptr<ReadOnlySource> OpenExchangeSource(CKorDoc& doc, const QString& path, QString& error)
{
    return OpenReadOnlySource(doc, path, kExchangeType, kExchangeTopics,
                              {ExchangeText::NotExchangeFile, ExchangeText::Damaged, ExchangeText::FolderFailed},
                              error);
}

/// The 1 % test of two rich texts, else the user's answer.
bool AcceptPair(TopicDatabase& exchange, TopicDatabase& project, qint32 source, qint32 target)
{
    const qint32 sourceType = exchange.GetIntValue(ObjectKind::Documents, source, DocumentField::DocType);
    const qint32 targetType = project.GetIntValue(ObjectKind::Documents, target, DocumentField::DocType);
    if (sourceType == targetType && sourceType != kRichText)
        return true;
    if (sourceType == kRichText && targetType == kRichText) {
        const qint32 a = PlainLength(exchange, source);
        const qint32 b = PlainLength(project, target);
        const qint32 longer = std::max(a, b);
        // Two empty texts are alike.
        if (longer == 0 || double(std::abs(a - b)) * 100.0 / double(longer) < 1.0)
            return true;
    }
    return AskUser(QStringLiteral("%1\r\n\r\n%2")
                       .arg(project.FormatRowDisplay(ObjectKind::Documents, target, true),
                            LoadString(ExchangeText::TextsDiffer)),
                   MessageButtons::YesNo, MessageKind::Question, MessageAnswer::No) == MessageAnswer::Yes;
}

}  // namespace

QString TeamExchange::ProtocolPath() const
{
    const QString folder = m_protocolFolder.isEmpty() ? g_program.SettingsFolder : m_protocolFolder;
    return QDir(folder.isEmpty() ? PrivateTempFolder() : folder).filePath(kProtocolFile);
}

bool TeamExchange::ExportDocumentsToExchange(CKorDoc& doc, const QString& path, ExchangeWrite write, qint32 scope,
                                             qint32 id, const QString& sourceText, const QString& sourceGroup,
                                             QString& error)
{
    QList<qint32> documents;
    if (!DocumentsOfScope(doc.GetQueries(), scope, id, documents))
        return false;
    return WriteExchange(doc, m_engines, path, write,
                         {{kSourceProject, ProjectFileName(doc)}, {kSourceText, sourceText}, {kSourceGroup, sourceGroup}},
                         error, [&](ExchangeRun& run) {
                             // Most of the project: the codings' texts in one pass,
                             // not a query per coding.
                             mergesteps::StoredBlobs blobs;
                             if (doc.GetEngine() &&
                                 2 * documents.size() >= doc.GetQueries().RowCount(ObjectKind::Documents) &&
                                 blobs.ReadAhead(*doc.GetEngine(), StoreAccess::Writable(doc), ObjectKind::Codings,
                                                 CodingField::Text))
                                 run.UseStoredBlobs(&blobs);
                             const auto forget = qScopeGuard([&run] { run.UseStoredBlobs(nullptr); });
                             if (!run.MergeDocumentVariables())
                                 return false;
                             for (const qint32 document : std::as_const(documents))
                                 if (!run.ExportDocument(document))
                                     return false;
                             return true;
                         });
}

bool TeamExchange::ExportCodesToExchange(CKorDoc& doc, const QString& path, ExchangeWrite write,
                                         const QList<qint32>& codes, QString& error)
{
    return WriteExchange(doc, m_engines, path, write, {{kSourceProject, ProjectFileName(doc)}}, error,
                         [&](ExchangeRun& run) { return run.MapCodes(codes) && run.MergeCodeMemos(false); });
}

bool TeamExchange::ImportCodeSystemFromExchange(CKorDoc& doc, const QString& path, QString& error)
{
    std::unique_ptr<ReadOnlySource> source = OpenExchangeSource(doc, path, error);
    if (!source)
        return false;
    ExchangeRun run(doc, source->m_db, StoreAccess::Writable(doc));
    run.UseStoredBlobs(&source->m_storedBlobs);
    {
        CKorDoc::Transaction transaction(doc);
        if (transaction.IsActive() && run.MergeCodes(0, 0, {}) && run.MergeCodeMemos(false) &&
            doc.UpgradeMemoSource(true) && transaction.Commit())
            return true;
    }
    const QString reason = run.Reason().isEmpty() && doc.GetEngine() ? doc.GetEngine()->LastError() : run.Reason();
    error = LoadString(ExchangeText::ImportFailed).arg(FileNameOf(path), reason);
    return false;
}

bool TeamExchange::ImportExchangeFile(CKorDoc& doc, const QString& path, qint32 scope, qint32 id,
                                      IExchangeImportHost& host, ExchangeChoices& choices, QString& error)
{
    TopicDatabase& project = StoreAccess::Writable(doc);
    QList<qint32> candidates;
    if (!DocumentsOfScope(doc.GetQueries(), scope, id, candidates))
        return false;
    std::unique_ptr<ReadOnlySource> source = OpenExchangeSource(doc, path, error);
    if (!source)
        return false;
    TopicDatabase& exchange = source->m_db;
    QString sourceProject;
    source->m_engine.GetSetupValue(kSourceProject, sourceProject);

    ExchangeChoices chosen = choices;
    chosen.assignment.clear();
    if (!host.ChooseExchangeImport(exchange, project, sourceProject, candidates, chosen))
        return false;
    if (chosen.codingMode < OverlapMode::Replace || chosen.codingMode > OverlapMode::Intersection)
        chosen.codingMode = OverlapMode::Replace;
    choices = chosen;

    // Every question is asked before the first write. Pairs go in the order
    // of the exchange file's keys, so result and protocol never vary.
    QList<std::pair<qint32, qint32>> pairs;
    QSet<qint32> refused;
    for (auto it = chosen.assignment.cbegin(); it != chosen.assignment.cend(); ++it) {
        if (!it.value() || !exchange.HasRow(ObjectKind::Documents, it.key()) ||
            !project.HasRow(ObjectKind::Documents, it.value()))
            continue;  // not imported, or a pair that cannot be read
        pairs.append({it.key(), it.value()});
        if (!AcceptPair(exchange, project, it.key(), it.value()))
            refused.insert(it.key());
    }

    QString protocol;
    QString* log = chosen.protocol ? &protocol : nullptr;
    const auto line = [log](const QString& text) {
        if (log)
            *log += text;
    };
    line(QStringLiteral("%1\r\n").arg(QLocale().toString(doc.Now(), QLocale::ShortFormat)));
    QString refusedNames;
    ExchangeRun run(doc, exchange, project, log);
    run.UseStoredBlobs(&source->m_storedBlobs);
    {
        CKorDoc::Transaction transaction(doc);
        bool done = transaction.IsActive();
        if (done && chosen.codings) {
            line(QStringLiteral("\r\n%1:\r\n").arg(LoadString(ExchangeText::Codes)));
            done = run.MergeCodes(0, 0, {});
            if (done && chosen.memos) {
                line(QStringLiteral("\r\n%1 (%2):\r\n")
                         .arg(LoadString(ExchangeText::Memos), LoadString(ExchangeText::Codes)));
                done = run.MergeCodeMemos(false);
            }
        }
        if (done && chosen.variables) {
            line(QStringLiteral("\r\n%1:\r\n").arg(LoadString(ExchangeText::Variables)));
            done = run.MergeDocumentVariables();
        }
        line(QStringLiteral("\r\n%1:\r\n").arg(LoadString(ExchangeText::Documents)));
        for (qsizetype i = 0; done && i < pairs.size(); ++i) {
            const auto [from, to] = pairs.at(i);
            if (refused.contains(from)) {
                const QString name = project.FormatRowDisplay(ObjectKind::Documents, to, true);
                line(QStringLiteral("\t%1\t%2\r\n").arg(name, LoadString(ExchangeText::NotImported)));
                refusedNames += name + QStringLiteral("\r\n");
            } else {
                done = run.MergeExchangeDocument(from, to, chosen);
            }
            line(QStringLiteral("\r\n"));
        }
        if (done && (chosen.codings || chosen.memos))
            done = doc.RecountCodings();
        done = done && doc.UpgradeMemoSource(true) && transaction.Commit();
        if (!done) {
            const QString reason =
                run.Reason().isEmpty() && doc.GetEngine() ? doc.GetEngine()->LastError() : run.Reason();
            error = LoadString(ExchangeText::ImportFailed).arg(FileNameOf(path), reason);
            return false;
        }
    }

    if (chosen.protocol) {
        // Written whole or not at all, with a byte-order mark so that any
        // viewer reads it as UTF-16.
        const QString file = ProtocolPath();
        CompleteSaveFile out(file);
        QByteArray bytes("\xFF\xFE", 2);
        for (const QChar c : std::as_const(protocol)) {
            const char16_t unit = c.unicode();
            bytes.append(char(unit & 0xFF)).append(char(unit >> 8));
        }
        if (out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size() && out.CommitComplete())
            host.OpenProtocol(file);
        else
            ShowMessage(LoadString(ExchangeText::ProtocolNotWritten).arg(file, out.errorString()),
                        MessageKind::Warning);
    } else if (!refusedNames.isEmpty()) {
        ShowMessage(QStringLiteral("%1:\r\n%2").arg(LoadString(ExchangeText::NotImported), refusedNames),
                    MessageKind::Warning);
    }
    return true;
}
