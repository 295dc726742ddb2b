// One-time repairs of project data that need the topics in memory: each is
// guarded by its own sys_Setup key and runs, with the write of that key, in
// one transaction.

#include "document/upgradesteps.h"

#include "document/codingtext.h"
#include "document/documentids.h"
#include "foundation/externalfiles.h"
#include "foundation/messageservice.h"
#include "foundation/orderedwork.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/tabledata.h"
#include "foundation/waitwindow.h"
#include "platform/pdf/pdfmemorydocument.h"
#include "platform/rtf/richeditctrlex.h"
#include "platform/rtf/richtextmap.h"
#include "store/compressedblob.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"

#include <QElapsedTimer>
#include <QTextDocument>
#include <QTextFrame>
#include <QTimer>

#include <algorithm>
#include <cstdlib>
#include <deque>

namespace {

/// A guard key and the value that marks its step as done.
struct StepKey {
    const char* key;
    // Compared for exact equality by RunStep, so a key holding any other text counts as not done
    // and its step runs again.
    const char* done;
};
constexpr StepKey kRichText{"RichText", "2"};
constexpr StepKey kMemoParagraph{"MemoParagraph", "OK"};
constexpr StepKey kCodingsType{"CodingsType", "OK"};
constexpr StepKey kCodingsParagraph{"CodingsParagraph3", "OK"};
constexpr StepKey kCodingsTxtGroup{"CodingsTxtGroup", "OK"};
constexpr StepKey kMemosTxtGroup{"MemosTxtGroup", "OK"};
constexpr StepKey kCodesVariableId{"CodesVariableID", "OK"};
constexpr StepKey kCodingsCoverage{"CodingsCoverage", "OK"};
constexpr StepKey kCheckOptions{"CheckOptions", "OK"};
constexpr StepKey kCodingStatistics{"CheckCodingStatistics", "1"};
constexpr StepKey kMemoSource{"MemoSource", "OK"};
// MarkAllDone and ForgetAll walk this list. A key missing from it would stay due after the one and
// stay marked after the other.
constexpr StepKey kAllSteps[] = {kRichText,       kMemoParagraph,    kCodingsType,  kCodingsParagraph,
                                 kCodingsTxtGroup, kMemosTxtGroup,   kCodesVariableId, kCodingsCoverage,
                                 kCheckOptions,   kCodingStatistics, kMemoSource};

/// User field ids lie above this; a code's variable below it is an old field id.
constexpr qint32 kUserFieldBase = 100000000;

// A field the row lacks and a stored 0 both give 0, so callers cannot tell them apart.
qint32 IntOf(RowBuffer& row, qint32 field)
{
    FieldValue value;
    return row.GetFieldValue(field, value) ? value.GetInt() : 0;
}

/// Stores the value; true when it differed.
bool ChangeInt(RowBuffer& row, qint32 field, qint32 newValue)
{
    FieldValue value;
    // A row without the field counts as unchanged, so no caller writes a row for a field it does
    // not have.
    if (!row.GetFieldValue(field, value) || value.GetInt() == newValue)
        return false;
    return value.SetInt(newValue);
}

/// Reads each row (without blobs) and lets change() edit it, which edits
/// only the given fields and says whether it changed any: the changed rows
/// are written together, those fields alone, since the rest of each row is
/// as the file has it. A row that cannot be read is skipped. False only
/// when a write failed.
template <typename Change>
bool EditRows(TopicDatabase& db, qint32 topic, const QList<qint32>& keys, const QList<qint32>& fields, Change change)
{
    // Also bounds the memory: no more than this many rows are held before they are written and
    // dropped.
    constexpr qsizetype kRowsBetweenPumps = 1024;
    TopicTable* table = db.GetTable(topic);
    // A store without the topic has nothing to repair, which is a success and lets the step be
    // marked as done.
    if (!table)
        return true;
    // A deque, because `changed` keeps pointers to its elements: adding or removing at the end
    // leaves the other elements where they are, while a vector could move them as it grows.
    std::deque<RowBuffer> rows;
    QList<RowBuffer*> changed;
    const auto write = [&] {
        // CommitFields gets the pointers while the rows still exist; both lists are emptied
        // afterwards, also when the write failed.
        const bool ok = changed.isEmpty() || table->CommitFields(fields, changed);
        changed.clear();
        rows.clear();
        return ok;
    };
    for (qsizetype i = 0; i < keys.size(); ++i) {
        RowBuffer& row = rows.emplace_back();
        // change() runs only on a row that was read. A row left unchanged is removed again at
        // once, so `rows` holds just those that `changed` points to.
        if (db.ReadRow(topic, keys[i], row, false) && change(row))
            changed.append(&row);
        else
            rows.pop_back();
        // Counts the keys visited, not the rows changed: if 10 of the first 1024 rows changed,
        // those 10 are written after key index 1023.
        if ((i + 1) % kRowsBetweenPumps == 0) {
            // Batches before this one are already in the store, so a caller needs a transaction
            // around the whole call to take them back.
            if (!write())
                return false;
            ::KeepWaitWindowPainted();
        }
    }
    // Writes the last, partly filled batch; with nothing changed since the previous write it
    // succeeds without touching the table.
    return write();
}

QList<qint32> KeysOf(const TopicDatabase& db, qint32 topic, bool keyOrder = false)
{
    QList<qint32> keys;
    db.GetAllKeys(topic, keys);
    // Without keyOrder the keys stay in the order in which GetAllKeys gives them.
    if (keyOrder)
        std::sort(keys.begin(), keys.end());
    return keys;
}

/// One int field of the rows ForEachRow gives, read as GetIntValue reads
/// it (0 where the topic lacks the field): a pass over every coding must
/// not look each one up by its key.
class IntField {
public:
    // Looks the field up once, so that Of() needs no more than an offset into the raw row. A
    // missing table or a missing field leaves the pointer null, and Of() then gives 0.
    IntField(const TopicDatabase& db, qint32 topic, qint32 fieldId)
    {
        const TopicTable* table = db.GetTable(topic);
        m_field = table ? table->Fields().GetById(fieldId) : nullptr;
    }
    qint32 Of(const char* row) const { return m_field ? FieldView(*m_field, row + m_field->Offset).GetInt() : 0; }

private:
    // Points into the table's field list, so an IntField must not outlive the table it was made
    // from.
    const FieldDescriptor* m_field;
};

/// Calls visit(key, row) for every row of the topic, in store order.
template <typename Visit>
void ForEachRow(const TopicDatabase& db, qint32 topic, Visit visit)
{
    if (const TopicTable* table = db.GetTable(topic))
        table->ForEachRow(visit);
}

/// Each row's int field by its key.
QHash<qint32, qint32> IntsByKey(const TopicDatabase& db, qint32 topic, qint32 fieldId)
{
    // Keys without a row stay absent, so that constFind() tells a missing row from one whose field
    // is 0, while value() gives 0 for both.
    QHash<qint32, qint32> values;
    const IntField field(db, topic, fieldId);
    ForEachRow(db, topic, [&](qint32 key, const char* row) { values.insert(key, field.Of(row)); });
    return values;
}

QList<qint32> ChildrenOf(const TopicDatabase& db, qint32 topic, qint32 parentTopic, qint32 parentKey)
{
    QList<qint32> keys;
    db.FindKeysByParent(topic, parentTopic, parentKey, keys);
    return keys;
}

/// Every row of the topic takes the group of its document (0 without one).
bool TakeDocumentGroups(TopicDatabase& db, qint32 topic, qint32 documentField, qint32 groupField)
{
    // With document 7 in group 3, a row of document 7 that says group 0 takes 3. A row whose
    // document is 0 or has no row finds nothing in the hash and takes 0.
    const QHash<qint32, qint32> groups = IntsByKey(db, ObjectKind::Documents, DocumentField::GroupID);
    const IntField document(db, topic, documentField);
    const IntField group(db, topic, groupField);
    QList<qint32> keys;
    // The pass over the raw rows only collects the keys that differ; the edits follow after it, so
    // the topic is not written while it is being walked and rows that are already right are not
    // read a second time.
    ForEachRow(db, topic, [&](qint32 key, const char* row) {
        if (group.Of(row) != groups.value(document.Of(row)))
            keys.append(key);
    });
    return EditRows(db, topic, keys, {groupField}, [&](RowBuffer& row) {
        return ChangeInt(row, groupField, groups.value(IntOf(row, documentField)));
    });
}

/// A position that counted each earlier paragraph break as two characters,
/// counted with one. Breaks are ascending; each one before the position as
/// lowered so far takes one off.
qint32 WithSingleBreaks(qint32 position, const ParagraphMap& breaks)
{
    // With breaks at 5 and 12, position 15 falls to 14 and then to 13. Position 13 falls to 12 and
    // stops there, as the second break no longer lies before it. Testing against the original
    // position would lower it once too often.
    for (const qint32 offset : breaks) {
        if (offset >= position)
            break;
        --position;
    }
    return position;
}

/// Characters of a PDF's or a table's content; 0 when it cannot be read.
qint64 ContentLength(qint32 kind, const QByteArray& content)
{
    // Whatever is not a PDF is read as a table, so callers must sort out the other kinds first.
    if (kind == DocumentKind::Pdf)
        return content.isEmpty() ? 0 : CountPdfCharacters(content);
    CTableData table;
    return table.LoadFromBytes(content) ? table.GetTotalLabelLength() : 0;
}

}  // namespace

