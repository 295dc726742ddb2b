// Lexical matching and the dictionary's category search.

#include "document/documentids.h"
#include "document/kordoc.h"
#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/richtexthelpers.h"
#include "platform/rtf/richeditctrlex.h"
#include "retrieval/dictionarymatcher.h"
#include "retrieval/documenttexts.h"
#include "retrieval/lexicalengine.h"
#include "store/fieldvalue.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"

#include <QDesktopServices>
#include <QHash>
#include <QUrl>

#include <algorithm>

namespace retrieval {

namespace {

/// Breakdowns of the category search.
constexpr qint32 kOverall = 0;
// The counts of this breakdown and the next are split by owner. Any other breakdown gives one
// total for each word under owner 0.
constexpr qint32 kPerDocumentSet = 4;
constexpr qint32 kPerDocument = 5;

bool StopAtFirstHit()
{
    return g_dictioOptions.GetBool(DictioOption::StopAtFirstHit);
}

}  // namespace

// Lower-cases the pattern unless case matters and splits it into its parts. The caller has to fold
// the searched text in the same way, or nothing with a capital would match. A plain pattern ends
// up whole and trimmed in first with second empty, whatever the split left there, so two empty
// parts mean there is nothing to look for. A plain "  Home " without case becomes "home".
SearchPatternKind PreparePattern(QString pattern, bool caseSensitive, QString& first, QString& second)
{
    if (!caseSensitive)
        LowerCase(pattern);
    const SearchPatternKind kind = SplitSearchPattern(pattern, first, second);
    if (kind == SearchPatternKind::Plain) {
        first = pattern.trimmed();
        second.clear();
    }
    return kind;
}

// Keeps the order of the entries but skips keys without a row, entries with a non-zero Column and
// blank texts. A position in the result therefore need not be the position in entries, and callers
// count by the result.
QList<DictionaryWord> ReadDictionaryWords(const TopicDatabase& db, const QList<qint32>& entries)
{
    QList<DictionaryWord> words;
    const TopicTable* table = db.GetTable(ObjectKind::DictionaryEntries);
    if (!table)
        return words;
    for (const qint32 entry : entries) {
        const char* row = table->RowOfKey(entry);
        if (!row)
            continue;
        // Reads the field in place at its offset in the row. An id the table doesn't know gives a
        // default view instead of following a null descriptor.
        const auto field = [table, row](qint32 id) {
            const FieldDescriptor* descriptor = table->Fields().GetById(id);
            return descriptor ? FieldView(*descriptor, row + descriptor->Offset) : FieldView();
        };
        const auto value = [&field](qint32 id) { return field(id).GetInt(); };
        DictionaryWord word;
        word.entry = entry;
        word.category = value(EntryField::Category);
        word.word = field(EntryField::Text).GetText();
        word.wholeWord = value(EntryField::Flag1) != 0;
        word.caseSensitive = value(EntryField::Flag2) != 0;
        word.wordStart = value(EntryField::Flag3) != 0;
        if (value(EntryField::Column) != 0 || word.word.trimmed().isEmpty())
            continue;
        words.append(word);
    }
    return words;
}

// Sorts the words into three groups: plain words that match case, other plain words, and wildcard
// patterns. m_exactWords and m_foldedWords translate a matcher's term number back into a position
// in m_words, so each Add must stay paired with its push_back. If plain words 0 and 2 match case
// and plain word 1 doesn't, the lists are {0, 2} and {1}.
DictionaryMatcher::DictionaryMatcher(QList<DictionaryWord> words, bool stopAtFirst)
    : m_words(std::move(words)), m_stopAtFirst(stopAtFirst)
{
    for (qint32 w = 0; w < m_words.size(); ++w) {
        const DictionaryWord& word = m_words[w];
        Pattern pattern{w, SearchPatternKind::Plain, {}, {}, {}, word.caseSensitive};
        pattern.kind = PreparePattern(word.word, word.caseSensitive, pattern.first, pattern.second);
        pattern.rules.wholeWords = word.wholeWord;
        pattern.rules.wordStart = word.wordStart;
        pattern.rules.spanEndsAtSeparator = true;
        // A word without searchable text joins no group but stays in m_words, so the positions of
        // the others hold and its count remains 0.
        if (pattern.first.isEmpty() && pattern.second.isEmpty())
            continue;
        m_needsFolded = m_needsFolded || !word.caseSensitive;
        if (pattern.kind != SearchPatternKind::Plain) {
            m_patterns.push_back(pattern);
        } else if (word.caseSensitive) {
            m_exact.Add(pattern.first, pattern.rules);
            m_exactWords.push_back(w);
        } else {
            m_folded.Add(pattern.first, pattern.rules);
            m_foldedWords.push_back(w);
        }
    }
}

// Appends raw hits, unsorted and possibly equal to one another; KeepFirstHits puts them in order.
// Start and end count from the beginning of text, while document, page and base are copied from
// place. Positions found in the folded copy are used for the original, which relies on LowerCase
// keeping the length.
void DictionaryMatcher::Find(const QString& text, qint32 textIndex, const LexicalHit& place,
                             std::vector<PendingHit>& hits) const
{
    // Stays empty when every searchable word matches case, as no group then reads it.
    QString folded;
    if (m_needsFolded) {
        folded = text;
        LowerCase(folded);
    }
    const auto record = [&](qint32 word, qsizetype start, qsizetype end) {
        PendingHit pending{place, textIndex, word};
        pending.hit.category = m_words[word].category;
        pending.hit.entry = m_words[word].entry;
        pending.hit.start = qint32(start);
        pending.hit.end = qint32(end);
        hits.push_back(pending);
        // False asks the matcher to stop. The hit is already stored by then, so the first one is
        // kept.
        return !m_stopAtFirst;
    };
    m_exact.FindAll(text, m_separators,
                    [&](int term, qsizetype start, qsizetype end) { return record(m_exactWords[term], start, end); });
    m_folded.FindAll(folded, m_separators, [&](int term, qsizetype start, qsizetype end) {
        return record(m_foldedWords[term], start, end);
    });
    for (const Pattern& pattern : m_patterns) {
        const TextMatcher matcher(pattern.caseSensitive ? QStringView(text) : QStringView(folded), m_separators);
        matcher.Find(pattern.kind, pattern.first, pattern.second, pattern.rules,
                     [&](qsizetype start, qsizetype end) { return record(pattern.word, start, end); });
    }
}

// Sorts hits in place and appends one of each run of equal hits to out. What out already holds is
// neither cleared nor compared, so duplicates are found only within this batch. counts, when
// given, needs a slot for each word index.
void KeepFirstHits(std::vector<PendingHit>& hits, LexicalHitList& out, QList<qint32>* counts)
{
    // Equal hits in the order a search word by word and text by text would
    // have met them: the first is the one recorded.
    std::sort(hits.begin(), hits.end(), [](const PendingHit& a, const PendingHit& b) {
        if (LexicalHitLess(a.hit, b.hit))
            return true;
        if (LexicalHitLess(b.hit, a.hit))
            return false;
        // If words 2 and 5 give equal hits in one text, word 2 sorts first, so it is recorded and
        // gets the count.
        return std::tie(a.text, a.word, a.hit.start) < std::tie(b.text, b.word, b.hit.start);
    });
    for (size_t i = 0; i < hits.size(); ++i) {
        // In sorted order a hit that isn't greater than its neighbour is equal to it. Of A, A, B
        // the first A and B are kept.
        if (i > 0 && !LexicalHitLess(hits[i - 1].hit, hits[i].hit))
            continue;
        out.append(hits[i].hit);
        if (counts)
            ++(*counts)[hits[i].word];
    }
}

LexicalEngine::LexicalEngine()
    : m_openFile([](const QString& path) { return QDesktopServices::openUrl(QUrl::fromLocalFile(path)); })
{
}

// Searches one text for one pattern and returns how many hits were new to the list. Three matches
// of which one is already listed give 2; a pattern with no text gives 0.
qint32 LexicalEngine::RunLexicalSearch(const LexicalSearch& search, LexicalHitList& hits)
{
    QString first;
    QString second;
    const SearchPatternKind kind = PreparePattern(search.pattern, search.caseSensitive, first, second);
    if (first.isEmpty() && second.isEmpty())
        return 0;
    QString text = search.text;
    if (!search.caseSensitive)
        LowerCase(text);
    MatchRules rules;
    rules.wholeWords = search.wholeWord;
    rules.wordStart = search.wordStart;
    rules.spanEndsAtSeparator = true;
    const bool stop = StopAtFirstHit();
    const WordSeparators separators;
    qint32 found = 0;
    TextMatcher(text, separators).Find(kind, first, second, rules, [&](qsizetype start, qsizetype end) {
        LexicalHit hit;
        hit.document = search.document;
        hit.category = search.category;
        hit.code = search.code;
        hit.end = qint32(end);
        hit.start = qint32(start);
        hit.base = search.base;
        hit.page = search.page;
        hit.entry = search.entry;
        const bool isNew = AddLexicalHit(hit, hits);
        // The search ends at the first match even when that match was listed before, and the
        // result is then 0.
        if (stop) {
            found = isNew ? 1 : 0;
            return false;
        }
        found += isNew ? 1 : 0;
        return true;
    });
    return found;
}

// Rebuilds the category hits from nothing and counts them in the word table. It chooses the
// documents, prepares the columns and builds one matcher; then for each document it reads the
// texts, collects raw hits, removes duplicates and only then counts. Without rows whole documents
// are searched, even if the segments-only option is set.
void LexicalEngine::SearchCategoryWords(CKorDoc& doc, qint32 breakdown, const CSegmentArray* rows)
{
    LexicalHitList& result = doc.GetLexicalState().categoryHits;
    result.clear();
    const TopicDatabase& db = doc.GetDatabase();
    const bool inSegments = doc.GetLexicalState().categoryInSegmentsOnly && rows;

    QList<qint32> documents;
    db.GetAllKeys(ObjectKind::Documents, documents);
    // A search in segments is limited to activated documents too, whether or not that option is
    // set.
    if (doc.GetLexicalState().categoryActivatedOnly || inSegments)
        documents.removeIf([&db](qint32 d) {
            return !(db.GetIntValue(ObjectKind::Documents, d, DocumentField::State) & ObjectState::Activated);
        });
    if ((breakdown == kOverall || breakdown == kPerDocument) && !inSegments)
        doc.GetKeptDocuments() = documents;

    QList<qint32> sets;
    if (breakdown == kPerDocumentSet) {
        db.GetAllKeys(ObjectKind::DocumentSets, sets);
        // One column owner for each set; the per-document branch passes the documents, and the
        // overall count passes none.
        doc.PrepareWordTable(sets, ObjectKind::DocumentSets);
    } else if (breakdown == kPerDocument) {
        doc.PrepareWordTable(documents, ObjectKind::Documents);
    } else {
        doc.PrepareWordTable({}, 0);
    }

    QList<qint32> entries;
    doc.ListDistinctEntries(entries);
    // The word indexes in pending, counts and totals are all positions in this matcher's word
    // list.
    const DictionaryMatcher matcher(ReadDictionaryWords(db, entries), StopAtFirstHit());
    const QList<DictionaryWord>& words = matcher.Words();
    IWordTally* tally = doc.GetWordTally();
    QList<qint32> totals(words.size(), 0);

    // The segments of each document, when only they are searched.
    QHash<qint32, QList<const CSegmentRow*>> segments;
    // The map holds pointers into rows, so rows must not change until the search is over.
    if (inSegments) {
        for (const CSegmentRow& row : *rows)
            segments[row.document].append(&row);
    }

    std::unique_ptr<CRichEditCtrlEx> edit = CreateHiddenRichEdit();
    std::vector<PendingHit> pending;
    for (const qint32 document : std::as_const(documents)) {
        if (inSegments && !segments.contains(document))
            continue;
        const QList<DocumentText> texts = ReadDocumentTexts(db, document, *edit, true);
        if (texts.isEmpty())
            continue;
        pending.clear();
        LexicalHit place;
        place.document = document;
        // Numbers the texts or segments in the order they are searched; KeepFirstHits uses it to
        // decide between equal hits.
        qint32 textIndex = 0;
        if (!inSegments) {
            for (const DocumentText& text : texts) {
                place.page = text.page;
                matcher.Find(text.text, textIndex++, place, pending);
            }
        } else {
            for (const CSegmentRow* row : segments.value(document)) {
                // A segment's text is its range of its page (or cell).
                for (const DocumentText& text : texts) {
                    if (!SegmentOnText(*row, text))
                        continue;
                    // Clamps the segment to the text: 90 to 130 on 100 characters becomes 90 to
                    // 100, and a start of 120 gives an empty piece.
                    const qint32 start = qBound(0, row->start, qint32(text.text.size()));
                    const qint32 end = qBound(start, row->end, qint32(text.text.size()));
                    place.page = text.page;
                    // The matcher counts from the start of the cut piece, so a hit 5 characters
                    // into a segment at 90 has start 5 and base 90.
                    place.base = start;
                    matcher.Find(text.text.mid(start, end - start), textIndex++, place, pending);
                }
            }
        }
        QList<qint32> counts(words.size(), 0);
        KeepFirstHits(pending, result, &counts);
        // Without a tally the hits are still collected; only the counting is skipped.
        if (!tally)
            continue;
        QList<qint32> owners;  // the columns this document counts in
        if (breakdown == kPerDocument) {
            owners = {document};
        } else if (breakdown == kPerDocumentSet) {
            QList<qint32> members;
            // A document counts in full in each set it belongs to. One that is in no set adds to
            // no column, though its hits stay in the result.
            db.FindKeysByParent(ObjectKind::DocumentSetMembers, ObjectKind::Documents, document, members);
            for (const qint32 member : std::as_const(members))
                owners.append(db.GetIntValue(ObjectKind::DocumentSetMembers, member, SetMemberField::SetID));
        }
        for (qint32 w = 0; w < words.size(); ++w) {
            if (counts[w] == 0)
                continue;
            if (breakdown == kPerDocument || breakdown == kPerDocumentSet) {
                for (const qint32 owner : std::as_const(owners))
                    tally->AddWordHits(words[w].entry, owner, counts[w]);
            } else {
                totals[w] += counts[w];
            }
        }
    }
    // Overall counts are added up first and written once: 3 hits in one document and 2 in another
    // become a single entry of 5 under owner 0.
    if (tally && breakdown != kPerDocument && breakdown != kPerDocumentSet) {
        for (qint32 w = 0; w < words.size(); ++w) {
            if (totals[w] > 0)
                tally->AddWordHits(words[w].entry, 0, totals[w]);
        }
    }
}

}  // namespace retrieval
