// Opening a project: a path becomes an opened engine (legacy files are
// converted first), the engine's topics are loaded and named, the one-time
// repairs and the settings run, and the trees are announced. Creating a new
// project file.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/documentids.h"
#include "foundation/externalfiles.h"
#include "foundation/ids.h"
#include "foundation/messageservice.h"
#include "foundation/programpaths.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/waitwindow.h"
#include "platform/dao/filehold.h"
#include "platform/jet/databasefilekind.h"
#include "platform/jet/jetchild.h"
#include "platform/jet/jetcopy.h"
#include "platform/jet/jetreader.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <algorithm>

namespace {

/// The progress text shown before the stored topic loads; 0 for none.
int LoadingText(qint32 topic)
{
    switch (topic) {
    case ObjectKind::DocumentGroups: return DocumentText::LoadingGroups;
    case ObjectKind::Documents: return DocumentText::LoadingDocuments;
    case ObjectKind::DocumentSets: return DocumentText::LoadingSets;
    case ObjectKind::DocumentSetMembers: return DocumentText::LoadingSetMembers;
    case ObjectKind::Codes: return DocumentText::LoadingCodes;
    case ObjectKind::Codings: return DocumentText::LoadingCodings;
    case ObjectKind::Memos: return DocumentText::LoadingMemos;
    case ObjectKind::Links: return DocumentText::LoadingLinks;
    default: return 0;
    }
}

/// Built-in fields named in the current language once loaded (memory only;
/// sys_Fields keeps the stored names).
struct FieldCaption {
    qint32 topic;
    qint32 field;
    int textId;
};
constexpr FieldCaption kFieldCaptions[] = {
    {ObjectKind::Documents, 2, 57835},   {ObjectKind::Documents, 6, 57836},   {ObjectKind::Documents, 7, 57837},
    {ObjectKind::Documents, 8, 57838},   {ObjectKind::Documents, 9, 5769},    {ObjectKind::Documents, 11, 1041},
    {ObjectKind::Documents, 12, 51005},  {ObjectKind::Codes, 0, 3124},        {ObjectKind::Codes, 1, 57839},
    {ObjectKind::Codes, 2, 57840},       {ObjectKind::Codes, 5, 57841},       {ObjectKind::Codes, 7, 57842},
    {ObjectKind::Codes, 8, 57843},       {ObjectKind::Codes, 9, 1041},        {ObjectKind::Codes, 10, 57837},
    {ObjectKind::Codings, 3, 57844},     {ObjectKind::Codings, 4, 57845},     {ObjectKind::Codings, 7, 57846},
    {ObjectKind::Codings, 8, 57847},     {ObjectKind::Codings, 9, 57848},     {ObjectKind::Codings, 10, 57849},
    {ObjectKind::Codings, 12, 1041},     {ObjectKind::Codings, 13, 57837},    {ObjectKind::Codings, 14, 57861},
    {ObjectKind::Codings, 15, 57835},    {ObjectKind::Codings, 18, 102085},   {ObjectKind::Codings, 19, 102247},
    {ObjectKind::Codings, 20, 102248},   {ObjectKind::Codings, 21, 102249},   {ObjectKind::Memos, 1, 57835},
    {ObjectKind::Memos, 2, 57850},       {ObjectKind::Memos, 3, 57834},       {ObjectKind::Memos, 4, 57851},
    {ObjectKind::Memos, 5, 57720},       {ObjectKind::Memos, 8, 57852},       {ObjectKind::Memos, 9, 57853},
    {ObjectKind::Memos, 10, 57854},      {ObjectKind::Memos, 13, 57855},      {ObjectKind::Memos, 14, 102085},
    {ObjectKind::Memos, 15, 102142},     {ObjectKind::MediaMarks, 4, 102180}, {ObjectKind::MediaMarks, 5, 102181},
    {ObjectKind::MediaMarks, 6, 102182},
};

/// Memory-only code fields appended after loading: never written, since
/// their State carries NotStored.
struct ExtraField {
    qint32 id;
    qint32 type;
    int textId;
};
constexpr ExtraField kCodeFrequencyFields[] = {
    {CodeFrequencyField::ShareOfCodings, FieldType::Real, 102325},
    {CodeFrequencyField::ShareOfActivated, FieldType::Real, 102326},
    {CodeFrequencyField::DocumentCount, FieldType::Integer, 102327},
};
constexpr qint32 kCodeFrequencyState = FieldState::BuiltIn | FieldState::Derived | FieldState::NotStored;

/// Names the built-in fields of the topic (0: of every topic) in the
/// current language and gives the codes their memory-only fields.
void NameBuiltInFields(TopicDatabase& target, qint32 onlyTopic = 0)
{
    for (const FieldCaption& caption : kFieldCaptions) {
        if (onlyTopic && caption.topic != onlyTopic)
            continue;
        if (TopicTable* table = target.GetTable(caption.topic))
            table->SetFieldProperty(caption.field, LoadString(caption.textId), 0, false);
    }
    TopicTable* codes = onlyTopic && onlyTopic != ObjectKind::Codes ? nullptr : target.GetTable(ObjectKind::Codes);
    if (!codes || !codes->Fields().GetById(0) || codes->Fields().GetById(kCodeFrequencyFields[0].id))
        return;
    codes->SetFieldState(0, FieldState::BuiltIn);  // the code id shows as a list column
    for (const ExtraField& extra : kCodeFrequencyFields) {
        FieldDescriptor field;
        field.ID = extra.id;
        field.Type = extra.type;
        field.State = kCodeFrequencyState;
        field.Name = LoadString(extra.textId);
        codes->AddField(field);
    }
}

/// The rich-text documents whose content belongs to the project (not read
/// from an external file), in key order.
QList<qint32> OwnRichTextDocuments(const TopicDatabase& db)
{
    QList<qint32> keys;
    db.GetAllKeys(ObjectKind::Documents, keys);
    std::sort(keys.begin(), keys.end());
    keys.removeIf([&db](qint32 key) {
        return db.GetIntValue(ObjectKind::Documents, key, DocumentField::DocType) != DocumentKind::RichText;
    });
    return keys;
}

/// The document's own rich text, or null when it has none or it lives in
/// an external file.
const QByteArray* OwnContent(RowBuffer& row, FieldValue& text)
{
    if (!row.GetFieldValue(DocumentField::Text, text) || text.GetExternalReference())
        return nullptr;
    const QByteArray* blob = text.GetBlob();
    if (!blob || blob->isEmpty() || !StripExternPrefix(blob).isEmpty())
        return nullptr;
    return blob;
}

/// Offers the own rich text of every rich-text document to rewrite, which
/// gives false to keep it; the new texts are stored in one transaction.
/// False when a text could not be stored.
bool RewriteOwnRichTexts(TopicDatabase& db, const std::function<bool(const QByteArray& rtf, QByteArray& out)>& rewrite)
{
    StoreTransaction transaction(&db);
    bool ok = transaction.IsActive();
    for (const qint32 key : OwnRichTextDocuments(db)) {
        RowBuffer row;
        FieldValue text;
        const QByteArray* content = db.ReadRow(ObjectKind::Documents, key, row, true) ? OwnContent(row, text) : nullptr;
        QByteArray rewritten;
        if (ok && content && rewrite(*content, rewritten)) {
            text.SetBlob(rewritten);
            ok = row.Commit(RowBuffer::WithBlobs);
        }
    }
    // Every text or none.
    return ok && transaction.Commit();
}

}  // namespace

