#include "retrieval/retrievalengine.h"

#include "document/activation.h"
#include "document/kordoc.h"
#include "document/objectlistregistry.h"
#include "foundation/optionsrecord.h"
#include "retrieval/projectrows.h"
#include "retrieval/segmentrows.h"
#include "retrieval/segmenttexts.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>
#include <tuple>
#include <unordered_set>
#include <vector>

namespace retrieval {

using enum RetrievalFunction;

namespace {

/// The code a function relates the other codes to; 0 for none.
qint32 FunctionCode(const OptionsRecord& settings)
{
    switch (settings.Function()) {
    case OnlyCode: return settings.codeA;
    case Enclosing: return settings.enclosingCode;
    case NotOverlapping: return settings.excludedCode;
    case FollowedBy: return settings.followingCode;
    case Near: return settings.nearCode;
    default: return 0;
    }
}

/// The codes whose codings are collected: the list without the function
/// code and without repeats; with subcodes, also without the codes reached
/// through a listed ancestor or through the function code, so that no
/// coding is collected twice.
QList<qint32> WorkingList(const ProjectRows& project, const OptionsRecord& settings, qint32 functionCode,
                          const QList<qint32>& codes)
{
    QList<qint32> list = codes;
    list.removeAll(functionCode);
    UniqueDWordArray(list);
    if (settings.l4) {
        const QSet<qint32> listed(list.begin(), list.end());
        const QSet<qint32> function = {functionCode};
        list.removeIf([&](qint32 code) {
            return project.HasListedAncestor(code, listed) ||
                   (functionCode != 0 && project.HasListedAncestor(code, function));
        });
    }
    return list;
}

/// Turns accepted codings into rows.
// Rows read this far ahead are on their way from memory when their turn comes.
constexpr size_t kPrefetchAhead = 8;

class Collector {
public:
    /// Fills rows, emptied first; their room is kept and grows geometrically.
    Collector(const ProjectRows& project, const OptionsRecord& settings, qint32 functionCode, CSegmentArray& rows)
        : m_project(project), m_settings(settings), m_functionCode(functionCode),
          m_threshold(settings.Function() == Plain ? 0 : 1), m_rows(rows)
    {
        m_rows.Clear();
        ReserveRows(m_rows, 65536);
    }

    /// Only codings of these documents pass where the filter applies.
    void SetDocumentFilter(std::unordered_set<qint32> documents)
    {
        m_documents = std::move(documents);
        m_filtered = true;
    }

    /// The codings of code, then with subcodes those of its descendants,
    /// as rows of owner with the code order given.
    void AddCode(qint32 code, qint32 owner, qint32 codeOrder, bool documentFilter)
    {
        AddCodings(code, owner, codeOrder, documentFilter);
        if (!m_settings.l4)
            return;
        QSet<qint32> visited{code};
        AddDescendants(code, owner, codeOrder, documentFilter, visited);
    }

