// The merge steps by object kind and the row copies behind them.

#include "exchange/mergesteps.h"
#include "foundation/sharedtexts.h"

#include "document/codings.h"
#include "document/codingtext.h"
#include "document/documentids.h"
#include "document/kordoc.h"
#include "document/listnotifyinfo.h"
#include "document/rowfields.h"
#include "document/memosandlinks.h"
#include "exchange/exchangeids.h"
#include "foundation/orderedwork.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "platform/rtf/richeditctrlex.h"
#include "store/compressedblob.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

using namespace rowfields;

namespace {

namespace ProtocolText {
constexpr int Code = SharedText::Code;
constexpr int Variables = 663;
constexpr int Memos = 664;
constexpr int Codings = 661;
}  // namespace ProtocolText

// Every blob of the source is read and decoded before the first write.
struct BlobField {
    qint32 topic;
    qint32 field;
};
// CheckBlobs walks this table in order, so the order also decides which of several damaged blobs
// is the one told. CopyBlob moves stored forms without decoding them; a blob field copied but not
// listed here would reach the target undecoded and untested.
constexpr BlobField kBlobFields[] = {
    {ObjectKind::Documents, DocumentField::Text}, {ObjectKind::Codings, CodingField::Text},
    {ObjectKind::Memos, MemoField::Text},         {ObjectKind::Memos, MemoField::Codewords},
    {ObjectKind::Links, LinkField::Text},
};


constexpr qint32 kCodingAction = 1;      // TAID of a coding: its action, 0 for none
constexpr qint32 kTextCoding = 1;        // IsText of a coding of text
constexpr qint32 kTextRangeOnPage = 2;   // IsText of a text range on a PDF page

/// A coding of the target document as the overlap test reads it.
struct Stored {
    // An incoming coding has key 0 here until it is merged into a stored one.
    qint32 key;
    qint32 start;
    qint32 finish;
    qint32 x1;
    qint32 x2;
    qint32 startPara;
    qint32 finishPara;
};
using Bucket = QList<Stored>;

void SortBucket(Bucket& bucket)
{
    // The overlap test walks a bucket from the front and stops at the first start behind the
    // incoming end, so a bucket has to be sorted again whenever an extent in it changes. The key
    // settles equal starts, which keeps the choice among them the same from run to run.
    std::sort(bucket.begin(), bucket.end(), [](const Stored& a, const Stored& b) {
        return a.start != b.start ? a.start < b.start : a.key < b.key;
    });
}

/// A document's codings by (code, page), each list by start.
QHash<QPair<qint32, qint32>, Bucket> IndexCodings(const TopicDatabase& db, qint32 document)
{
    QHash<QPair<qint32, qint32>, Bucket> index;
    QList<qint32> codings;
    db.FindKeysByParent(ObjectKind::Codings, ObjectKind::Documents, document, codings);
    for (const qint32 coding : std::as_const(codings)) {
        const auto field = [&](qint32 id) { return db.GetIntValue(ObjectKind::Codings, coding, id); };
        const qint32 code = field(CodingField::Code);
        // The overlap test looks up mapped codes, which are not 0, so a coding without a code
        // could not be found and is left out.
        if (!code)
            continue;
        index[{code, field(CodingField::Page)}].append(
            {coding, field(CodingField::StartChar), field(CodingField::FinishChar), field(CodingField::PosX1),
             field(CodingField::PosX2), field(CodingField::StartPara), field(CodingField::FinishPara)});
    }
    for (Bucket& bucket : index)
        SortBucket(bucket);
    return index;
}

bool Conflicts(const Stored& added, const Stored& stored, bool range)
{
    return CodingExtentsConflict({added.start, added.finish, added.x1, added.x2},
                                 {stored.start, stored.finish, stored.x1, stored.x2}, range);
}

/// A document's own rich text in a hidden control; null when it has none.
std::unique_ptr<CRichEditCtrlEx> OwnTextInEdit(TopicDatabase& db, qint32 document)
{
    // Row and value are declared apart from the call so that they outlive the pointer OwnRichText
    // returns, which StreamInRtf still reads below.
    RowBuffer row;
    FieldValue text;
    const QByteArray* rtf = db.ReadRow(ObjectKind::Documents, document, row, true) ? OwnRichText(row, text) : nullptr;
    if (!rtf)
        return nullptr;
    std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    edit->StreamInRtf(rtf, false);
    return edit;
}

/// @short Decodes stored blobs on helper threads while the caller reads
/// more: blocks of a few hundred, each told whether and where it failed.
class BlobDecoder {
public:
    struct Block {
        std::vector<std::pair<qint32, QByteArray>> items;  // key, stored form
        // Index in items of the first blob that did not decode, -1 when all did. The items behind
        // it have not been tried.
        qsizetype failedAt = -1;
        QString why;
    };

    // With 0 threads there are no helpers, and Submit decodes each block on the caller's own
    // thread instead.
    explicit BlobDecoder(int threads)
    {
        for (int t = 0; t < threads; ++t)
            m_helpers.emplace_back([this] { Help(); });
    }
    // The flag is set under the mutex so that a helper just about to sleep cannot miss it. Helpers
    // leave once nothing is pending, so blocks already handed over are still decoded; the join
    // keeps the blocks and the mutex alive until then.
    ~BlobDecoder()
    {
        {
            std::lock_guard lock(m_mutex);
            m_stop = true;
        }
        m_ready.notify_all();
        for (std::thread& helper : m_helpers)
            helper.join();
    }