// The getter is asked anew at each use and may give null. Without an engine no key reads as done,
// so the steps run and leave no mark.
UpgradeSteps::UpgradeSteps(TopicDatabase& db, EngineGetter engine) : m_db(db), m_engine(std::move(engine)) {}

UpgradeSteps::~UpgradeSteps() = default;

void UpgradeSteps::HoldWrites()
{
    // Stays in force until WriteHeldLater() ends it; WriteHeldNow() writes what is held but does
    // not itself call EndHolding().
    if (ProjectDataEngine* engine = m_engine())
        engine->HoldWrites();
}

void UpgradeSteps::WriteHeldLater()
{
    ProjectDataEngine* engine = m_engine();
    if (!engine)
        return;
    // Comes before the test for held writes, so that the holding ends even when there is nothing
    // to write.
    engine->EndHolding();
    if (!engine->HasHeldWrites())
        return;
    // Made on first need and kept for later calls. The lambda captures this, which is sound
    // because the timer is owned here and its connection ends with it.
    if (!m_heldWriter) {
        m_heldWriter = std::make_unique<QTimer>();
        QObject::connect(m_heldWriter.get(), &QTimer::timeout, [this] { WriteHeldSlice(); });
    }
    // An interval of 0 fires whenever the event loop has worked off its pending events, so the
    // slices take turns with the user's input.
    m_heldWriter->start(0);
}