    /// Without subcodes, the codings of the codes in every activated
    /// document that passes the filter, document by document in the order
    /// of the sort by document, each document's rows sorted as that sort
    /// orders them while they are still in the cache: the rows come out
    /// sorted, and a document's codings lie close together in memory where
    /// a code's lie scattered. False, nothing collected, for code keys too
    /// large for a table.
    bool AddByDocument(const QList<qint32>& codes)
    {
        // By code key: whether its codings are collected, and its order.
        qint32 highest = 0;
        for (const qint32 code : codes) {
            if (code <= 0 || code > kMaxCodeSlot)
                return false;
            highest = std::max(highest, code);
        }
        std::vector<bool> collected(size_t(highest) + 1, false);
        std::vector<qint32> orderOf(size_t(highest) + 1, 0);
        for (const qint32 code : codes) {
            collected[size_t(code)] = true;
            orderOf[size_t(code)] = m_project.CodeOrder(code);
        }
        std::vector<std::pair<qint32, qint32>> documents;  // (order, key)
        for (const qint32 document : m_project.AllDocuments()) {
            qint32 order = 0;
            if ((!m_filtered || m_documents.count(document)) && m_project.IsDocumentActivated(document, &order))
                documents.emplace_back(order, document);
        }
        std::sort(documents.begin(), documents.end(), [](const auto& a, const auto& b) {
            return a.first != b.first ? a.first < b.first : a.second > b.second;
        });
        // At most every coding: room for them at once, not step by step,
        // which would copy the rows collected so far at every step.
        ReserveRows(m_rows, m_project.CodingCount());
        std::vector<std::pair<qint32, const char*>> rows;
        std::vector<CSegmentRow> accepted;  // of one document, in coding order
        std::vector<PlaceInDocument> places;
        CodingValues values;
        for (const auto& [documentOrder, document] : documents) {
            m_project.CodingRowsOfDocument(document, rows);
            accepted.clear();
            places.clear();
            for (size_t i = 0; i < rows.size(); ++i) {
                const auto& [coding, data] = rows[i];
                if (i + kPrefetchAhead < rows.size())
                    m_project.PrefetchCodingRow(rows[i + kPrefetchAhead].second);
                m_project.ReadCodingRow(data, values);
                const qint32 code = values.code;
                if (code <= 0 || size_t(code) >= collected.size() || !collected[size_t(code)] ||
                    !AcceptValues(values))
                    continue;
                const CSegmentRow row = MakeRow(coding, values, documentOrder, code, orderOf[size_t(code)]);
                places.push_back({row.codeOrder, row.code, row.page, row.start, row.end, row.coding,
                                  qint32(accepted.size())});
                accepted.push_back(row);
            }
            // The coding key ends the comparison: the order is total, and
            // any sort gives the stable sort's result.
            std::sort(places.begin(), places.end(), [](const PlaceInDocument& a, const PlaceInDocument& b) {
                return std::tie(a.codeOrder, b.code, a.page, a.start, a.end, a.coding) <
                       std::tie(b.codeOrder, a.code, b.page, b.start, b.end, b.coding);
            });
            for (const PlaceInDocument& place : places)
                m_rows.Add(accepted[size_t(place.index)]);
        }
        return true;
    }

private:
    void AddDescendants(qint32 parent, qint32 owner, qint32 codeOrder, bool documentFilter, QSet<qint32>& visited)
    {
        for (const qint32 child : m_project.ChildCodes(parent)) {
            // The function code's subtree is collected as the function code's.
            if ((child == m_functionCode && owner != m_functionCode) || visited.contains(child))
                continue;
            visited.insert(child);
            AddCodings(child, owner, codeOrder, documentFilter);
            AddDescendants(child, owner, codeOrder, documentFilter, visited);
        }
    }

    void AddCodings(qint32 code, qint32 owner, qint32 codeOrder, bool documentFilter)
    {
        CodingValues values;
        const auto rows = m_project.CodingRowsOfCode(code);
        for (size_t i = 0; i < rows.size(); ++i) {
            const auto& [coding, data] = rows[i];
            if (i + kPrefetchAhead < rows.size())
                m_project.PrefetchCodingRow(rows[i + kPrefetchAhead].second);
            qint32 documentOrder = 0;
            m_project.ReadCodingRow(data, values);
            if (!Accept(values, documentFilter, documentOrder))
                continue;
            Append(coding, values, documentOrder, owner, codeOrder);
        }
    }

    /// What the sort by document compares within a document (code, then
    /// place), and where the row waits.
    struct PlaceInDocument {
        qint32 codeOrder, code, page, start, end, coding;
        qint32 index;
    };

    void Append(qint32 coding, const CodingValues& values, qint32 documentOrder, qint32 owner, qint32 codeOrder)
    {
        m_rows.Add(MakeRow(coding, values, documentOrder, owner, codeOrder));
    }