    /// The block to fill next; it stays where it is until the decoder goes.
    Block& Current()
    {
        // A full block goes to the helpers when the next one is asked for: 600 blobs make blocks
        // of 256, 256 and 88, and Finish hands over the last. Appending to a deque leaves its
        // other elements where they are, so the pointers held by the helpers stay valid.
        if (m_blocks.empty() || m_blocks.back().items.size() >= kBlockSize) {
            Submit();
            m_blocks.emplace_back();
        }
        return m_blocks.back();
    }
    /// Every block decoded, in read order.
    std::deque<Block>& Finish()
    {
        Submit();
        std::unique_lock lock(m_mutex);
        // Once both counts agree no helper touches a block any more, so the caller may move the
        // items out. Without helpers they agree at once.
        m_finished.wait(lock, [this] { return m_done == m_submitted; });
        return m_blocks;
    }

private:
    static constexpr size_t kBlockSize = 256;

    /// Hands the last block, once full or at the end, to the helpers.
    void Submit()
    {
        // At most the last block is still open. Equal numbers mean that there is none, as on the
        // first call from Current or at the end of a column without blobs. The count is read
        // without the lock because this thread alone changes it.
        if (m_blocks.size() == m_submitted)
            return;
        Block& block = m_blocks.back();
        if (m_helpers.empty()) {
            Decode(block, m_value);
            ++m_submitted;
            ++m_done;
            return;
        }
        {
            // The helpers compare m_submitted with their own count, so it changes under the lock
            // together with the queue.
            std::lock_guard lock(m_mutex);
            m_pending.push_back(&block);
            ++m_submitted;
        }
        m_ready.notify_one();
    }
    // The loop of one helper: it takes the oldest pending block, decodes it with the mutex
    // released so that the others and the reader go on, and counts it done with the mutex held
    // again.
    void Help()
    {
        QByteArray value;  // its block stays allocated from blob to blob
        std::unique_lock lock(m_mutex);
        for (;;) {
            m_ready.wait(lock, [this] { return m_stop || !m_pending.empty(); });
            if (m_pending.empty())
                return;
            Block* block = m_pending.front();
            m_pending.pop_front();
            lock.unlock();
            Decode(*block, value);
            lock.lock();
            // This may also hold in the middle of a read, when the helpers have caught up. The
            // notice then reaches nobody, and Finish tests the counts itself before it waits.
            if (++m_done == m_submitted)
                m_finished.notify_one();
        }
    }
    static void Decode(Block& block, QByteArray& value)
    {
        for (size_t i = 0; i < block.items.size(); ++i) {
            const QByteArray& stored = block.items[i].second;
            // An empty stored form stands for an empty blob and counts as decoded. The decoded
            // bytes are thrown away; what matters is whether decoding works.
            if (stored.isEmpty() || DecompressBlob(stored, value, &block.why))
                continue;
            // CheckBlobs takes an empty reason for success, so a failure that came without a text
            // gets one here.
            if (block.why.isEmpty())
                block.why = QStringLiteral("damaged");
            block.failedAt = qsizetype(i);
            return;
        }
    }

    std::deque<Block> m_blocks;  // read so far, in order
    size_t m_submitted = 0;      // the first blocks handed over
    size_t m_done = 0;
    QByteArray m_value;  // decoding without helpers
    std::mutex m_mutex;
    std::condition_variable m_ready;
    std::condition_variable m_finished;
    // Points into m_blocks; guarded by m_mutex like the two counts and the stop flag.
    std::deque<Block*> m_pending;
    bool m_stop = false;
    std::vector<std::thread> m_helpers;
};

}  // namespace