bool UpgradeSteps::WriteHeldNow()
{
    // Stopped first, so that no slice is started for writes that this call already makes. A
    // failure is left to the caller to report, unlike in WriteHeldSlice().
    if (m_heldWriter)
        m_heldWriter->stop();
    ProjectDataEngine* engine = m_engine();
    return !engine || engine->WriteHeld();
}

void UpgradeSteps::WriteHeldSlice()
{
    // Short enough that typing and scrolling go on between slices.
    constexpr qint64 kSliceMs = 15;
    // Fetched anew for each slice, since the timer may fire after the engine is gone; ok and done
    // are then both true and the timer stops.
    ProjectDataEngine* engine = m_engine();
    bool done = true;
    const bool ok = !engine || engine->WriteHeldPart(kSliceMs, done);
    if (ok && !done)
        return;
    // Stops after a failure as well as at the end: a timer of interval 0 left running would try
    // again and show the message on every turn of the event loop.
    m_heldWriter->stop();
    if (!ok)
        ShowMessage(LoadString(DocumentText::RepairsNotSaved).arg(engine->LastError()), MessageKind::Error);
}

// Runs no step; it only writes the keys, after which each unforced RunStep returns at once. The
// keys go in together or not at all.
bool UpgradeSteps::MarkAllDone(ProjectDataEngine& engine)
{
    if (!engine.BeginTrans())
        return false;
    for (const StepKey& step : kAllSteps) {
        if (!engine.SetSetupValue(QLatin1String(step.key), QLatin1String(step.done))) {
            engine.Rollback();
            return false;
        }
    }
    return engine.CommitTrans();
}

// The counterpart of MarkAllDone: with the keys gone, each step is due again at its next unforced
// call.
bool UpgradeSteps::ForgetAll(ProjectDataEngine& engine)
{
    if (!engine.BeginTrans())
        return false;
    for (const StepKey& step : kAllSteps) {
        if (!engine.DeleteSetupKey(QLatin1String(step.key))) {
            engine.Rollback();
            return false;
        }
    }
    return engine.CommitTrans();
}

// The frame of each guarded step: test the key, open a transaction, do the work, write the key,
// commit. A step returning false leaves before the commit, so neither its edits nor its key are
// committed.
bool UpgradeSteps::RunStep(const char* key, const char* doneValue, bool force, const std::function<bool()>& work)
{
    const QString keyText = QLatin1String(key);
    const QString done = QLatin1String(doneValue);
    // A forced run neither asks the key nor writes it below, so it leaves the step's state as it
    // found it.
    if (!force && SetupValue(keyText) == done)
        return true;
    StoreTransaction transaction(&m_db);
    if (!transaction.IsActive() || !work())
        return false;
    // Written last but inside the same transaction: the project cannot end up with the mark
    // without the work, or with the work without the mark.
    if (!force && m_engine() && !m_engine()->SetSetupValue(keyText, done))
        return false;
    return transaction.Commit();
}

QString UpgradeSteps::SetupValue(const QString& key) const
{
    // Stays empty without an engine or a stored value, which equals none of the done values.
    QString value;
    if (ProjectDataEngine* engine = m_engine())
        engine->GetSetupValue(key, value);
    return value;
}

void UpgradeSteps::RunTextRepairs()
{
    // While this is set, each text is measured once and the steps below share the result. Their
    // order matters: UpgradeRichText corrects the character positions from which the later steps
    // derive paragraphs, areas and shares.
    m_keepMeasures = true;
    UpgradeRichText(false);
    UpgradeMemoParagraphs();
    UpgradeCodingsType();
    UpgradeCodingsParagraphs();
    UpgradeCodingsTxtGroup();
    UpgradeMemosTxtGroup(false);
    UpgradeCodesVariableID();
    UpgradeCodingsCoverage();
    m_keepMeasures = false;
    // The measures describe the texts as they are now; kept any longer they could outlive an edit
    // and give wrong positions to a later call.
    m_measures.clear();
}

bool UpgradeSteps::ReadRichText(qint32 document, QByteArray& rtf) const
{
    // Only rich text has paragraph breaks at rich-edit positions; PDF,
    // picture and table content would be misread as plain text, and so
    // would the reference to an external file that was not found.
    RowBuffer row;
    FieldValue text;
    // The document's type is tested first, so that the blobs of other kinds are not read at all.
    if (m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::DocType) != DocumentKind::RichText ||
        !m_db.ReadRow(ObjectKind::Documents, document, row, true) || !row.GetFieldValue(DocumentField::Text, text) ||
        !text.GetBlob() || text.GetBlob()->isEmpty() || !StripExternPrefix(text.GetBlob()).isEmpty())
        return false;
    // QByteArray shares its data by reference count, so the copy is cheap and stays valid after
    // the row is gone.
    rtf = *text.GetBlob();
    return true;
}

void UpgradeSteps::MeasureShown(const CRichEditCtrlEx& control, bool withRanges, TextMeasure& measure)
{
    // Without withRanges the ranges keep what the caller passed in, so a measure that is used
    // again must be reset first.
    measure.richText = true;
    measure.length = control.GetTextLength();
    measure.breaks = GetParagraphBreaks(control);
    if (withRanges)
        measure.ranges = GetParagraphRanges(control);
}