void CKorDocPrivate::ShowError(int textId, const QString& file, const QString& reason)
{
    QString text = LoadString(textId);
    if (text.isEmpty())  // no language table: the facts still reach the user
        text = QStringLiteral("%1: %2");
    // One pass, so a "%2" in the file name stays as it is.
    ShowMessage(text.contains(QLatin1String("%2")) ? text.arg(file, reason) : text.arg(file), MessageKind::Error);
}

QString CKorDoc::ConvertedProjectPath(const QString& oldPath, const QDateTime& now)
{
    const QString suffix = QFileInfo(oldPath).suffix();
    const QString base = suffix.isEmpty() ? oldPath : oldPath.left(oldPath.size() - suffix.size() - 1);
    const QString plain = base + QStringLiteral(".kv4");
    // Another file's log left beside the name takes it too.
    if (dao::NameIsFree(plain))
        return plain;
    return base + now.toString(QStringLiteral("_yyyyMMdd_hhmmss")) + QStringLiteral(".kv4");
}

bool CKorDoc::IsOpenProjectPath(const QString& path) const
{
    if (!d->m_engine || path.isEmpty())
        return false;
    const QString open = QFileInfo(d->m_engine->GetPath()).canonicalFilePath();
    return !open.isEmpty() && QFileInfo(path).canonicalFilePath() == open;
}