namespace mergesteps {

// The group and the document's own memo are not among these fields, since they hold keys of the
// source: CopyDocument sets the group, and MergeDocumentMemos sets the memo once its copy exists.
const QList<qint32> kDocumentFields = {
    DocumentField::State,         DocumentField::Type,          DocumentField::Text,
    DocumentField::Date,          DocumentField::Codes,         DocumentField::Name,
    DocumentField::Author,        DocumentField::Size,          DocumentField::DocType,
    DocumentField::MediaFile,     DocumentField::ScaleFactor,   DocumentField::CodesWndWidth,
    DocumentField::CodesWndWidth + 1, DocumentField::CodesWndWidth + 2, DocumentField::CodesWndWidth + 3,
    DocumentField::CodesWndWidth + 4, DocumentField::CodesWndWidth + 5, DocumentField::CodesWndWidth + 6,
    DocumentField::CodesWndWidth + 7, DocumentField::CodesWndWidth + 8,
};
// The document and the code a memo belongs to are left out, because their keys mean other rows in
// the target; the callers set them. Codewords is copied with source codes in it and has to go
// through RemapCodewords before the commit.
const QList<qint32> kMemoFields = {
    MemoField::GroupID, MemoField::Paragraph, MemoField::SetID,     MemoField::Type,
    MemoField::Pos,     MemoField::Title,     MemoField::Author,    MemoField::Date,
    MemoField::Text,    MemoField::Codewords, MemoField::Preview,   MemoField::Page,
    MemoField::Source,
};
const QList<qint32> kLinkFields = {
    LinkField::StartChar, LinkField::FinishChar, LinkField::LinkID, LinkField::Text,
    LinkField::PosX1,     LinkField::PosX2,      LinkField::Page,   LinkField::IsText,
};

// Returns the decoded blob, or an empty one when the row or the field cannot be read, so a caller
// cannot tell a failure from an empty blob.
QByteArray ReadBlob(TopicDatabase& db, qint32 topic, qint32 key, qint32 fieldId)
{
    // The one field only, when the store has it in its own form.
    QByteArray stored;
    QByteArray decoded;
    if (db.ReadStoredBlob(topic, key, fieldId, stored) && (stored.isEmpty() || DecodeStoredBlob(stored, decoded)))
        return decoded;
    // The stored form was not to be had or did not decode, so the whole row is read with its
    // blobs.
    RowBuffer row;
    FieldValue value;
    if (!db.ReadRow(topic, key, row, true) || !row.GetFieldValue(fieldId, value) || !value.GetBlob())
        return {};
    return *value.GetBlob();
}

// Climbs from the code to the top level and puts each parent's name in front: code 7 "B" below
// code 3 "A", whose parent is 0, gives "A\B". A code of 0 gives an empty path.
QString CodePathOf(const TopicDatabase& db, qint32 code)
{
    QStringList names;
    // A damaged tree with a cycle ends at the depth no real tree reaches.
    for (int depth = 0; code > 0 && depth < 1000; ++depth) {
        names.prepend(TextOfKey(db, ObjectKind::Codes, code, CodeField::Name));
        code = db.GetIntValue(ObjectKind::Codes, code, CodeField::Parent);
    }
    return names.join(QLatin1Char('\\'));
}

// Fills the store with one blob column in a single pass, so that CopyBlob later finds each blob by
// topic, field and source key instead of reading it singly. Returns false without a table or when
// the engine's read fails.
bool StoredBlobs::ReadAhead(ProjectDataEngine& engine, TopicDatabase& db, qint32 topic, qint32 field)
{
    TopicTable* table = db.GetTable(topic);
    if (!table)
        return false;
    Reserve(topic, field, table->GetLastKey(), db.GetRowCount(topic));
    return engine.ReadStoredBlobs(*table, field, [&](qint32 key, const QByteArray* stored) {
        // Unreadable values and records the table does not hold are passed over without ending the
        // read; CopyBlob asks the source itself for what is absent here.
        if (stored && table->HasKey(key))
            Insert(topic, field, key, *stored);
        return true;
    });
}

// Decodes each listed blob column once and tells the first failure as table, key and cause. With
// checked given, the stored forms that passed are moved into it for CopyBlob. It can be partly
// filled when the result is false.
bool CheckBlobs(TopicDatabase& db, ProjectDataEngine& engine, QString& reason, StoredBlobs* checked)
{
    for (const BlobField& blob : kBlobFields) {
        TopicTable* table = db.GetTable(blob.topic);
        if (!table)
            continue;
        // The column is read in one pass while helpers decode what was read;
        // the first failure in read order is the one told.
        const qint32 rows = db.GetRowCount(blob.topic);
        // The argument is the number of blocks to expect, since a block holds 256 blobs: 600 rows
        // give 600 / 256 + 1 = 3.
        BlobDecoder decoder(OrderedWorkThreads(rows / 256 + 1));
        qint32 failed = 0;
        QString why;
        const auto collect = [&](qint32 key, const QByteArray* value) {
            if (!table->HasKey(key))
                return true;  // a record the store does not hold is never copied
            if (value) {
                decoder.Current().items.emplace_back(key, *value);
                return true;
            }
            // Returning false ends the read, and the cause set here keeps the test behind the read
            // from putting the engine's error in its place.
            failed = key;
            why = QStringLiteral("unreadable");
            return false;
        };
        // A read that failed by itself names no record, so the key told with it stays 0.
        if (!engine.ReadStoredBlobs(*table, blob.field, collect) && why.isEmpty())
            why = engine.LastError().isEmpty() ? QStringLiteral("unreadable") : engine.LastError();
        if (checked)
            checked->Reserve(blob.topic, blob.field, table->GetLastKey(), rows);
        // The blocks hold what was read before a failing read stopped. A blob that does not decode
        // therefore comes earlier in read order, and its key and cause replace those of the read.
        for (BlobDecoder::Block& block : decoder.Finish()) {
            const size_t end = block.failedAt >= 0 ? size_t(block.failedAt) : block.items.size();
            for (size_t i = 0; checked && i < end; ++i)
                checked->Insert(blob.topic, blob.field, block.items[i].first, std::move(block.items[i].second));
            if (block.failedAt >= 0) {
                failed = block.items[size_t(block.failedAt)].first;
                why = block.why;
                break;
            }
        }
        if (!why.isEmpty()) {
            reason = QStringLiteral("%1 %2: %3").arg(table->GetSource(), QString::number(failed), why);
            return false;
        }
    }
    return true;
}

// Looks for rows whose key is 0 or negative and tells the first in each table's row order. The
// merge depends on positive keys, as 0 stands for "none" in its maps and results. Topics without a
// table pass.
bool CheckKeys(const TopicDatabase& db, const QList<qint32>& topics, QString& reason)
{
    for (const qint32 topic : topics) {
        const TopicTable* table = db.GetTable(topic);
        if (!table)
            continue;
        bool found = false;
        qint32 bad = 0;
        table->ForEachRow([&](qint32 key, const char*) {
            // The walk runs on after a find, so the flag keeps the first bad key. The key itself
            // could not serve as the flag, because 0 is one of the bad values.
            if (key <= 0 && !found) {
                found = true;
                bad = key;
            }
        });
        if (found) {
            reason = QStringLiteral("%1 %2: key").arg(table->GetSource(), QString::number(bad));
            return false;
        }
    }
    return true;
}

}  // namespace mergesteps

using namespace mergesteps;

// Indexes the source once by parent code and by document, so that the steps need not search whole
// tables for each document. The lists are not renewed, so the source must not gain or lose rows
// while this object is in use.
MergeSteps::MergeSteps(CKorDoc& doc, TopicDatabase& source, TopicDatabase& target, QString* protocol)
    : m_doc(doc), m_source(source), m_target(target), m_protocol(protocol)
{
    m_codeChildren = ChildrenBy(ObjectKind::Codes, CodeField::Parent);
    m_documentCodings = ChildrenBy(ObjectKind::Codings, CodingField::Document);
    m_documentMemos = ChildrenBy(ObjectKind::Memos, MemoField::Document);
    m_documentLinks = ChildrenBy(ObjectKind::Links, LinkField::Document);
    m_codings.reserve(m_source.GetRowCount(ObjectKind::Codings));
    m_memos.reserve(m_source.GetRowCount(ObjectKind::Memos));
    // A memo with a code is one of MergeCodeMemos's, kept in the order the source lists its keys.
    for (const qint32 memo : Keys(ObjectKind::Memos))
        if (m_source.GetIntValue(ObjectKind::Memos, memo, MemoField::Code) != 0)
            m_codeMemos.append(memo);
}