bool UpgradeSteps::MeasurePlain(const QByteArray& rtf, TextMeasure& measure)
{
    QString text;
    ParagraphMap ranges;
    // The measure is not touched before this test, so after a failure the caller can fill it by
    // way of a control instead.
    if (!PlainTextOfRtf(rtf, text, ranges))
        return false;
    measure.richText = true;
    measure.length = qint32(text.size());
    measure.breaks.clear();
    // Records the offset of each paragraph end in ascending order, as WithSingleBreaks needs them.
    // Two characters, an end, two characters and an end give the breaks 2 and 5.
    for (qsizetype b = text.indexOf(rtf::kParagraphEnd); b >= 0; b = text.indexOf(rtf::kParagraphEnd, b + 1))
        measure.breaks.append(qint32(b));
    measure.ranges = std::move(ranges);
    return true;
}

void UpgradeSteps::MeasureText(CRichEditCtrlEx& edit, const QByteArray& rtf, bool withRanges, TextMeasure& measure)
{
    // The plain reading needs no control and is tried first; only a text it declines is loaded
    // into the hidden one.
    if (MeasurePlain(rtf, measure))
        return;
    edit.StreamInRtf(&rtf, false);
    MeasureShown(edit, withRanges, measure);
    // The control serves one document after another, so the text is dropped as soon as it is
    // measured.
    edit.SetText(QString());
}

void UpgradeSteps::MeasureAhead(CRichEditCtrlEx& edit, const std::function<bool(qint32, const TextMeasure&)>& measured)
{
    // Helper threads unpack and measure; a text with tables, whose lines
    // take fonts, is measured on this thread, and so is one whose stored
    // form only reading the row gives (an external file, a damaged value).
    struct Job {
        qint32 document = 0;
        QByteArray stored;   // as the file holds it
        bool whole = false;  // the row is to be read on this thread
        QByteArray rtf;
        // Set once the measure is final. A job with neither `done` nor `whole` but with its rtf
        // unpacked is a text with tables, left for the owning thread.
        bool done = false;
        TextMeasure measure;
    };
    const QList<qint32> documents = KeysOf(m_db, ObjectKind::Documents, true);
    const int threads = OrderedWorkThreads(documents.size());
    // Without a callback the pass only fills m_measures.
    bool calling = bool(measured);
    // The first callback fills a job from the store, the second works on it with a helper's own
    // control and without touching the store, and the third stores the result and hands it on.
    RunOrderedWork<Job, CRichEditCtrlEx>(
        documents.size(), threads, 8 * (threads + 1), [] { return CreateHiddenRichEdit(); },
        [&](qsizetype i, Job& job) {
            // Starts from the defaults, so that no flag, text or measure of an earlier use of the
            // slot carries over.
            job = Job();
            job.document = documents[i];
            // For other kinds of document the stored bytes stay empty and `whole` stays false, so
            // the helper skips the job and a measure with richText false is kept for it.
            job.whole = m_db.GetIntValue(ObjectKind::Documents, job.document, DocumentField::DocType) ==
                            DocumentKind::RichText &&
                        !m_db.ReadStoredBlob(ObjectKind::Documents, job.document, DocumentField::Text, job.stored);
            return true;
        },
        [](CRichEditCtrlEx& control, Job& job) {
            if (job.done || job.whole || job.stored.isEmpty())
                return;
            // Bytes that cannot be unpacked here are not given up: the job is passed on for
            // ReadRichText to read the row itself.
            if (!DecodeStoredBlob(job.stored, job.rtf)) {
                job.whole = true;
                return;
            }
            // An empty text is finished as it stands; its measure keeps the defaults and does not
            // count as rich text.
            if (job.rtf.isEmpty() || MeasurePlain(job.rtf, job.measure)) {
                job.done = true;
                return;
            }
            control.StreamInRtf(&job.rtf, false);
            if (control.GetDocument()->rootFrame()->childFrames().isEmpty()) {
                // The ranges are taken even if the present step does not need them, since the
                // measure is kept for the steps that follow.
                MeasureShown(control, true, job.measure);
                job.done = true;
            }
            // Empties the helper's control, also when the text turned out to have tables and was
            // not measured.
            control.StreamInRtf(nullptr, false);
        },
        [&](qsizetype, Job& job) {
            // Two cases are left for this thread: a row that must be read whole, and an unpacked
            // text that the helper could not finish. If ReadRichText refuses the row, the default
            // measure is kept.
            if (job.whole ? ReadRichText(job.document, job.rtf) : !job.done && !job.rtf.isEmpty())
                MeasureText(edit, job.rtf, true, job.measure);
            // Documents that are not rich text are entered too, so that later steps find them here
            // and do not read them again.
            m_measures.insert(job.document, job.measure);
            // After the first false the callback is not called again, but the remaining documents
            // are still measured and kept.
            calling = calling && measured(job.document, job.measure);
            ::KeepWaitWindowPainted();
        });
}

