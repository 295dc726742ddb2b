/*
 * Counts the words of a project's documents and turns the counts into word table rows and the RTF
 * of a tag cloud. CountWordsAll picks documents and columns, then CountWordsInDocuments adds up
 * the counts; it and CollectWords both run on CountDocuments, which reads texts in order, counts
 * them on helpers and passes each result to a callback. Those callbacks change shared totals
 * without locks and so rely on being called one at a time. A separate path builds the table from
 * single hits: AddWordHits for each, then FinishWordHits once for the percentages.
 */
#include "dictionary/wordfrequency.h"
#include "foundation/sharedtexts.h"

#include "document/documentids.h"
#include "document/projectqueries.h"
#include "document/wordcountrole.h"
#include "document/rowfields.h"
#include "document/wordcounts.h"
#include "foundation/orderedwork.h"
#include "foundation/richtexthelpers.h"
#include "foundation/stringstore.h"
#include "foundation/texthelpers.h"
#include "foundation/waitwindow.h"
#include "platform/rtf/richeditctrlex.h"
#include "retrieval/documenttexts.h"
#include "store/rowbuffer.h"
#include "store/storeids.h"

#include <QHash>

#include <algorithm>
#include <cmath>
#include <vector>

using namespace rowfields;


namespace dictionary {

namespace {

constexpr qint32 kWaitText = SharedText::DocumentsAndWords;
constexpr qint32 kLongestWord = 63;
constexpr qint32 kCloudWords = 50;

/// One document of a run: read here, decoded and counted on a helper.
struct DocumentJob {
    qint32 document = 0;
    qint32 kind = -1;
    // Holds the content as stored until FinishDocumentContent has run on a helper; emptied once
    // the text has been taken from it.
    QByteArray content;
    bool stored = false;
    // Points into the hash given to CountDocuments, which must therefore stay unchanged until the
    // run ends.
    const QList<const CSegmentRow*>* segments = nullptr;  // only these stretches, when set
    // Not the same as total > 0: a text may hold characters but no word that counts.
    bool counted = false;  // its text was not empty
    WordCounts words;
    qint32 total = 0;      // occurrences counted
};

// Each helper has a rich edit control of its own for turning content into text. The control may be
// null if it could not be created; the documents given to that helper then stay uncounted.
struct Helper {
    Helper() : edit(CreateHiddenRichEdit()) {}
    std::unique_ptr<CRichEditCtrlEx> edit;
};

/// The text to count of the document's texts: each text (or each stretch of
/// a retrieved segment) followed by one blank.
QString TextToCount(const QList<retrieval::DocumentText>& texts, const QList<const CSegmentRow*>* segments)
{
    QString text;
    // The blank keeps the last word of one part from running into the first of the next.
    if (!segments) {
        for (const retrieval::DocumentText& part : texts)
            text += part.text + u' ';
        return text;
    }
    // Stretches are taken segment by segment and not merged, so text covered by two segments is
    // counted twice.
    for (const CSegmentRow* row : *segments) {
        for (const retrieval::DocumentText& part : texts) {
            if (!retrieval::SegmentOnText(*row, part))
                continue;
            const qint32 length = qint32(part.text.size());
            // Clamps the segment to the text. In a text of 100 characters, 90 to 120 becomes 90 to
            // 100, while 120 to 130 becomes 100 to 100 and adds nothing.
            const qint32 start = qBound(0, row->start, length);
            const qint32 end = qBound(start, row->end, length);
            if (end > start) {
                text += QStringView(part.text).mid(start, end - start);
                text += u' ';
            }
        }
    }
    return text;
}

/// Reads the documents in order, counts each on helper threads and hands
/// every document with counted text to apply, in order.
void CountDocuments(WordCountRole& doc, const QList<qint32>& documents,
                    const QHash<qint32, QList<const CSegmentRow*>>* segments,
                    const std::function<void(DocumentJob&)>& apply)
{
    const ProjectQueries& queries = doc.GetQueries();
    // The helper threads share this object, so they get it as const; their results go into their
    // own job.
    const WordCountRole& counter = doc;
    const int threads = OrderedWorkThreads(documents.size());
    RunOrderedWork<DocumentJob, Helper>(
        documents.size(), threads, 4 * (threads + 1), [] { return std::make_unique<Helper>(); },
        [&](qsizetype i, DocumentJob& job) {
            job.document = documents[i];
            // Set anew each time so that nothing from an earlier use of the job carries over.
            job.segments = nullptr;
            if (segments) {
                const auto found = segments->constFind(job.document);
                // With segments given, a document that has none is left out of the run.
                if (found == segments->cend())
                    return false;
                job.segments = &*found;
            }
            if (!retrieval::ReadStoredDocumentContent(queries, job.document, job.kind, job.content, job.stored))
                return false;
            // Pictures and documents without content have no text to count.
            return job.kind != DocumentKind::Picture && !job.content.isEmpty();
        },
        [&](Helper& helper, DocumentJob& job) {
            job.words.clear();
            job.total = 0;
            job.counted = false;
            // On failure the job keeps counted false, a total of 0 and no words, so the callback
            // adds nothing for it.
            if (!retrieval::FinishDocumentContent(job.content, job.stored) || !helper.edit)
                return;
            QString text =
                TextToCount(retrieval::DocumentTextsOf(job.kind, job.content, *helper.edit, true), job.segments);
            job.content = QByteArray();  // released before the next document is read
            if (text.isEmpty())
                return;
            job.counted = true;
            job.total = counter.CountWords(text, job.words, nullptr, true);
        },
        [&](qsizetype, DocumentJob& job) { apply(job); });
}

void AddCounts(WordCounts& into, const WordCounts& from)
{
    // Relies on a word not yet in the target starting at 0.
    from.ForEach([&into](const QString& word, qint32 count) { into[word] += count; });
}

void ShowProgress(qint32 documents, qsizetype words)
{
    if (GetWaitWindow())
        SetWaitText(LoadString(kWaitText).arg(documents).arg(words));
}

/// Each word's non-zero group counts as (group id, count), so that a row
/// visits only the groups holding its word, not every group.
using GroupCells = QHash<QString, QList<std::pair<qint32, qint32>>>;

/// Adds one group's counts to the cells of its column.
void FoldGroup(GroupCells& cells, qint32 id, const WordCounts& group)
{
    group.ForEach([&cells, id](const QString& word, qint32 count) {
        // Zero counts are left out, as a missing group reads as 0 anyway.
        if (count != 0)
            cells[word].append({id, count});
    });
}

/// One row of the word table per word of total, with the group columns of
/// its cells (words a group lacks read as 0).
void WriteWordRows(WordCountRole& doc, const WordCounts& total, qint64 totalCount, const GroupCells& cells)
{
    if (!doc.GetQueries().HasTopic(ObjectKind::WordFrequencies))
        return;
    const QList<std::pair<qint32, qint32>> none;
    total.ForEach([&](const QString& word, qint32 count) {
        // The lookup takes the full word, since the cells are keyed by it; only the text written
        // to the row is cut to 63 units.
        const auto found = cells.constFind(word);
        // The list lives in memory only; a refused row is a word it lacks.
        static_cast<void>(doc.AddWordRow(CutToUnits(word, kLongestWord), count, WordPercentage(count, totalCount),
                                         found != cells.cend() ? *found : none));
    });
}

/// The RTF of the tag cloud's words.
QByteArray TagCloudRtf(const QList<TagCloudWord>& words)
{
    std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    if (!edit)
        return {};
    edit->SetText(QString());
    RichEditCharFormat format;
    format.mask = kCharMaskFace | kCharMaskSize | kCharMaskColor;
    format.faceName = QStringLiteral("Verdana");
    // Inserts at the end, then selects just the new stretch and formats it. The format is captured
    // by reference, so a height or colour set before a call applies to that call.
    const auto append = [&edit, &format](const QString& text) {
        const int start = edit->GetTextLength();
        edit->SetSel(start, start);
        edit->ReplaceSelText(text);
        edit->SetSel(start, edit->GetTextLength());
        edit->SetSelCharFormat2(format);
    };
    for (const TagCloudWord& word : words) {
        format.height = word.twips;
        format.textColor = word.color;
        append(word.word);
        // 200 twips are 10 points, so the gaps stay the same width class whatever the size of the
        // word before them.
        format.height = 200;  // the blank keeps the word's colour
        append(QStringLiteral(" "));
    }
    QByteArray rtf;
    edit->StreamOutRtf(&rtf, RtfOutOption::WholeText);
    return rtf;
}

}  // namespace

double WordPercentage(qint64 count, qint64 total)
{
    // Covers an empty count and avoids a division by zero.
    if (total <= 0)
        return 0.0;
    const double share = double(count) * 100.0 / double(total);
    // Rounds to two decimals: 1 of 3 gives 33.333, then 3333 after scaling, then 33.33. The rows'
    // percentages need not add up to exactly 100.
    return std::round(share * 100.0) / 100.0;
}

QList<TagCloudWord> TagCloudWords(const WordCounts& counts)
{
    std::vector<quint32> values;
    values.reserve(size_t(counts.size()));
    counts.ForEach([&values](const QString&, qint32 count) { values.push_back(quint32(count)); });
    // Needed before back() and front() below, which require at least one value.
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    // The values are in ascending order, so the largest is last. With 60 words the threshold is
    // values[10], which leaves 50 values from there to the end.
    const quint32 maximum = values.back();
    // The 50th largest count, or the smallest with fewer words.
    const quint32 threshold = values.size() >= size_t(kCloudWords) ? values[values.size() - kCloudWords] : values.front();
    QList<std::pair<QString, qint32>> taken;
    counts.ForEach([&](const QString& word, qint32 count) {
        // Ties with the threshold are all taken, so the cloud can hold more than 50 words.
        if (quint32(count) >= threshold)
            taken.append({word, count});
    });
    // The cloud is laid out by word, not by count; size and colour show the count.
    std::sort(taken.begin(), taken.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // Below threshold + 3 the step would be 0: one class then.
    const qint64 step = std::max<qint64>(1, (qint64(maximum) - qint64(threshold) + 1) / 4);
    QList<TagCloudWord> words;
    for (const auto& [word, count] : std::as_const(taken)) {
        // The class rises from 0 with the distance from the threshold. With threshold 5 and
        // maximum 24 the step is 20 / 4 = 5: a count of 5 gives 1 / 5, class 0, at 200 twips and
        // colour 150, 150, 255; a count of 24 gives 20 / 5, class 4, at 760 twips and colour 30,
        // 50, 175.
        const qint32 g = qint32(double(qint64(count) - qint64(threshold) + 1) / double(step));
        qint32 red = 150 - 30 * g;
        qint32 green = 150 - 25 * g;
        qint32 blue = 255 - 20 * g;
        // The whole-number step can let the class pass 4. With threshold 1 and maximum 7 the step
        // is 7 / 4 = 1, so a count of 7 gets class 7 and red would be -60. From class 6 on the
        // colour is fixed, while the size keeps growing.
        if (red < 0 || green < 0 || blue < 0) {
            red = 35;
            green = 50;
            blue = 110;
        }
        // Red goes into the lowest byte and blue into the third, so 150, 150, 255 becomes
        // 0xFF9696.
        words.append({word, 140 * g + 200, quint32(red) | (quint32(green) << 8) | (quint32(blue) << 16)});
    }
    return words;
}

void WordFrequencyCounter::CountWordsAll(WordCountRole& doc, qint32 unit, const CSegmentArray* segments)
{
    const ProjectQueries& queries = doc.GetQueries();
    if (!queries.HasTopic(ObjectKind::WordFrequencies))
        return;
    const WordCountSettings& settings = doc.GetWordCountSettings();
    // CountWordsInDocuments only appends to this list, so it has to be emptied first.
    doc.GetKeptDocuments().clear();
    QList<qint32> documents = queries.Keys(ObjectKind::Documents);
    // Counting in segments only also limits the run to activated documents.
    if (settings.onlyActivated || settings.onlySegments) {
        documents.removeIf([&queries](qint32 document) {
            RowBuffer row;
            if (!queries.ReadRow(ObjectKind::Documents, document, row, false))
                return false;  // a row that cannot be read stays
            return !(IntOf(row, DocumentField::State) & ObjectState::Activated);
        });
    }
    QList<qint32> sets;
    if (unit == WordCountUnit::PerSet) {
        sets = queries.Keys(ObjectKind::DocumentSets);
        // The table gets its group columns before counting starts; the ids passed here are the
        // ones the cells later use.
        doc.PrepareWordTable(sets, ObjectKind::DocumentSets);
    } else if (unit == WordCountUnit::PerDocument) {
        doc.PrepareWordTable(documents, ObjectKind::Documents);
    } else {
        doc.PrepareWordTable({}, 0);
    }
    ShowProgress(0, 0);
    CountWordsInDocuments(doc, documents, sets, unit, segments);
    // Without segments, every document asked for is kept, even one with no text. Otherwise the
    // list stays as the count appended it.
    if ((unit == WordCountUnit::All || unit == WordCountUnit::PerDocument) && !settings.onlySegments)
        doc.GetKeptDocuments() = documents;
}

// Returns false without writing rows or the total when no word was counted or the word table topic
// is absent.
bool WordFrequencyCounter::CountWordsInDocuments(WordCountRole& doc, const QList<qint32>& documents,
                                                 const QList<qint32>& sets, qint32 unit,
                                                 const CSegmentArray* segments)
{
    const ProjectQueries& queries = doc.GetQueries();
    const bool inSegments = doc.GetWordCountSettings().onlySegments;
    QHash<qint32, QList<const CSegmentRow*>> byDocument;
    // If only segments count but none are passed, byDocument stays empty, every document is
    // skipped and the result is false.
    if (inSegments && segments) {
        // Only pointers to the rows are stored, so the segment array must not change during the
        // count.
        for (const CSegmentRow& row : *segments)
            byDocument[row.document].append(&row);
    }
    // Per set: the sets each document is a member of, each set once.
    QHash<qint32, QList<qsizetype>> setsOf;
    if (unit == WordCountUnit::PerSet) {
        for (qsizetype s = 0; s < sets.size(); ++s) {
            const QList<qint32> members =
                queries.KeysByParent(ObjectKind::DocumentSetMembers, ObjectKind::DocumentSets, sets[s]);
            for (const qint32 member : members) {
                QList<qsizetype>& of =
                    setsOf[queries.IntValue(ObjectKind::DocumentSetMembers, member, SetMemberField::ObjectID)];
                // Sets are visited in ascending order, so if this set is already noted for the
                // document it is the last entry; comparing with that one is enough.
                if (of.isEmpty() || of.constLast() != s)
                    of.append(s);
            }
        }
    }
    // A document's counts are folded into the cells as they arrive; only
    // sets, which add up several documents, keep counts until the end.
    std::vector<WordCounts> groups(unit == WordCountUnit::PerSet ? size_t(sets.size()) : 0);
    GroupCells cells;
    WordCounts total;
    qint64 running = 0;
    qint32 done = 0;
    QList<qint32>& counted = doc.GetKeptDocuments();
    CountDocuments(doc, documents, inSegments ? &byDocument : nullptr, [&](DocumentJob& job) {
        ++done;
        if (unit == WordCountUnit::PerSet) {
            const QList<qsizetype> of = setsOf.value(job.document);
            // A document adds to the total once per set it belongs to: 100 words in two sets raise
            // the running total by 200. A document in no set adds nothing.
            for (const qsizetype s : of) {
                AddCounts(total, job.words);
                AddCounts(groups[size_t(s)], job.words);
                running += job.total;
            }
            // A document of a set is counted with or without segments.
            if (job.counted && !of.isEmpty())
                counted.append(job.document);
        } else {
            // Without segments CountWordsAll fills in the kept documents itself.
            if (job.counted && inSegments)
                counted.append(job.document);
            AddCounts(total, job.words);
            if (unit == WordCountUnit::PerDocument)
                FoldGroup(cells, job.document, job.words);
            running += job.total;
        }
        ShowProgress(done, total.size());
    });
    if (running <= 0 || !queries.HasTopic(ObjectKind::WordFrequencies))
        return false;
    for (size_t g = 0; g < groups.size(); ++g) {
        FoldGroup(cells, sets[qsizetype(g)], groups[g]);
        // Frees each set's counts as soon as they are in the cells, so both copies exist for one
        // set at a time.
        groups[g] = WordCounts();
    }
    WriteWordRows(doc, total, running, cells);
    doc.SetTotalWordCount(running);
    return true;
}

// Counts whole texts of exactly the documents given, without looking at the segment or activation
// settings.
void WordFrequencyCounter::CollectWords(WordCountRole& doc, const QList<qint32>& documents, QByteArray& rtf)
{
    WordCounts total;
    qint64 running = 0;
    qint32 done = 0;
    // The word list's title then counts the cloud's documents.
    QList<qint32>& counted = doc.GetKeptDocuments();
    counted.clear();
    CountDocuments(doc, documents, nullptr, [&](DocumentJob& job) {
        ++done;
        if (job.counted)
            counted.append(job.document);
        AddCounts(total, job.words);
        running += job.total;
        ShowProgress(done, total.size());
    });
    // With nothing counted, rtf and the word table stay as they were; only the kept documents have
    // been reset.
    if (running == 0)
        return;
    // Made before the topic check, so the cloud is produced even when there is no word table to
    // fill.
    rtf = TagCloudRtf(TagCloudWords(total));
    doc.PrepareWordTable({}, 0);
    if (!doc.GetQueries().HasTopic(ObjectKind::WordFrequencies))
        return;
    WriteWordRows(doc, total, running, {});
    doc.SetTotalWordCount(running);
}

void WordFrequencyCounter::AddWordHits(qint32 entry, qint32 column, qint32 count)
{
    if (!m_doc || count <= 0)
        return;
    const ProjectQueries& queries = m_doc->GetQueries();
    if (!queries.HasTopic(ObjectKind::WordFrequencies))
        return;
    // The entry's row from an earlier call, unless the table was prepared anew since.
    qint32 key = m_entryRows.value(entry);
    // A newly prepared table may use the same key for another entry. The stored entry id shows
    // this, and the remembered key is then dropped.
    if (key && queries.IntValue(ObjectKind::WordFrequencies, key, WordTableField::Entry) != entry)
        key = 0;
    // The entry's text is looked up only for a new row; a known row is addressed by its key.
    const QString word =
        key ? QString()
            : CutToUnits(queries.FieldText(ObjectKind::DictionaryEntries, entry, EntryField::Text), kLongestWord);
    // Key 0 asks for a new row. If 0 comes back nothing is remembered, so the next hit of this
    // entry tries again.
    const qint32 written = m_doc->AddToWordRow(key, word, entry, column, count);
    if (written && !key)
        m_entryRows.insert(entry, written);
}

void WordFrequencyCounter::FinishWordHits(WordCountRole& doc)
{
    // The remembered rows belong to the run that ends here; the next one starts without any.
    m_entryRows.clear();
    const ProjectQueries& queries = doc.GetQueries();
    const QList<qint32> keys = queries.Keys(ObjectKind::WordFrequencies);
    qint64 total = 0;
    for (const qint32 key : keys)
        total += queries.IntValue(ObjectKind::WordFrequencies, key, WordTableField::Frequency);
    // Needs a second pass, because no share can be worked out before the total is complete.
    // Frequencies 3 and 1 give 75 and 25.
    for (const qint32 key : keys) {
        const qint32 count = queries.IntValue(ObjectKind::WordFrequencies, key, WordTableField::Frequency);
        doc.SetWordPercentage(key, WordPercentage(count, total));
    }
    doc.SetTotalWordCount(total);
}

}  // namespace dictionary