// ---- Steps -------------------------------------------------------------------

bool MergeSteps::MergeCodes(qint32 sourceParent, qint32 targetParent, const QString& prefix)
{
    // Depth first in the source's order with a stack of our own: a file sets
    // the depth, and a damaged one may list a code below itself.
    struct Pending {
        qint32 code;
        qint32 targetParent;
        QString prefix;
    };
    std::vector<Pending> pending;
    // The starting code counts as visited, so a cycle that leads back to it ends there.
    QSet<qint32> visited{sourceParent};
    const auto pushChildren = [&](qint32 parent, qint32 target, const QString& path) {
        const QList<qint32> children = m_codeChildren.value(parent);
        // The stack hands out the last entry first, so children go on in reverse: 4, 5, 6 are
        // pushed as 6, 5, 4, and 4 comes off first, followed by its own subcodes before 5.
        for (auto it = children.crbegin(); it != children.crend(); ++it)
            pending.push_back({*it, target, path});
    };
    pushChildren(sourceParent, targetParent, prefix);
    while (!pending.empty()) {
        // Moved out rather than referred to: pushing the children below may reallocate the vector.
        const Pending next = std::move(pending.back());
        pending.pop_back();
        if (visited.contains(next.code))
            continue;
        visited.insert(next.code);
        const QString name = TextOfKey(m_source, ObjectKind::Codes, next.code, CodeField::Name);
        if (name.trimmed().isEmpty())
            continue;  // no path leads to it: neither it nor its subcodes are taken
        const QString path = next.prefix.isEmpty() ? name : next.prefix + QLatin1Char('\\') + name;
        const qint32 target = MapCodeByPath(next.code, next.targetParent, name, path);
        if (!target)
            return false;
        pushChildren(next.code, target, path);
    }
    return true;
}

// Finds or makes the target code for a source code and records the pair in m_codes, on which
// codings, memos and codewords rely. Paths are compared in lower case, so "Health\Diet" and
// "health\diet" end in one target code, and several source codes may share it. Returns 0 on
// failure.
qint32 MergeSteps::MapCodeByPath(qint32 sourceCode, qint32 targetParent, const QString& name, const QString& path)
{
    const QString pathKey = path.toLower();
    qint32 target = m_codePaths.value(pathKey);
    if (!target) {
        // Below a parent not taken, the parents are made by the whole path;
        // new codes go behind those of the target.
        target = targetParent ? m_doc.AddCodeByPath(targetParent, name, true, &m_target, 0, m_protocol, nullptr, 0, -1)
                              : m_doc.AddCodeByPath(0, path, true, &m_target, 0, m_protocol, nullptr, 0, -1);
        if (!target) {
            Fail(QStringLiteral("code %1").arg(path));
            return 0;
        }
        m_codePaths.insert(pathKey, target);
    }
    m_codes.insert(sourceCode, target);
    // The colour is taken once per code and run: a colour the store keeps
    // as 0 would otherwise be written again for every document.
    if (m_coloured.contains(target))
        return target;
    m_coloured.insert(target);
    const qint32 color = m_source.GetIntValue(ObjectKind::Codes, sourceCode, CodeField::Type);
    // A colour the target already has wins. With 255 in the source, a target of 0 becomes 255,
    // while a target of 128 stays as it is.
    if (color != 0 && m_target.GetIntValue(ObjectKind::Codes, target, CodeField::Type) == 0 &&
        !UpdateRow(ObjectKind::Codes, target, [&](RowBuffer& row) { return SetInt(row, CodeField::Type, color); }))
        return 0;
    return target;
}

// Brings over the codes that the memos of a document name but that are not mapped yet. It has to
// run before those memos are copied, since RemapCodewords writes 0 for a code without a target.
bool MergeSteps::MergeMemoCodes(qint32 sourceDocument)
{
    for (const qint32 memo : m_documentMemos.value(sourceDocument)) {
        const QByteArray codes = ReadBlob(m_source, ObjectKind::Memos, memo, MemoField::Codewords);
        // The blob is a packed row of 32 bit keys, and a rest shorter than a key is ignored: 10
        // bytes are read at 0 and 4, and 8 + 4 > 10 ends the loop. The bytes are copied out
        // because they need not be aligned for a qint32.
        for (qsizetype at = 0; at + qsizetype(sizeof(qint32)) <= codes.size(); at += sizeof(qint32)) {
            qint32 code;
            std::memcpy(&code, codes.constData() + at, sizeof code);
            if (code <= 0 || m_codes.contains(code) || !m_source.HasRow(ObjectKind::Codes, code))
                continue;
            const QString path = CodePathOf(m_source, code);
            // With 0 as the parent, MapCodeByPath builds all missing parents from the whole path,
            // so the name argument is not used to make the code.
            if (!path.trimmed().isEmpty() && !MapCodeByPath(code, 0, path, path))
                return false;
        }
    }
    return true;
}