bool UpgradeSteps::MeasureRichText(qint32 document, CRichEditCtrlEx& edit, bool withRanges, TextMeasure& measure)
{
    // An empty hash means that the pass over all documents has not run yet; the first request
    // starts it, and later ones are answered from the hash.
    if (m_keepMeasures && m_measures.isEmpty())
        MeasureAhead(edit, {});  // the repairs measure every document
    if (m_keepMeasures) {
        if (const auto kept = m_measures.constFind(document); kept != m_measures.cend()) {
            measure = *kept;
            return measure.richText;
        }
        withRanges = true;  // a later repair may ask for them
    }
    // Callers pass the same object for one document after another, so the previous text's length
    // and breaks must go before a document that yields none.
    measure = {};
    ::KeepWaitWindowPainted();
    QByteArray rtf;
    if (ReadRichText(document, rtf))
        MeasureText(edit, rtf, withRanges, measure);
    if (m_keepMeasures)
        m_measures.insert(document, measure);
    return measure.richText;
}

bool UpgradeSteps::UpgradeRichText(bool force)
{
    // The paragraph step rewrites the same codings from the lowered
    // positions: when it is due too, it runs in this pass, so that each
    // coding is written once and both keys stand or fall together.
    const bool place = !force && SetupValue(QLatin1String(kCodingsParagraph.key)) != QLatin1String(kCodingsParagraph.done);
    // Lowering is not repeatable: a second run would take the breaks off the same positions again.
    // The guard key prevents that, and a forced run must only meet positions that still count each
    // break as two characters.
    return RunStep(kRichText.key, kRichText.done, force, [this, place] {
        const auto lower = [this, place](qint32 document, const TextMeasure& measure) {
            // Without breaks no position moves. The document is still gone through when the
            // paragraphs are due, as they have to be set even in a text of one paragraph.
            if (!measure.richText || (measure.breaks.empty() && !place))
                return true;
            const ParagraphMap& breaks = measure.breaks;
            const ParagraphMap& ranges = measure.ranges;
            const auto lowerRange = [&breaks, &ranges, place](RowBuffer& row) {
                const qint32 startChar = WithSingleBreaks(IntOf(row, CodingField::StartChar), breaks);
                const qint32 finishChar = WithSingleBreaks(IntOf(row, CodingField::FinishChar), breaks);
                bool changed = ChangeInt(row, CodingField::StartChar, startChar);
                // ChangeInt stands before the ||, here and below; the other way round, a first
                // change would short-circuit the later ones and their fields would keep the old
                // values.
                changed = ChangeInt(row, CodingField::FinishChar, finishChar) || changed;
                if (place) {
                    // Works from the lowered positions, not from the ones the row came with,
                    // because the ranges count each break as one character.
                    const auto [first, last] = ParagraphsOfExtent(startChar, finishChar, ranges);
                    changed = ChangeInt(row, CodingField::StartPara, first) || changed;
                    changed = ChangeInt(row, CodingField::FinishPara, last) || changed;
                }
                return changed;
            };
            // Only the position is lowered here; the memo's paragraph is set from it later, in
            // UpgradeMemoParagraphs.
            const auto lowerPos = [&breaks](RowBuffer& row) {
                return ChangeInt(row, MemoField::Pos, WithSingleBreaks(IntOf(row, MemoField::Pos), breaks));
            };
            return EditRows(m_db, ObjectKind::Codings,
                            ChildrenOf(m_db, ObjectKind::Codings, ObjectKind::Documents, document),
                            {CodingField::StartChar, CodingField::FinishChar, CodingField::StartPara,
                             CodingField::FinishPara},
                            lowerRange)
                   && (breaks.empty()
                       || EditRows(m_db, ObjectKind::Memos,
                                   ChildrenOf(m_db, ObjectKind::Memos, ObjectKind::Documents, document),
                                   {MemoField::Pos}, lowerPos));
        };
        const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
        // Within RunTextRepairs this step is the first to need measures, so it starts the pass
        // itself and edits along with it. Called alone, it measures one document after another
        // below.
        if (m_keepMeasures && m_measures.isEmpty()) {
            // Each document is rewritten as soon as it is measured, while
            // the helpers measure the next ones.
            bool ok = true;
            MeasureAhead(*edit, [&](qint32 document, const TextMeasure& measure) {
                // A false return ends the calls to lower(), and `ok` carries the failure out of
                // the pass, which itself returns nothing.
                return ok = lower(document, measure);
            });
            if (!ok)
                return false;
        } else {
            TextMeasure measure;
            for (const qint32 document : KeysOf(m_db, ObjectKind::Documents, true)) {
                MeasureRichText(document, *edit, place, measure);
                if (!lower(document, measure))
                    return false;
            }
        }
        // Marks the paragraph step in the transaction of this one, so that
        // UpgradeCodingsParagraphs then finds its key done and returns at once.
        return !place || !m_engine() ||
               m_engine()->SetSetupValue(QLatin1String(kCodingsParagraph.key), QLatin1String(kCodingsParagraph.done));
    });
}

