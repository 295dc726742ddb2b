// The project document itself: construction, the shell's services, the
// title and the reset between projects.

#include "document/kordoc.h"

#include "document/kordoc_p.h"
#include "document/mediamarks.h"
#include "document/memosandlinks.h"

#include "document/codings.h"

#include "platform/jet/jetreader.h"
#include "store/projectdataengine.h"
#include "store/storeids.h"

// Builds the project document around one private state object and gives access to its parts. The
// constructor creates the topic tables, then the memo, media mark and coding parts; these share
// the same tables, registry and options, and memos and marks call back into the document through
// lambdas. Most of the other methods read or set one field of that state. Two paths end a
// project's data: CloseDatabase lets go of the engine, while ResetCaches empties the tables and
// working state and then resets the windows' registry, leaving the engine in place.
const QList<qint32>& CKorDoc::RegisteredTopics()
{
    using namespace ObjectKind;
    // Built once, so the returned reference stays valid. Codings and MediaMarks need the
    // ObjectKind prefix because classes of the same names are visible here and the bare names
    // would be ambiguous.
    static const QList<qint32> topics = {
        DocumentGroups,   DocumentSets,      Documents,   DocumentSetMembers, Codes,
        CodeSets,         CodeSetMembers,    ObjectKind::Codings, Memos,              Links,
        SearchHits,       WordFrequencies,   DictionaryCategories,            DictionaryEntries,
        MapLinks,         DocumentVariables, CodeVariables,          ObjectKind::MediaMarks,
        CoderComparison,  CoderAgreement};
    return topics;
}

CKorDoc::CKorDoc() : d(std::make_unique<CKorDocPrivate>())
{
    for (qint32 topic : RegisteredTopics())
        d->m_db.CreateTable(topic);
    // An empty clock makes SetClock install the system time, so Now() never calls an empty
    // function.
    SetClock({});
    SetJetOpener({});
    d->m_options.SetDatabase(&d->m_displaySource);
    d->q = this;
    d->m_activationFollowUp.doc = this;
    // The callbacks capture this, which holds because the document can be neither copied nor
    // moved.
    MemosAndLinks::Services memoServices;
    memoServices.now = [this] { return Now(); };
    memoServices.collectSubcodes = [this](qint32 code, QList<qint32>& ids) {
        d->m_queries.CollectSubcodes(code, ids);
    };
    // Group 0 puts the new document at the top level, and the empty string gives it no media file.
    memoServices.newDocument = [this](const QString& name, const QByteArray& rtf) {
        return NewDocument(0, name, rtf, QString());
    };
    memoServices.writeSetting = [this](const QString& key, const QString& text) { return WriteSettingString(key, text); };
    memoServices.deleteLink = [this](qint32 link) { return DeleteLink(link); };
    d->m_memos = std::make_unique<MemosAndLinks>(d->m_db, d->m_registry, d->m_options, std::move(memoServices));
    // A mark goes as any row goes, with the gap it leaves closed in the same transaction.
    d->m_mediaMarks = std::make_unique<MediaMarks>(
        d->m_db, d->m_registry, [this](qint32 topic, qint32 key, const std::function<bool()>& first) {
            // Declared outside the block below so that what was deleted is still known once the
            // transaction object is gone.
            ObjectDeletion::Deletion deletion;
            {
                // The caller's own step, first(), runs inside the transaction and before the row
                // goes. If it or any later step fails, the chain stops and nothing is announced.
                StoreTransaction transaction(&d->m_db);
                if (!transaction.IsActive() || !first() || !d->m_deletion.DeleteRowsInTransaction(topic, {key}, deletion) ||
                    !transaction.Commit())
                    return false;
            }
            // Reached only after a successful commit, so windows do not hear of a deletion that
            // failed.
            d->m_deletion.AnnounceDeletion(deletion);
            return true;
        });
    d->m_codings = std::make_unique<Codings>(*this, d->m_db, d->m_registry, d->m_options);
}

CKorDoc::~CKorDoc()
{
    d->m_db.ResetTables();
    CloseDatabase();
    // Detaches the options from m_displaySource while both still exist.
    d->m_options.SetDatabase(nullptr);
}

void CKorDoc::SetFrame(IDocumentFrame* frame)
{
    d->m_frame = frame;
}

IDocumentFrame* CKorDoc::GetFrame() const
{
    return d->m_frame;
}

QDateTime CKorDoc::Now() const
{
    return d->m_clock();
}

void CKorDoc::SetLegacyConversionTimeout(int milliseconds)
{
    d->m_legacyTimeoutMs = milliseconds;
}

void CKorDoc::SetRetrievalService(IRetrievalService* service)
{
    d->m_retrieval = service;
}

ProjectDataEngine* CKorDoc::GetEngine() const
{
    return d->m_engine.get();
}