// Gives each mapped code the memo of its source code, so the codes must have been merged first.
// When two source codes share a target, the second memo is skipped without replace, for the first
// has taken the place; with replace the later one overwrites it.
bool MergeSteps::MergeCodeMemos(bool replace)
{
    for (const qint32 memo : std::as_const(m_codeMemos)) {
        const qint32 targetCode = m_codes.value(m_source.GetIntValue(ObjectKind::Memos, memo, MemoField::Code));
        if (!targetCode)
            continue;
        qint32 existing = m_target.GetIntValue(ObjectKind::Codes, targetCode, CodeField::MemoID);
        // A memo key without a row counts as no memo: a new one is made and the code is pointed to
        // it.
        if (existing && !m_target.HasRow(ObjectKind::Memos, existing))
            existing = 0;
        if (existing && !replace)
            continue;
        RowBuffer row;
        // Replacing writes into the existing row, which keeps its key, so the code's reference to
        // its memo still holds.
        if (existing ? !m_target.ReadRow(ObjectKind::Memos, existing, row, false)
                     : !m_target.AddRow(ObjectKind::Memos, row, -1))
            return Fail(QStringLiteral("memo of code %1").arg(targetCode));
        const qint32 key = row.GetKey();
        // The remapping has to follow the copy, which brings the source's codewords, and to come
        // before the commit.
        if (!CopyFields(ObjectKind::Memos, memo, kMemoFields, row) || !SetInt(row, MemoField::Code, targetCode) ||
            !RemapCodewords(row) || !Commit(row, ObjectKind::Memos))
            return false;
        m_memos.insert(memo, key);
        // The code is pointed to a new memo after that memo is committed, so it does not name one
        // whose commit failed.
        if (!existing && !UpdateRow(ObjectKind::Codes, targetCode, [&](RowBuffer& code) {
                return SetInt(code, CodeField::MemoID, key);
            }))
            return false;
        Log(QStringLiteral("\t%1 (%2: %3)\r\n")
                .arg(TextOfKey(m_source, ObjectKind::Memos, memo, MemoField::Title), LoadString(ProtocolText::Code),
                     CodePathOf(m_target, targetCode)));
    }
    return true;
}

// Pairs every user variable of the source's documents with one of the target, adding those without
// a match, and records the ids in m_variables. CopyDocumentVariableValues works from that map, so
// this step comes before the documents are copied.
bool MergeSteps::MergeDocumentVariables()
{
    QList<qint32> ids;
    m_source.GetUserFieldIds(ObjectKind::Documents, ids);
    for (const qint32 id : std::as_const(ids)) {
        FieldDescriptor variable;
        if (!m_source.GetFieldDescriptor(ObjectKind::Documents, id, variable) ||
            !variable.HasState(FieldState::UserVariable))
            continue;
        const auto sameKind = [&](const FieldDescriptor& field) {
            return field.Type == variable.Type && field.HasState(FieldState::UserVariable);
        };
        FieldDescriptor found;
        QString name = variable.Name;
        qint32 mapped = 0;
        // A variable of the same name but another type is left alone and a numbered name is tried:
        // if "Age" is taken by another type, "Age (1)" is next, then "Age (2)". The loop ends at a
        // variable of the same kind, which is used, or at a free name, under which one is added.
        for (int n = 1; m_target.FindFieldByName(ObjectKind::Documents, name, found); ++n) {
            if (sameKind(found)) {
                mapped = found.ID;
                break;
            }
            name = QStringLiteral("%1 (%2)").arg(variable.Name, QString::number(n));
        }
        if (!mapped) {
            AddFieldNotifyInfo info;
            info.topic = ObjectKind::Documents;
            info.field.Name = name;
            info.field.Type = variable.Type;
            info.field.State = variable.State;
            info.field.DefaultValue = variable.DefaultValue;
            info.field.Categorial = variable.Categorial;
            if (&m_target == &m_doc.GetDatabase()) {
                // A column of its own: the source's column name may be taken here.
                m_doc.HandleAddField(info);
            } else {
                info.result = m_target.AddField(ObjectKind::Documents, info.field);
            }
            // Both ways of adding leave their outcome in info.result and the new variable's id in
            // info.field.ID.
            if (!info.result)
                return Fail(QStringLiteral("variable %1").arg(name));
            mapped = info.field.ID;
            Log(QStringLiteral("\t%1\r\n").arg(name));
        }
        m_variables.insert(id, mapped);
    }
    return true;
}

// Copies the values as raw bytes from the source's offset to the target's, as the two tables may
// lay out their rows differently. Both rows must be rows of the documents table. An empty map
// copies nothing and is no failure.
bool MergeSteps::CopyDocumentVariableValues(RowBuffer& sourceRow, RowBuffer& targetRow)
{
    const TopicTable* from = m_source.GetTable(ObjectKind::Documents);
    const TopicTable* to = m_target.GetTable(ObjectKind::Documents);
    Log(QStringLiteral("\t%1:\r\n").arg(LoadString(ProtocolText::Variables)));
    for (auto it = m_variables.cbegin(); it != m_variables.cend(); ++it) {
        const FieldDescriptor* source = from->Fields().GetById(it.key());
        const FieldDescriptor* target = to->Fields().GetById(it.value());
        // Equal types alone do not make the byte copy valid; a variable whose sizes differ is
        // passed over and keeps the value of the new row.
        if (source && target && source->Size == target->Size && source->Size > 0) {
            std::memcpy(targetRow.RowData() + target->Offset, sourceRow.RowData() + source->Offset,
                        size_t(source->Size));
            Log(QStringLiteral("\t\t%1\r\n").arg(target->Name));
        }
    }
    return true;
}

qint32 MergeSteps::CopyDocument(qint32 sourceDocument, qint32 targetGroup,
                                const std::function<bool(RowBuffer&)>& adjust)
{
    RowBuffer sourceRow;
    if (!m_source.ReadRow(ObjectKind::Documents, sourceDocument, sourceRow, false)) {
        Fail(QStringLiteral("document %1").arg(sourceDocument));
        return 0;
    }
    // The protocol is put aside while the row is made, so the variables are not listed for each
    // copied document, and it is put back whether or not the copy succeeded.
    QString* protocol = std::exchange(m_protocol, nullptr);
    const qint32 target = CopyRow(ObjectKind::Documents, sourceDocument, kDocumentFields, [&](RowBuffer& row) {
        // Whether a document is shown or activated belongs to the source's session, so both marks
        // are cleared and the other state bits are kept.
        const qint32 state = IntOf(row, DocumentField::State) & ~(ObjectState::ShownInBrowser | ObjectState::Activated);
        // The caller's adjust runs last and may override what is set here.
        return SetInt(row, DocumentField::State, state) && SetInt(row, DocumentField::GroupID, targetGroup) &&
               CopyDocumentVariableValues(sourceRow, row) && (!adjust || adjust(row));
    });
    m_protocol = protocol;
    return target;
}