bool CKorDocPrivate::ConvertLegacyFile(const QString& path, QString& converted)
{
    converted = q->ConvertedProjectPath(path, q->Now());
    return q->ConvertLegacyFileTo(path, converted);
}

bool CKorDoc::ConvertLegacyFileTo(const QString& path, const QString& converted)
{
    QString error;
    // Jet compared setup keys without case; the new file keeps that.
    if (!d->m_jetOpener) {
        // A damaged file may crash or stall the Jet reader: it runs in a
        // process of its own, so the open project survives that.
        if (ConvertJetInChild(g_program.ProgramFolder + QLatin1String(kJetHelperName), path, converted,
                              {QStringLiteral("sys_Setup.Key")},
                              d->m_legacyTimeoutMs > 0 ? d->m_legacyTimeoutMs : kJetConversionTimeoutMs, &error))
            return true;
    } else if (const std::unique_ptr<JetReader> reader = d->m_jetOpener(path, &error)) {
        JetCopyOptions options;
        options.noCase = [](const QString& table, const QString& column) {
            return table.compare(QLatin1String("sys_Setup"), Qt::CaseInsensitive) == 0 &&
                   column.compare(QLatin1String("Key"), Qt::CaseInsensitive) == 0;
        };
        if (CopyJetToSqlite(*reader, converted, &error, options))
            return true;
    }
    d->ShowError(DocumentText::ConversionFailed, path, error);
    return false;
}

std::unique_ptr<ProjectDataEngine> CKorDoc::OpenProjectFile(const QString& path, const QString& dataType)
{
    if (path.isEmpty())
        return nullptr;
    QString projectPath = path;
    if (DetectDatabaseFile(path) == DatabaseFileKind::Jet && !d->ConvertLegacyFile(path, projectPath))
        return nullptr;
    auto engine = std::make_unique<ProjectDataEngine>(dataType);
    // The file is written only once its project is accepted (OpenProject).
    if (engine->OpenUntilAccepted(projectPath))
        return engine;
    ShowMessage(engine->LastError(), MessageKind::Error);
    if (projectPath != path)  // a converted file that is no project is of no use
        QFile::remove(projectPath);
    return nullptr;
}

std::unique_ptr<ProjectDataEngine> CKorDoc::CreateProjectFile(const QString& path, const QString& dataType)
{
    if (IsOpenProjectPath(path)) {
        d->ShowError(DocumentText::TargetIsOpenProject, path, {});
        return nullptr;
    }
    auto engine = std::make_unique<ProjectDataEngine>(dataType);
    if (!engine->Create(path)) {
        ShowMessage(engine->LastError(), MessageKind::Error);
        return nullptr;
    }
    if (!UpgradeSteps::MarkAllDone(*engine)) {
        const QString error = engine->LastError();
        engine->Close();
        QFile::remove(path);
        ShowMessage(error, MessageKind::Error);
        return nullptr;
    }
    return engine;
}