bool UpgradeSteps::UpgradeMemoParagraphs()
{
    // Relies on the memo positions being lowered already, which is why RunTextRepairs calls
    // UpgradeRichText first.
    return RunStep(kMemoParagraph.key, kMemoParagraph.done, false, [this] {
        const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
        TextMeasure measure;
        for (const qint32 document : KeysOf(m_db, ObjectKind::Documents, true)) {
            if (!MeasureRichText(document, *edit, true, measure))
                continue;
            const QList<qint32> memos = ChildrenOf(m_db, ObjectKind::Memos, ObjectKind::Documents, document);
            const qint32 length = measure.length;
            const ParagraphMap& ranges = measure.ranges;
            const bool counted = EditRows(m_db, ObjectKind::Documents, {document},
                                          {DocumentField::Size, DocumentField::Memos}, [&](RowBuffer& row) {
                                              // Both changes are made before they are combined;
                                              // joined in one || expression, a changed size would
                                              // leave the memo count unset.
                                              const bool size = ChangeInt(row, DocumentField::Size, length);
                                              const bool count =
                                                  ChangeInt(row, DocumentField::Memos, qint32(memos.size()));
                                              return size || count;
                                          });
            // The memos get the group here together with their paragraph, so that each is written
            // once for both fields.
            const qint32 group = m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::GroupID);
            if (!counted
                || !EditRows(
                    m_db, ObjectKind::Memos, memos, {MemoField::GroupID, MemoField::Paragraph}, [&](RowBuffer& row) {
                        const bool grouped = ChangeInt(row, MemoField::GroupID, group);
                        const bool placed = ChangeInt(row, MemoField::Paragraph,
                                                      ParagraphOfPosition(IntOf(row, MemoField::Pos), true, ranges));
                        return grouped || placed;
                    }))
                return false;
        }
        return true;
    });
}

bool UpgradeSteps::UpgradeCodingsType()
{
    return RunStep(kCodingsType.key, kCodingsType.done, false, [this] {
        // Codings of a code that does not exist keep their colour.
        const QHash<qint32, qint32> colors = IntsByKey(m_db, ObjectKind::Codes, CodeField::Type);
        const IntField code(m_db, ObjectKind::Codings, CodingField::Code);
        const IntField type(m_db, ObjectKind::Codings, CodingField::Type);
        QList<qint32> codings;
        ForEachRow(m_db, ObjectKind::Codings, [&](qint32 key, const char* row) {
            // Looked up with constFind() because a missing code must be told from a code whose
            // type is 0: the first leaves the coding alone, the second sets it to 0.
            const auto color = colors.constFind(code.Of(row));
            if (color != colors.cend() && type.Of(row) != *color)
                codings.append(key);
        });
        return EditRows(m_db, ObjectKind::Codings, codings, {CodingField::Type}, [&colors](RowBuffer& row) {
            // Only codings whose code was found reach this point, so the default of value() does
            // not come into play.
            return ChangeInt(row, CodingField::Type, colors.value(IntOf(row, CodingField::Code)));
        });
    });
}

bool UpgradeSteps::UpgradeCodingsParagraphs()
{
    // Has work of its own only when UpgradeRichText did not place the paragraphs in its pass, for
    // instance because the positions had been lowered at an earlier time.
    return RunStep(kCodingsParagraph.key, kCodingsParagraph.done, false, [this] {
        const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
        TextMeasure measure;
        for (const qint32 document : KeysOf(m_db, ObjectKind::Documents, true)) {
            if (!MeasureRichText(document, *edit, true, measure))
                continue;
            const ParagraphMap& ranges = measure.ranges;
            if (!EditRows(m_db, ObjectKind::Codings,
                          ChildrenOf(m_db, ObjectKind::Codings, ObjectKind::Documents, document),
                          {CodingField::StartPara, CodingField::FinishPara}, [&ranges](RowBuffer& row) {
                              const auto [first, last] = ParagraphsOfExtent(
                                  IntOf(row, CodingField::StartChar), IntOf(row, CodingField::FinishChar), ranges);
                              const bool start = ChangeInt(row, CodingField::StartPara, first);
                              const bool finish = ChangeInt(row, CodingField::FinishPara, last);
                              return start || finish;
                          }))
                return false;
        }
        return true;
    });
}

bool UpgradeSteps::UpgradeCodingsTxtGroup()
{
    return RunStep(kCodingsTxtGroup.key, kCodingsTxtGroup.done, false, [this] {
        return TakeDocumentGroups(m_db, ObjectKind::Codings, CodingField::Document, CodingField::Group);
    });
}

bool UpgradeSteps::UpgradeMemosTxtGroup(bool force)
{
    return RunStep(kMemosTxtGroup.key, kMemosTxtGroup.done, force, [this] {
        return TakeDocumentGroups(m_db, ObjectKind::Memos, MemoField::Document, MemoField::GroupID);
    });
}

bool UpgradeSteps::UpgradeCodesVariableID()
{
    return RunStep(kCodesVariableId.key, kCodesVariableId.done, false, [this] {
        return EditRows(m_db, ObjectKind::Codes, KeysOf(m_db, ObjectKind::Codes), {CodeField::Variable},
                        [](RowBuffer& row) {
                            const qint32 variable = IntOf(row, CodeField::Variable);
                            // Field id 17 becomes 100000017. Ids below 1 stay as they are, and an
                            // id already at or above the base is not raised again. The sum stays
                            // below 200000000 and so within 32 bits.
                            return variable >= 1 && variable < kUserFieldBase
                                   && ChangeInt(row, CodeField::Variable, variable + kUserFieldBase);
                        });
    });
}