// Copies the memos of a source document to a target document. Their codewords are remapped on the
// way, so MergeMemoCodes has to come first for the codes that are not merged yet.
bool MergeSteps::MergeDocumentMemos(qint32 sourceDocument, qint32 targetDocument, bool skipDuplicates)
{
    Log(QStringLiteral("\t%1:\r\n").arg(LoadString(ProtocolText::Memos)));
    for (const qint32 memo : m_documentMemos.value(sourceDocument)) {
        const qint32 position = m_source.GetIntValue(ObjectKind::Memos, memo, MemoField::Pos);
        const QString title = TextOfKey(m_source, ObjectKind::Memos, memo, MemoField::Title);
        // The place is looked up in the target by page, position and title. A memo passed over
        // here gets no entry in m_memos.
        if (skipDuplicates &&
            !m_doc.GetMemosAndLinks().IsMemoPlaceFree(targetDocument, m_source.GetIntValue(ObjectKind::Memos, memo, MemoField::Page),
                                     position, title, &m_target))
            continue;
        const qint32 key = CopyMemo(memo, [&](RowBuffer& row) {
            return SetInt(row, MemoField::Document, targetDocument) && SetInt(row, MemoField::GroupID, 0);
        });
        if (!key)
            return false;
        Log(QStringLiteral("\t\t%1:\r\n").arg(title));
        // The document's own memo, unless the document has one already:
        // that one stays its memo and the new one stays attached to it.
        if (position != kObjectMemoPosition)
            continue;
        const qint32 own = m_target.GetIntValue(ObjectKind::Documents, targetDocument, DocumentField::MemoID);
        if ((!own || !m_target.HasRow(ObjectKind::Memos, own)) &&
            !UpdateRow(ObjectKind::Documents, targetDocument,
                       [&](RowBuffer& row) { return SetInt(row, DocumentField::MemoID, key); }))
            return false;
    }
    return true;
}

// Adds the source document's codings to the target document, or merges them with codings of the
// same code and page as the mode says. m_codings then leads from each source coding taken to its
// target row.
bool MergeSteps::MergeDocumentCodings(qint32 sourceDocument, qint32 targetDocument, qint32 targetGroup,
                                      bool resolveConflicts, OverlapMode mode)
{
    Log(QStringLiteral("\t%1:\r\n").arg(LoadString(ProtocolText::Codings)));
    // The source's action ids name its own actions, which are other ones
    // here: an added coding belongs to no action of the target, and one of
    // the target that an incoming coding changes stays in its own, whose
    // undo then sees the change.
    QList<qint32> fields = CodingFields();
    if (!m_keepCodingActions)
        fields.removeAll(kCodingAction);
    QHash<QPair<qint32, qint32>, Bucket> index;
    if (resolveConflicts)
        index = IndexCodings(m_target, targetDocument);
    std::unique_ptr<CRichEditCtrlEx> edit;  // the target's text, made when a segment needs it
    for (const qint32 coding : m_documentCodings.value(sourceDocument)) {
        const auto field = [&](qint32 id) { return m_source.GetIntValue(ObjectKind::Codings, coding, id); };
        // A coding whose code was not mapped is left out, so the codes have to be merged before.
        const qint32 code = m_codes.value(field(CodingField::Code));
        if (!code)
            continue;
        const qint32 isText = field(CodingField::IsText);
        const bool range = isText == kTextRangeOnPage;
        Stored added{0, field(CodingField::StartChar), field(CodingField::FinishChar), field(CodingField::PosX1),
                     field(CodingField::PosX2), field(CodingField::StartPara), field(CodingField::FinishPara)};
        // Without the conflict test every coding is added.
        Bucket none;
        // A pair of code and page without codings gets an empty bucket here, and the search below
        // finds nothing.
        Bucket& bucket = resolveConflicts ? index[{code, field(CodingField::Page)}] : none;
        // Only codings starting at or before the incoming one's end can
        // meet it; an equal one wins over an overlapping one.
        qsizetype equal = -1;
        qsizetype conflict = -1;
        // For an incoming 10 to 20 and stored starts of 5, 18 and 25, the first two are tested and
        // 25 ends the search, which the sort by start allows.
        for (qsizetype i = 0; i < bucket.size() && bucket[i].start <= added.finish; ++i) {
            const Stored& other = bucket[i];
            // For text ranges on a PDF page x1 must agree before the extents are compared at all,
            // and x2 has no part in being equal.
            if (range && other.x1 != added.x1)
                continue;
            if (other.start == added.start && other.finish == added.finish &&
                (range || (other.x1 == added.x1 && other.x2 == added.x2))) {
                equal = i;
                break;
            }
            // The first conflict in start order is kept, and the search goes on because an equal
            // coding may still follow.
            if (conflict < 0 && Conflicts(added, other, range))
                conflict = i;
        }
        if (equal >= 0 || (conflict >= 0 && mode == OverlapMode::Drop))
            continue;
        const auto adjust = [&](RowBuffer& row) {
            return SetInt(row, CodingField::Document, targetDocument) && SetInt(row, CodingField::Code, code) &&
                   SetInt(row, CodingField::Group, targetGroup);
        };
        if (conflict < 0) {
            // Not indexed: the incoming codings of one document are
            // the coder's own and never meet each other.
            const qint32 key = CopyRow(ObjectKind::Codings, coding, fields, [&](RowBuffer& row) {
                return adjust(row) && (m_keepCodingActions || SetInt(row, kCodingAction, 0));
            });
            if (!key)
                return false;
            m_codings.insert(coding, key);
        } else {
            Stored& stored = bucket[conflict];
            // Starts as the incoming extent, which is what stays when the mode is neither Union
            // nor Intersection.
            Stored extent = added;
            if (mode == OverlapMode::Union || mode == OverlapMode::Intersection) {
                const bool grow = mode == OverlapMode::Union;
                // low marks a starting value. A union takes the smaller start and the larger end,
                // an intersection the reverse: incoming 10 to 20 and stored 15 to 30 give 10 to 30
                // as union and 15 to 20 as intersection.
                const auto pick = [grow](qint32 a, qint32 b, bool low) {
                    return low == grow ? std::min(a, b) : std::max(a, b);
                };
                extent.start = pick(added.start, stored.start, true);
                extent.finish = pick(added.finish, stored.finish, false);
                extent.startPara = pick(added.startPara, stored.startPara, true);
                extent.finishPara = pick(added.finishPara, stored.finishPara, false);
                if (!range) {
                    extent.x1 = pick(added.x1, stored.x1, true);
                    extent.x2 = pick(added.x2, stored.x2, false);
                }
            }
            // The copied row brings the segment text of the incoming extent, so it needs renewing
            // when the merged extent differs. Incoming 10 to 20 united to 10 to 30 needs it;
            // incoming 12 to 18 intersected with 10 to 20 stays 12 to 18 and does not.
            const bool renew = mode != OverlapMode::Replace && isText == kTextCoding &&
                               (extent.start != added.start || extent.finish != added.finish);
            if (renew && !edit)
                edit = OwnTextInEdit(m_target, targetDocument);
            // The project's coding changes under its own action, whose undo
            // must see that.
            if (!m_keepCodingActions && !m_doc.GetCodings().KeepActionAsItStands(stored.key))
                return false;
            if (!UpdateRow(ObjectKind::Codings, stored.key, [&](RowBuffer& row) {
                    // The order counts: the copy brings the source's own document, code and
                    // extent, which adjust and the extent fields then overwrite, and the segment
                    // is renewed after the final extent is in the row. Without a text control the
                    // segment stays as copied.
                    return CopyFields(ObjectKind::Codings, coding, fields, row) && adjust(row) &&
                           SetInt(row, CodingField::StartChar, extent.start) &&
                           SetInt(row, CodingField::FinishChar, extent.finish) &&
                           SetInt(row, CodingField::StartPara, extent.startPara) &&
                           SetInt(row, CodingField::FinishPara, extent.finishPara) &&
                           SetInt(row, CodingField::PosX1, extent.x1) &&
                           SetInt(row, CodingField::PosX2, extent.x2) &&
                           (!renew || !edit ||
                            RenewCodingSegment(row, *edit, GetParagraphRanges(*edit), edit->GetTextLength()));
                }))
                return false;
            // Several incoming codings can be merged into one stored coding and then lead to the
            // same key.
            m_codings.insert(coding, stored.key);
            // The bucket follows the row, so later incoming codings are compared with the extent
            // now stored. The start may have moved, for example from 15 to 10 in a union, and the
            // sort puts the entry back in its place.
            extent.key = stored.key;
            stored = extent;
            SortBucket(bucket);
        }
        // Tested here to save building the code path when no protocol is kept. The paragraphs told
        // are those of the incoming coding, not the merged ones.
        if (m_protocol)
            Log(QStringLiteral("\t\t%1 (%2: %3-%4)\r\n")
                    .arg(CodePathOf(m_target, code), LoadString(ExchangeText::Paragraphs),
                         QString::number(field(CodingField::StartPara)),
                         QString::number(field(CodingField::FinishPara))));
    }
    return true;
}