    static CSegmentRow MakeRow(qint32 coding, const CodingValues& values, qint32 documentOrder, qint32 owner,
                               qint32 codeOrder)
    {
        CSegmentRow row;
        row.coding = coding;
        row.document = values.document;
        row.documentOrder = documentOrder;
        row.code = owner;
        row.codeOrder = codeOrder;
        row.start = row.outerStart = values.start;
        row.end = row.outerEnd = values.end;
        row.firstParagraph = values.firstParagraph;
        row.lastParagraph = values.lastParagraph;
        row.weight = values.weight;
        row.areaLeft = values.areaLeft;
        row.areaRight = values.areaRight;
        row.page = values.page;
        row.textFlag = values.isText;
        return row;
    }

    /// The weight filter and the text-only threshold.
    bool AcceptValues(const CodingValues& values) const
    {
        if (m_settings.weightFilter &&
            (values.weight < m_settings.weightMinimum || values.weight > m_settings.weightMaximum))
            return false;
        return values.isText >= m_threshold;
    }

    bool Accept(const CodingValues& values, bool documentFilter, qint32& documentOrder)
    {
        if (!AcceptValues(values))
            return false;
        if (documentFilter && m_filtered && !m_documents.count(values.document))
            return false;
        // Document keys are small and dense: a table by key, not a hash.
        if (values.document < 0 || values.document > kMaxDocumentSlot)
            return m_project.IsDocumentActivated(values.document, &documentOrder);
        const size_t slot = size_t(values.document);
        if (slot >= m_activation.size())
            m_activation.resize(slot + 1);
        DocumentState& state = m_activation[slot];
        if (!state.known) {
            state.activated = m_project.IsDocumentActivated(values.document, &state.order);
            state.known = true;
        }
        documentOrder = state.order;
        return state.activated;
    }

    struct DocumentState {
        bool known = false;
        bool activated = false;
        qint32 order = 0;
    };
    static constexpr qint32 kMaxDocumentSlot = 1 << 24;
    // Codes keyed beyond this are collected code by code, without tables by key.
    static constexpr qint32 kMaxCodeSlot = 1 << 24;