bool UpgradeSteps::UpgradeCodingsCoverage()
{
    return RunStep(kCodingsCoverage.key, kCodingsCoverage.done, false, [this] {
        const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
        QList<qint32> documents;
        const IntField isText(m_db, ObjectKind::Codings, CodingField::IsText);
        const IntField area(m_db, ObjectKind::Codings, CodingField::Area);
        const IntField document(m_db, ObjectKind::Codings, CodingField::Document);
        ForEachRow(m_db, ObjectKind::Codings, [&](qint32, const char* row) {
            // One text coding without an area is enough to have its whole document worked out
            // again; documents whose text codings all have one are not read.
            if (isText.Of(row) && area.Of(row) == 0)
                documents.append(document.Of(row));
        });
        // A document is entered once for each such coding; without this it would be measured just
        // as often.
        UniqueDWordArray(documents);
        TextMeasure measure;
        for (const qint32 document : std::as_const(documents)) {
            const qint32 kind = m_db.GetIntValue(ObjectKind::Documents, document, DocumentField::DocType);
            qint64 length = 0;
            if (kind == DocumentKind::RichText) {
                // Only the length is needed, so the ranges are not asked for.
                length = MeasureRichText(document, *edit, false, measure) ? measure.length : 0;
            } else if (kind == DocumentKind::Pdf || kind == DocumentKind::Table) {
                RowBuffer row;
                FieldValue text;
                if (m_db.ReadRow(ObjectKind::Documents, document, row, true) &&
                    row.GetFieldValue(DocumentField::Text, text) && text.GetBlob())
                    length = ContentLength(kind, *text.GetBlob());
            }  // pictures have no characters
            // A length of 0, also that of unreadable content, leaves the stored areas and shares
            // as they are and does not fail the step. The upper limit keeps the cast to 32 bits
            // exact.
            if (length > 0 && length <= INT32_MAX && !UpdateCodingCoverage(document, qint32(length)))
                return false;
        }
        return true;
    });
}

// Has no guard key: it looks for damage at each call and returns after one pass over the codings
// when there is none. Edits to all the documents share one transaction.
bool UpgradeSteps::MendCodingsPastTheEnd()
{
    // The stored Size finds the documents to read; the text decides.
    const QHash<qint32, qint32> sizes = IntsByKey(m_db, ObjectKind::Documents, DocumentField::Size);
    const QHash<qint32, qint32> kinds = IntsByKey(m_db, ObjectKind::Documents, DocumentField::DocType);
    const IntField document(m_db, ObjectKind::Codings, CodingField::Document);
    const IntField isText(m_db, ObjectKind::Codings, CodingField::IsText);
    const IntField startChar(m_db, ObjectKind::Codings, CodingField::StartChar);
    const IntField finishChar(m_db, ObjectKind::Codings, CodingField::FinishChar);
    QList<qint32> documents;
    ForEachRow(m_db, ObjectKind::Codings, [&](qint32, const char* row) {
        const auto size = sizes.constFind(document.Of(row));
        // The larger of the two positions is tested, so a coding stored with its ends reversed is
        // found as well. Codings without a document row are passed over, as there is no text to
        // hold them against.
        if (isText.Of(row) && size != sizes.cend() && kinds.value(size.key()) == DocumentKind::RichText
            && std::max(startChar.Of(row), finishChar.Of(row)) > *size)
            documents.append(size.key());
    });
    if (documents.isEmpty())
        return true;
    UniqueDWordArray(documents);
    const std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    StoreTransaction transaction(&m_db);
    if (!transaction.IsActive())
        return false;
    // The row and its blob live in the inner block only, so they are released before the codings
    // are read.
    for (const qint32 id : std::as_const(documents)) {
        {
            RowBuffer row;
            FieldValue text;
            const QByteArray* rtf = m_db.ReadRow(ObjectKind::Documents, id, row, true) ? OwnRichText(row, text) : nullptr;
            // A document whose text cannot be had is left as it is; the others are still mended.
            if (!rtf)
                continue;
            edit->StreamInRtf(rtf, false);
        }
        const qint32 length = edit->GetTextLength();
        // No character is left to keep a coding on.
        if (length == 0)
            continue;
        const ParagraphMap ranges = GetParagraphRanges(*edit);
        bool mended = false;
        for (const qint32 coding : ChildrenOf(m_db, ObjectKind::Codings, ObjectKind::Documents, id)) {
            RowBuffer row;
            // Read with its blobs, because the row is committed with them below.
            if (!m_db.ReadRow(ObjectKind::Codings, coding, row, true) || !IntOf(row, CodingField::IsText))
                continue;
            const qint32 start = IntOf(row, CodingField::StartChar);
            const qint32 finish = IntOf(row, CodingField::FinishChar);
            // The stored Size may have been too small; a coding that fits the real text is left
            // alone.
            if (std::max(start, finish) <= length)
                continue;
            // In a text of 100 characters, a coding from 95 to 120 becomes 95 to 100, and one from
            // 110 to 120 becomes 99 to 100. At least one character stays coded, which is why empty
            // texts are skipped above.
            ChangeInt(row, CodingField::StartChar, std::clamp(std::min(start, finish), 0, length - 1));
            ChangeInt(row, CodingField::FinishChar, length);
            // The positions must be set before this call, which renews the segment from the row,
            // the loaded text and its paragraph ranges.
            if (!RenewCodingSegment(row, *edit, ranges, length) || !row.Commit(RowBuffer::WithBlobs))
                return false;
            mended = true;
        }
        // The Size of a mended text is its length, so that no coding passes
        // it again; the other codings' shares follow it.
        if (mended && sizes.value(id) != length
            && (!EditRows(m_db, ObjectKind::Documents, {id}, {DocumentField::Size},
                          [length](RowBuffer& row) { return ChangeInt(row, DocumentField::Size, length); })
                || !UpdateCodingCoverage(id, length)))
            return false;
        edit->SetText(QString());
    }
    return transaction.Commit();
}