const TopicDatabase& CKorDoc::GetDatabase() const
{
    return d->m_db;
}

ObjectListRegistry& CKorDoc::GetRegistry()
{
    return d->m_registry;
}

OptionsRecord& CKorDoc::GetRetrievalSettings()
{
    return d->m_options;
}

ProgramLists& CKorDoc::GetProgramLists()
{
    return d->m_lists;
}

QString CKorDoc::GetTitle() const
{
    return d->m_title;
}

qint32 CKorDoc::GetShownDocument() const
{
    return d->m_shownDocument;
}

MemosAndLinks& CKorDoc::GetMemosAndLinks() { return *d->m_memos; }
const MemosAndLinks& CKorDoc::GetMemosAndLinks() const { return *d->m_memos; }
MediaMarks& CKorDoc::GetMediaMarks() { return *d->m_mediaMarks; }
const MediaMarks& CKorDoc::GetMediaMarks() const { return *d->m_mediaMarks; }
Codings& CKorDoc::GetCodings() { return *d->m_codings; }
const Codings& CKorDoc::GetCodings() const { return *d->m_codings; }
const ProjectQueries& CKorDoc::GetQueries() const { return d->m_queries; }

QList<qint32> CKorDoc::GetMemoCodes(qint32 memo)
{
    return d->m_memos->GetMemoCodes(memo);
}

const WordList& CKorDoc::GetWords() const
{
    return d->m_words;
}

bool CKorDoc::GetAutoFrequencies() const
{
    return d->m_autoFrequencies;
}

const QStringList& CKorDoc::GetWordList() const
{
    return d->m_words.Words();
}

const QString& CKorDoc::GetDictionaryFile() const
{
    return d->m_words.DictionaryFile();
}

void CKorDoc::SetDictionaryFile(const QString& path)
{
    d->m_words.SetDictionaryFile(path);
}

QList<CoOccurrence>& CKorDoc::GetCoOccurrences()
{
    return d->m_coOccurrences;
}

void CKorDoc::SetLexicalService(ILexicalService* service)
{
    d->m_lexical = service;
}

void CKorDoc::SetWordTally(IWordTally* tally)
{
    d->m_wordTally = tally;
}

IWordTally* CKorDoc::GetWordTally() const
{
    return d->m_wordTally;
}

LexicalState& CKorDoc::GetLexicalState()
{
    return d->m_lexicalState;
}

QList<qint32>& CKorDoc::GetKeptDocuments()
{
    return d->m_keptDocuments;
}

void CKorDoc::SetClock(Clock clock)
{
    // Unlike SetJetOpener, which keeps an empty function as a meaningful choice, this replaces one
    // with the local time.
    d->m_clock = clock ? std::move(clock) : Clock([] { return QDateTime::currentDateTime(); });
}

void CKorDoc::SetJetOpener(JetOpener opener)
{
    d->m_jetOpener = std::move(opener);
}

qint32 CKorDoc::RunRetrieval(const OptionsRecord& settings, RetrievalRun run)
{
    return GetRetrieval().RunRetrieval(*this, settings, run);
}

qint32 CKorDoc::GetSpecialCode(int slot) const
{
    // The sign is tested before the cast to size_t, which would turn -1 into a huge index. A slot
    // out of range answers 0, like a slot without a code.
    return slot >= 0 && slot < int(d->m_specialCodes.size()) ? d->m_specialCodes[size_t(slot)] : 0;
}

void CKorDoc::SetTitle(const QString& title)
{
    // When the frame takes the title, m_title keeps its earlier text and GetTitle still answers
    // that.
    if (!d->m_frame || !d->m_frame->SetWindowTitle(title))
        d->m_title = title;
}

void CKorDoc::DeleteContents()
{
    d->m_db.ResetTables();
}

void CKorDoc::CloseDatabase()
{
    // The tables must drop their pointer before the engine is destroyed, or they would be left
    // with a dangling one.
    d->m_db.SetEngine(nullptr);
    if (d->m_engine)
        d->m_engine->Close();
    d->m_engine.reset();
}

// Needs m_codings, so it can run only once the constructor has made that part. It leaves the
// registry alone; ResetCaches adds that step.
void CKorDocPrivate::ClearProjectState()
{
    m_shownDocument = 0;
    m_codings->ForgetPendingCode();
    m_activation.ResetCounters();
    m_db.ResetTables();
    // Hits name documents of the project that is going.
    m_lexicalState.categoryHits.clear();
    m_lexicalState.overviewHits.clear();
    m_keptDocuments.clear();
    m_lexicalState.searchHitDocuments = 0;
}

void CKorDoc::ResetCaches()
{
    // State goes first, so a window that reads again during the registry reset finds emptied
    // tables rather than old rows.
    d->ClearProjectState();
    d->m_registry.ResetAll();
}