    const ProjectRows& m_project;
    const OptionsRecord& m_settings;
    qint32 m_functionCode;
    qint32 m_threshold;  // functions other than 0 retrieve text codings only
    bool m_filtered = false;
    std::unordered_set<qint32> m_documents;
    std::vector<DocumentState> m_activation;  // by document key
    CSegmentArray& m_rows;
};

/// The documents holding a coding of the code, each once.
std::unordered_set<qint32> DocumentsWithCode(const ProjectRows& project, qint32 code)
{
    std::unordered_set<qint32> documents;
    CodingValues values;
    for (const qint32 coding : project.CodingsOfCode(code)) {
        if (project.ReadCoding(coding, values))
            documents.insert(values.document);
    }
    return documents;
}

/// Codes in the order the rows are sorted by code (order, then the larger
/// key first): their rows are then collected already grouped in order, and
/// the sort leaves them in place. Rows of two codes never compare equal, so
/// the sorted result is the same in any collection order.
void InSortOrder(const TopicDatabase& db, QList<qint32>& codes)
{
    const ProjectRows project(db);
    std::vector<std::pair<qint32, qint32>> ordered;  // (order, code)
    ordered.reserve(size_t(codes.size()));
    for (const qint32 code : std::as_const(codes))
        ordered.emplace_back(project.CodeOrder(code), code);
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    for (size_t i = 0; i < ordered.size(); ++i)
        codes[qsizetype(i)] = ordered[i].second;
}

qint32 CountExistingCodes(const ProjectRows& project, const QList<qint32>& codes)
{
    qint32 count = 0;
    for (const qint32 code : codes)
        count += project.HasCode(code) ? 1 : 0;
    return count;
}

}  // namespace

QList<qint32> RetrievalEngine::CollectActivatedCodes(const TopicDatabase& db)
{
    const ProjectRows project(db);
    QList<qint32> codes;
    for (const qint32 code : project.AllCodes()) {
        if (project.IsCodeActivated(code))
            codes.append(code);
    }
    return codes;
}

CSegmentArray RetrievalEngine::CollectRetrievalRows(const TopicDatabase& db, const OptionsRecord& settings,
                                                    qint32 functionCode, const QList<qint32>& codes)
{
    CSegmentArray rows;
    CollectRetrievalRows(db, settings, functionCode, codes, rows);
    return rows;
}

void RetrievalEngine::CollectRetrievalRows(const TopicDatabase& db, const OptionsRecord& settings,
                                           qint32 functionCode, const QList<qint32>& codes, CSegmentArray& rows)
{
    CollectRows(db, settings, functionCode, codes, rows);
}

bool RetrievalEngine::CollectRows(const TopicDatabase& db, const OptionsRecord& settings, qint32 functionCode,
                                  const QList<qint32>& codes, CSegmentArray& rows)
{
    const ProjectRows project(db);
    Collector collector(project, settings, functionCode, rows);
    if (settings.Function() == Plain && settings.documentCode != 0)
        collector.SetDocumentFilter(DocumentsWithCode(project, settings.documentCode));
    QList<qint32> working = WorkingList(project, settings, functionCode, codes);
    working.removeIf([&project](qint32 code) { return !project.HasCode(code); });
    // Most codes, sorted by document: read document by document.
    if (settings.Function() == Plain && settings.sortOrder == ByDocument && !settings.l4 && functionCode == 0 &&
        working.size() * 2 >= project.CodeCount() && collector.AddByDocument(working))
        return true;
    for (const qint32 code : std::as_const(working))
        collector.AddCode(code, code, project.CodeOrder(code), true);
    if (project.HasCode(functionCode))
        collector.AddCode(functionCode, functionCode, -project.CodeOrder(functionCode), false);
    return false;
}

CSegmentArray RetrievalEngine::Retrieve(const TopicDatabase& db, const OptionsRecord& settings,
                                        qint32* activatedCodes)
{
    CSegmentArray result;
    Retrieve(db, settings, result, activatedCodes);
    return result;
}

void RetrievalEngine::Retrieve(const TopicDatabase& db, const OptionsRecord& settings, CSegmentArray& result,
                               qint32* activatedCodes)
{
    const QList<qint32> activated = CollectActivatedCodes(db);
    if (activatedCodes)
        *activatedCodes = qint32(activated.size());
    const RetrievalFunction function = settings.Function();
    const qint32 functionCode = FunctionCode(settings);
    QList<qint32> codes =
        function == Plain ? activated : QList<qint32>(settings.codeIds.begin(), settings.codeIds.end());
    if (function == Plain && settings.sortOrder == ByCode)
        InSortOrder(db, codes);
    // Plain rows are the result itself; the functions read collected rows
    // and write the result.
    CSegmentArray collected;
    CSegmentArray& rows = function == Plain ? result : collected;
    const bool sortedByDocument = CollectRows(db, settings, functionCode, codes, rows);

    if (function == Plain) {
        if (!sortedByDocument || settings.sortOrder != ByDocument)
            SortRows(rows, settings.sortOrder);
    }
    else if (function >= Intersection && function <= AtLeast)
        SortRows(rows, ByDocument);
    else
        SortRows(rows, ByCode);

    if (&rows != &result) {
        result.Clear();
        ReserveRows(result, rows.GetSize());
    }
    switch (function) {
    case Intersection:
    case IntersectionOuter: {
        const ProjectRows project(db);
        BuildIntersections(rows, CountExistingCodes(project, WorkingList(project, settings, 0, codes)), result);
        break;
    }
    case AtLeast: BuildIntersections(rows, settings.minCount, result); break;
    case NoOverlap: RemoveOverlappingRows(rows, result); break;
    case OnlyCode: RetrieveOnlyCode(rows, functionCode, result); break;
    case Enclosing: RetrieveEnclosing(rows, functionCode, settings.enclosingVariant, result); break;
    case NotOverlapping: RetrieveNotOverlapping(rows, functionCode, result); break;
    case FollowedBy:
        RetrieveFollowing(rows, functionCode, settings.followingDistance, settings.followingVariant, result);
        break;
    case Near: RetrieveNear(rows, functionCode, settings.nearDistance, settings.nearVariant, result); break;
    default:
        if (&rows != &result)
            result = std::move(rows);
        break;
    }
    if (function == IntersectionOuter || function == AtLeast) {
        for (CSegmentRow& row : result) {
            row.code = 0;
            if (function == IntersectionOuter) {
                row.start = row.outerStart;
                row.end = row.outerEnd;
            }
        }
    }
    const bool removesDuplicates = function == Intersection || function == IntersectionOuter ||
                                   function == AtLeast || (function >= Enclosing && function <= Near);
    if (removesDuplicates)
        retrieval::RemoveDuplicateRows(result);
    if (function >= Enclosing && function <= Near)
        SortRows(result, settings.sortOrder);
}

qint32 RetrievalEngine::RunRetrieval(CKorDoc& doc, const OptionsRecord& settings, RetrievalRun run)
{
    const TopicDatabase& db = doc.GetDatabase();
    // The rows of the last run are dropped, their room kept: a run of
    // similar size then touches no fresh memory. A run started by a window
    // while it hears of this run's rows takes rows of its own.
    CSegmentArray ownRows;
    CSegmentArray& result = m_rowsInUse ? ownRows : m_rows;
    const QScopedValueRollback inUse(m_rowsInUse, true);
    if (run == RetrievalRun::CountOnly) {
        Retrieve(db, settings, result);
        const qint32 count = qint32(result.GetSize());
        result.Clear();
        return count;
    }

    // The previous result goes first, so that no pane shows a segment of
    // it while the new one is built.
    doc.GetRegistry().NotifyDeleted(ObjectKind::Codings, 0);
    doc.ClearSegmentCodings();
    qint32 activatedCodes = 0;
    Retrieve(db, settings, result, &activatedCodes);

    // Combined segments are no codings of their own: they become result
    // segments in memory, with their text and their code for display.
    qint32 topic = ObjectKind::Codings;
    const RetrievalFunction function = settings.Function();
    if (function >= Intersection && function <= OnlyCode && !result.IsEmpty()) {
        QList<QByteArray> texts;
        std::vector<ParagraphPair> paragraphs;
        ReadSegmentTexts(db, result, texts, &paragraphs);
        // The result topic is memory only; a row it lacks is a segment not listed.
        for (qsizetype i = 0; i < result.GetSize(); ++i)
            static_cast<void>(doc.AddSegmentCoding(result[i], texts[i], paragraphs[size_t(i)].first, paragraphs[size_t(i)].second));
        topic = ObjectKind::RetrievedSegments;
    }
    const qint32 count = qint32(result.GetSize());
    QList<quint32> ids;
    ids.reserve(count);
    for (const CSegmentRow& row : result)
        ids.append(quint32(row.coding));
    result.Clear();
    if (!ids.isEmpty())
        doc.GetRegistry().NotifyAddedMany(topic, ids, ObjectKind::Codings, -1);
    doc.GetActivation().SetRetrievalCounters(activatedCodes, count);
    return count;
}

void RetrievalEngine::SortRetrievedSegments(const OptionsRecord* settings, CSegmentArray& rows, qint32 key)
{
    if (key == 0) {
        if (!settings)
            return;
        key = settings->sortOrder;
    }
    SortRows(rows, key);
}

void RetrievalEngine::RemoveDuplicateRows(CSegmentArray& rows)
{
    retrieval::RemoveDuplicateRows(rows);
}

void RetrievalEngine::GetSegmentTexts(CKorDoc& doc, const CSegmentArray& rows, QList<QByteArray>& texts)
{
    ReadSegmentTexts(doc.GetDatabase(), rows, texts);
}

}  // namespace retrieval