// The built-in fields the source's codings table has, taken from the table itself; user variables
// are not among them. Fields the target lacks are dropped later by PlanOf.
QList<qint32> MergeSteps::CodingFields() const
{
    const TopicTable* table = m_source.GetTable(ObjectKind::Codings);
    QList<qint32> fields;
    for (int i = 0; i < table->Fields().Count(); ++i) {
        const FieldDescriptor* field = table->Fields().GetAt(i);
        if (field->ID != 0 && field->HasState(FieldState::BuiltIn))
            fields.append(field->ID);
    }
    return fields;
}

// ---- Row copies ----------------------------------------------------------------

qint32 MergeSteps::CopyRow(qint32 topic, qint32 key, const QList<qint32>& fields,
                           const std::function<bool(RowBuffer&)>& adjust)
{
    RowBuffer row;
    if (!m_target.AddRow(topic, row, -1)) {
        Fail(QStringLiteral("new row of %1").arg(topic));
        return 0;
    }
    const qint32 target = row.GetKey();
    // Adjust follows the copy so that the target's keys replace the copied ones. The chain stops
    // at the first failure, and the row is then not committed.
    if (!CopyFields(topic, key, fields, row) || !adjust(row) || !Commit(row, topic))
        return 0;
    return target;
}

qint32 MergeSteps::CopyMemo(qint32 memo, const std::function<bool(RowBuffer&)>& adjust)
{
    // Codewords are remapped before the caller's changes, and m_memos gets the pair once the row
    // is committed.
    const qint32 key = CopyRow(ObjectKind::Memos, memo, kMemoFields,
                               [&](RowBuffer& row) { return RemapCodewords(row) && adjust(row); });
    if (key)
        m_memos.insert(memo, key);
    return key;
}

bool MergeSteps::CopyFields(qint32 topic, qint32 key, const QList<qint32>& fields, RowBuffer& row)
{
    RowBuffer source;
    // Read without blobs, as the plain fields are all that is taken from this row; CopyBlob
    // fetches each blob by itself.
    if (!m_source.ReadRow(topic, key, source, false))
        return Fail(QStringLiteral("row %1 of %2").arg(key).arg(topic));
    // The plan is a reference into m_copyPlans, so nothing called in this loop may ask for another
    // plan: an append could move the list.
    for (const FieldCopy& copy : PlanOf(topic, fields).copies) {
        if (copy.blob) {
            if (!CopyBlob(topic, key, copy.id, row))
                return false;
        } else {
            std::memcpy(row.RowData() + copy.to, source.RowData() + copy.from, size_t(copy.size));
        }
    }
    return true;
}