bool CKorDoc::LoadProjectTables(ProjectDataEngine& engine, TopicDatabase& target, bool showProgress, QString* error)
{
    engine.MapForReading(true);
    QString loading;
    QElapsedTimer sinceShown;
    if (showProgress && GetWaitWindow()) {
        // The large topics take seconds: their count keeps the window going.
        engine.SetLoadProgress([&loading, &sinceShown](qint32 read, qint32 total) {
            if (loading.isEmpty() || sinceShown.elapsed() < kWaitTextIntervalMs)
                return;
            SetWaitText(LoadString(DocumentText::LoadingCount).arg(loading).arg(read).arg(total));
            sinceShown.start();
        });
    }
    const auto unmap = qScopeGuard([&engine] {
        engine.MapForReading(false);
        engine.SetLoadProgress({});
    });
    for (const qint32 topic : kStoredTopics) {
        TopicTable* table = target.GetTable(topic);
        if (!table)
            continue;
        loading.clear();
        if (const int text = LoadingText(topic); showProgress && text) {
            loading = LoadString(text);
            SetWaitText(loading);
            sinceShown.start();
        }
        if (!engine.LoadTopic(*table)) {
            if (error)
                *error = engine.LastError();
            return false;
        }
    }
    NameBuiltInFields(target);
    return true;
}

bool CKorDoc::OpenProject(std::unique_ptr<ProjectDataEngine> engine, bool imported)
{
    if (!engine)
        return false;
    const QString programTitle = LoadString(FoundationText::ProgramTitle);
    SetTitle(QStringLiteral("%1 - %2").arg(engine->GetFileName(true), programTitle));

    // Whatever the frame left behind belongs to the previous project, whose
    // file stays open until the new one has loaded.
    std::unique_ptr<ProjectDataEngine> previous = std::move(d->m_engine);
    d->m_db.SetEngine(nullptr);
    d->ClearProjectState();
    d->m_engine = std::move(engine);
    d->m_db.SetEngine(d->m_engine.get());
    QString error;
    const bool loaded = LoadProjectTables(*d->m_engine, d->m_db, true, &error);
    if (loaded && !d->m_engine->AcceptOpening())
        error = d->m_engine->LastError();
    if (!loaded || !error.isEmpty()) {
        // Half a project must not take changes. The previous one opens
        // again as the frame's closing left it (settings saved).
        const QString file = d->m_engine->GetFileName(true);
        CloseDatabase();
        d->m_db.ResetTables();
        SetTitle(programTitle);
        d->ShowError(DocumentText::ProjectNotLoaded, file, error);
        // A previous project that cannot be opened again says so itself.
        if (previous)
            static_cast<void>(OpenProject(std::move(previous), false));
        return false;
    }
    previous.reset();  // closes its file
    // Accepted: a file from elsewhere, still with its rollback journal,
    // goes to the log now; without it the project works on as it is.
    d->m_engine->UseLog();
    // Defined after loading, so that their references to documents and
    // codes are known to those tables and deletions reach their rows.
    DefineListColumns();
    d->m_activation.ClearBits();
    // The dictionary topics were emptied with the other list topics.
    if (const QString dictionary = d->m_words.DictionaryFile(); !dictionary.isEmpty()) {
        DictionaryRead read = DictionaryRead::Read;
        // The outcome is in read.
        static_cast<void>(ImportTextFile(dictionary, nullptr, &read));
        // A file that is there but was not read is never written over with
        // the empty dictionary the project holds instead.
        d->m_words.SetDictionaryFileUnread(!WasRead(read) && QFileInfo::exists(dictionary));
        if (read == DictionaryRead::EndsEarly)
            ShowMessage(LoadString(DocumentText::DictionaryEndsEarly).arg(QDir::toNativeSeparators(dictionary)),
                        MessageKind::Warning);
    }

    SetWaitText(LoadString(DocumentText::PreparingProject));
    if (imported) {
        // Both rewrites or neither; texts left as imported still open.
        StoreTransaction transaction(&d->m_db);
        if (!transaction.IsActive() || !d->ReencodeDocumentTexts() || !RemoveAllHyperlinks() || !transaction.Commit()) {
            transaction.Rollback();
            ShowMessage(LoadString(RefusedWriteText::ImportedTextsKept), MessageKind::Warning);
        }
    }
    // The repairs of a converted project show at once; their writes follow
    // once the window is up.
    d->m_upgrade.HoldWrites();
    // They read every document's stored text, and write nothing meanwhile:
    // through the map, no page is copied.
    d->m_engine->MapForReading(true);
    d->m_upgrade.RunTextRepairs();
    d->m_engine->MapForReading(false);
    FindSpecialCodes();
    LoadProjectSettings();
    // A repair not stored as done runs again at the next open; nothing the
    // user typed is in it, so a refusal is logged, not asked about.
    const auto logRefused = [](bool stored, const char* repair) {
        if (!stored)
            qCWarning(lcRefusedWrites) << "the repair" << repair << "was not stored; it runs again at the next open";
    };
    logRefused(d->m_upgrade.UpgradeCheckOptions(), "of the stored options");
    logRefused(d->m_upgrade.CheckCodingStatistics(), "of the coding counts");
    logRefused(UpgradeMemoSource(false), "of the memos' sources");
    d->m_upgrade.WriteHeldLater();
    // Codings that an edit left past their text's end are mended at every
    // open; it writes the repairs above first, and fails with them.
    logRefused(d->m_upgrade.MendCodingsPastTheEnd(), "of codings past their text's end");

    RebuildTree(false);
    // A document that cannot be shown leaves the browser empty, and says so;
    // the project is open.
    if (const qint32 document = FirstOpenDocument(); document && !SetOpenDocument(document, OpenMode::ActiveTab))
        ShowMessage(LoadString(RefusedWriteText::DocumentNotOpened), MessageKind::Warning);
    return true;
}