// Opens a transaction of its own and is also called inside those of UpgradeCodingsCoverage and
// MendCodingsPastTheEnd, so a false result must make these give up too.
bool UpgradeSteps::UpdateCodingCoverage(qint32 document, qint32 length)
{
    StoreTransaction transaction(&m_db);
    const bool ok =
        transaction.IsActive() &&
        EditRows(m_db, ObjectKind::Codings, ChildrenOf(m_db, ObjectKind::Codings, ObjectKind::Documents, document),
                 {CodingField::Area, CodingField::Coverage}, [length](RowBuffer& row) {
                     // Codings that are not text keep their area and share, which do not come from
                     // character positions.
                     if (!IntOf(row, CodingField::IsText))
                         return false;
                     // Without a length there is no share; the area stays.
                     const qint32 area =
                         std::abs(IntOf(row, CodingField::FinishChar) - IntOf(row, CodingField::StartChar));
                     FieldValue coverage;
                     // A coding from 150 to 200 in a text of 1000 characters gets the area 50 and
                     // the share 5.0. Reversed ends give the same, as the distance is taken
                     // without its sign.
                     const bool changedArea = length > 0 && ChangeInt(row, CodingField::Area, area);
                     // A row without the share field can still have a new area to write, so that
                     // result is passed on.
                     if (!row.GetFieldValue(CodingField::Coverage, coverage))
                         return changedArea;
                     const double share = length > 0 ? area * 100.0 / length : 0.0;
                     // Compared exactly: the same area and length give the same quotient, so a
                     // repeated run finds nothing to write.
                     const bool changedShare = coverage.GetReal() != share && coverage.SetReal(share);
                     return changedArea || changedShare;
                 });
    return ok && transaction.Commit();
}

bool UpgradeSteps::UpgradeCheckOptions()
{
    // The settings read at this open stay in memory and are stored again
    // under "Options" when the project's settings are next saved.
    return RunStep(kCheckOptions.key, kCheckOptions.done, false,
                          [this] { return !m_engine() || m_engine()->DeleteSetupKey(QLatin1String(SetupKey::Options)); });
}

bool UpgradeSteps::CheckCodingStatistics()
{
    return RunStep(kCodingStatistics.key, kCodingStatistics.done, false, [this] {
        // Codings of code 0 are temporary retrieval rows, never counted for
        // their document.
        QHash<qint32, qint32> byCode;
        QHash<qint32, qint32> byDocument;
        const IntField code(m_db, ObjectKind::Codings, CodingField::Code);
        const IntField document(m_db, ObjectKind::Codings, CodingField::Document);
        // One pass over the codings fills both counts, so no code or document has to search for
        // its own.
        ForEachRow(m_db, ObjectKind::Codings, [&](qint32, const char* row) {
            const qint32 itsCode = code.Of(row);
            ++byCode[itsCode];
            if (itsCode != 0)
                ++byDocument[document.Of(row)];
        });
        // Goes over all the codes and documents, not just the counted ones: those without codings
        // get 0 from value(), which clears a count left from earlier.
        return EditRows(m_db, ObjectKind::Codes, KeysOf(m_db, ObjectKind::Codes), {CodeField::Codes},
                        [&](RowBuffer& row) { return ChangeInt(row, CodeField::Codes, byCode.value(row.GetKey())); }) &&
               EditRows(m_db, ObjectKind::Documents, KeysOf(m_db, ObjectKind::Documents), {DocumentField::Codes},
                        [&](RowBuffer& row) {
                            return ChangeInt(row, DocumentField::Codes, byDocument.value(row.GetKey()));
                        });
    });
}

bool UpgradeSteps::UpgradeMemoSource(bool force, qint32 projectMemo)
{
    return RunStep(kMemoSource.key, kMemoSource.done, force, [this, projectMemo] {
        return EditRows(m_db, ObjectKind::Memos, KeysOf(m_db, ObjectKind::Memos), {MemoField::Source},
                        [projectMemo](RowBuffer& row) {
                            // The first case that holds decides, so their order is part of the
                            // rule. The document is tested before the group because a document's
                            // memo also carries that document's group, as set by
                            // UpgradeMemosTxtGroup; the other way round, it would become a group
                            // memo. A memo tied to nothing stays None.
                            qint32 source = MemoSource::None;
                            // A projectMemo of 0 means that there is none; otherwise that memo is
                            // the project's, whatever its other fields say.
                            if (projectMemo != 0 && row.GetKey() == projectMemo)
                                source = MemoSource::Project;
                            else if (IntOf(row, MemoField::Document))
                                source = IntOf(row, MemoField::Pos) == -1 ? MemoSource::Document
                                                                          : MemoSource::DocumentPosition;
                            else if (IntOf(row, MemoField::GroupID))
                                source = MemoSource::DocumentGroup;
                            else if (IntOf(row, MemoField::SetID))
                                source = MemoSource::DocumentSet;
                            else if (IntOf(row, MemoField::Code))
                                source = MemoSource::Code;
                            return ChangeInt(row, MemoField::Source, source);
                        });
    });
}