// Works out once which fields can be copied and at which offsets, and reuses that for every row of
// the same kind.
const MergeSteps::CopyPlan& MergeSteps::PlanOf(qint32 topic, const QList<qint32>& fields)
{
    const TopicTable* from = m_source.GetTable(topic);
    const TopicTable* to = m_target.GetTable(topic);
    for (const CopyPlan& plan : std::as_const(m_copyPlans)) {
        // The row sizes are part of the match because the offsets hold for one layout: when a
        // variable added by MergeDocumentVariables makes the target's rows longer, a new plan is
        // made.
        if (plan.topic == topic && plan.fromRowSize == from->GetRowSize() && plan.toRowSize == to->GetRowSize() &&
            plan.fields == fields)
            return plan;
    }
    CopyPlan plan{topic, fields, from->GetRowSize(), to->GetRowSize(), {}};
    for (const qint32 id : fields) {
        const FieldDescriptor* f = from->Fields().GetById(id);
        const FieldDescriptor* t = to->Fields().GetById(id);
        // A field that is missing on one side, differs in type or size or is not stored is left
        // out without a failure, and the target row keeps its value.
        if (!f || !t || f->Type != t->Type || f->Size != t->Size || f->HasState(FieldState::NotStored))
            continue;
        if (f->Type == FieldType::Blob || f->Size > 0)
            plan.copies.append({id, f->Offset, t->Offset, f->Size, f->Type == FieldType::Blob});
    }
    m_copyPlans.append(std::move(plan));
    return m_copyPlans.constLast();
}

bool MergeSteps::CopyBlob(qint32 topic, qint32 key, qint32 fieldId, RowBuffer& row)
{
    // The blob moves in the form the source stores it, neither decoded nor
    // compressed again. A reference to external content moves as the
    // reference, which is what writing its row would store.
    FieldValue target;
    // The value is bound to the row, so setting it below changes the row that the caller commits.
    if (!row.GetFieldValue(fieldId, target))
        return Fail(QStringLiteral("blob of %1").arg(topic));
    QByteArray stored;
    // Blobs read ahead are asked first, then the source's store. An empty stored form is set as an
    // empty blob, since there is nothing to pass on in stored form.
    if ((m_storedBlobs && m_storedBlobs->Take(topic, fieldId, key, stored)) ||
        m_source.ReadStoredBlob(topic, key, fieldId, stored))
        return (stored.isEmpty() ? target.SetBlob({}) : target.SetStoredBlob(stored)) ||
               Fail(QStringLiteral("blob of %1").arg(topic));
    // Neither has the blob in stored form, so the row is read with its blobs and the content is
    // set as it comes.
    RowBuffer source;
    FieldValue read;
    if (!m_source.ReadRow(topic, key, source, true) || !source.GetFieldValue(fieldId, read) || !read.GetBlob())
        return Fail(QStringLiteral("blob of row %1 of %2").arg(key).arg(topic));
    if (const QByteArray* reference = read.GetExternalReference())
        return target.SetExternalContent(*read.GetBlob(), *reference) || Fail(QStringLiteral("blob"));
    return target.SetBlob(*read.GetBlob()) || Fail(QStringLiteral("blob"));
}

// Replaces the source codes in a memo's codewords by their targets. It must run once per row, as a
// second pass would take target keys for source keys.
bool MergeSteps::RemapCodewords(RowBuffer& row)
{
    FieldValue value;
    if (!row.GetFieldValue(MemoField::Codewords, value) || !value.GetBlob() || value.GetBlob()->isEmpty())
        return true;
    QByteArray codes = *value.GetBlob();
    bool changed = false;
    for (qsizetype at = 0; at + qsizetype(sizeof(qint32)) <= codes.size(); at += sizeof(qint32)) {
        qint32 code;
        std::memcpy(&code, codes.constData() + at, sizeof code);
        // A code without a target becomes 0 and keeps its place: with 5 mapped to 12 and 8 not
        // mapped, the list 5, 8 becomes 12, 0.
        const qint32 mapped = m_codes.value(code);
        if (mapped != code) {
            std::memcpy(codes.data() + at, &mapped, sizeof mapped);
            changed = true;
        }
    }
    // An unchanged list is not set again, which leaves the blob in the form it was copied in.
    return !changed || value.SetBlob(codes);
}

// Reads a target row, lets the caller change it and commits it. When the change fails, nothing is
// committed.
bool MergeSteps::UpdateRow(qint32 topic, qint32 key, const std::function<bool(RowBuffer&)>& change)
{
    RowBuffer row;
    if (!m_target.ReadRow(topic, key, row, false) || !change(row))
        return Fail(QStringLiteral("row %1 of %2").arg(key).arg(topic));
    return Commit(row, topic);
}

bool MergeSteps::Commit(RowBuffer& row, qint32 topic)
{
    // Taken before the commit so that the failure text does not depend on the row's state
    // afterwards.
    const qint32 key = row.GetKey();
    return row.Commit(RowBuffer::WithBlobs | RowBuffer::WithUserVariables) || Fail(QStringLiteral("row %1 of %2").arg(key).arg(topic));
}

// ---- Indexes -----------------------------------------------------------------

QList<qint32> MergeSteps::Keys(qint32 topic) const
{
    QList<qint32> keys;
    m_source.GetAllKeys(topic, keys);
    return keys;
}

QHash<qint32, QList<qint32>> MergeSteps::ChildrenBy(qint32 topic, qint32 field) const
{
    QHash<qint32, QList<qint32>> children;
    // Each list keeps the order of the table's keys. Rows whose field is 0 are gathered under 0,
    // which for codes is the top level.
    for (const qint32 key : Keys(topic))
        children[m_source.GetIntValue(topic, key, field)].append(key);
    return children;
}

bool MergeSteps::Fail(const QString& what)
{
    // The first reason stays. An inner step fails before the steps around it, so the cause in
    // CopyBlob is told rather than the general row text of UpdateRow. The result is false so that
    // callers can return it directly.
    if (m_reason.isEmpty())
        m_reason = what;
    return false;
}