void CKorDocPrivate::RestoreMemoryOnlyFields(qint32 topic)
{
    NameBuiltInFields(m_db, topic);
}

void CKorDoc::FindSpecialCodes()
{
    d->m_specialCodes.fill(0);
    // A code carries one special role: the first of its bits in this order.
    static constexpr qint32 kTestOrder[] = {0x08, 0x10, 0x20, 0x40, 0x100};
    QList<qint32> codes;
    d->m_db.GetAllKeys(ObjectKind::Codes, codes);
    for (const qint32 code : std::as_const(codes)) {
        const qint32 state = d->m_db.GetIntValue(ObjectKind::Codes, code, CodeField::State);
        for (const qint32 bit : kTestOrder) {
            if (state & bit) {
                const auto slot = std::find(kSpecialCodeBits.begin(), kSpecialCodeBits.end(), bit);
                d->m_specialCodes[size_t(slot - kSpecialCodeBits.begin())] = code;
                break;
            }
        }
    }
}

qint32 CKorDoc::FirstOpenDocument() const
{
    QList<qint32> keys;
    d->m_db.GetAllKeys(ObjectKind::Documents, keys);
    std::sort(keys.begin(), keys.end());
    for (const qint32 key : std::as_const(keys)) {
        if (d->m_db.GetIntValue(ObjectKind::Documents, key, DocumentField::State) & ObjectState::ShownInBrowser)
            return key;
    }
    return 0;
}

bool CKorDocPrivate::ReencodeDocumentTexts()
{
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    return RewriteOwnRichTexts(m_db, [&edit](const QByteArray& rtf, QByteArray& out) {
        edit->StreamInRtf(&rtf, false);
        edit->StreamOutRtf(&out, RtfOutOption::WithObjects);
        return true;
    });
}

bool CKorDoc::RemoveAllHyperlinks()
{
    return RewriteOwnRichTexts(d->m_db, [](const QByteArray& rtf, QByteArray& out) {
        out = rtf;
        return RemoveRtfHyperlinkFields(out, false);
    });
}
