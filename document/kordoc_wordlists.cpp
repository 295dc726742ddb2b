// Words: the document's word list and counts handed to its WordList, the
// dictionary topics' lookups and the dictionary file format.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/dictionaryfile.h"
#include "document/documentids.h"

#include "document/rowfields.h"
#include "document/wordcounts.h"
#include "foundation/filehelpers.h"
#include "foundation/ids.h"
#include "foundation/options.h"
#include "foundation/texthelpers.h"
#include "platform/files/completesavefile.h"
#include "store/fielddescriptor.h"
#include "store/storeids.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <array>

using namespace rowfields;

namespace {

/// TABs and line breaks would break the file's lines and fields.
QString FileField(const QString& text)
{
    QString field = text;
    for (QChar& c : field) {
        if (c == u'\t' || c == u'\r' || c == u'\n')
            c = u' ';
    }
    return field;
}

}  // namespace

// ---- The word list and word counts: the document's word list ----------------

bool CKorDoc::FindWordPosition(const QString& word, qsizetype* position)
{
    return d->m_words.FindWordPosition(word, position);
}

bool CKorDoc::RemoveWord(const QString& word)
{
    return d->m_words.RemoveWord(word);
}

void CKorDoc::SetWordList(const QString& text, bool append)
{
    d->m_words.SetWords(text, append);
}

qint32 CKorDoc::CountWords(QString& text, WordCounts& words, WordCounts* second, bool count) const
{
    return d->m_words.CountWords(text, words, second, count);
}

// ---- Dictionary categories and entries -------------------------------------------

qint32 CKorDoc::FindCategoryByName(const QString& name) const
{
    QList<qint32> categories;
    d->m_db.GetAllKeys(ObjectKind::DictionaryCategories, categories);
    for (const qint32 category : std::as_const(categories)) {
        if (TextOfKey(d->m_db, ObjectKind::DictionaryCategories, category, CategoryField::Name)
                .compare(name, Qt::CaseInsensitive) == 0)
            return category;
    }
    return 0;
}

qint32 CKorDoc::FindEntryInCategory(qint32 category, const QString& text) const
{
    QList<qint32> entries;
    d->m_db.FindKeysByParent(ObjectKind::DictionaryEntries, ObjectKind::DictionaryCategories, category, entries);
    for (const qint32 entry : std::as_const(entries)) {
        if (TextOfKey(d->m_db, ObjectKind::DictionaryEntries, entry, EntryField::Text) == text)
            return entry;
    }
    return 0;
}

void CKorDoc::ListDistinctEntries(QList<qint32>& ids) const
{
    ids.clear();
    QList<qint32> entries;
    d->m_db.GetAllKeys(ObjectKind::DictionaryEntries, entries);
    // The last entry of each text wins: walk backwards, keep the first seen.
    QSet<QString> seen;
    for (qsizetype i = entries.size() - 1; i >= 0; --i) {
        const QString key =
            TextOfKey(d->m_db, ObjectKind::DictionaryEntries, entries.at(i), EntryField::Text).toCaseFolded();
        if (seen.contains(key))
            continue;
        seen.insert(key);
        ids.append(entries.at(i));
    }
    std::reverse(ids.begin(), ids.end());
}

bool CKorDoc::ExportTabbedList(const QString& path, const QList<qint32>& categories)
{
    CompleteSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !WriteUtf16Bom(file))
        return false;
    QString text;
    for (const qint32 category : categories) {
        RowBuffer row;
        if (!d->m_db.ReadRow(ObjectKind::DictionaryCategories, category, row, false))
            continue;
        // One pass over the line: a "%1" in the name is text, not a place.
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\r\n")
                    .arg(FileField(TextOf(row, CategoryField::Name)), QString::number(IntOf(row, CategoryField::Type)),
                         QString::number(category), QString::number(IntOf(row, CategoryField::Parent)),
                         QString::number(IntOf(row, CategoryField::State)));
        QList<qint32> entries;
        d->m_db.FindKeysByParent(ObjectKind::DictionaryEntries, ObjectKind::DictionaryCategories, category, entries);
        for (const qint32 entry : std::as_const(entries)) {
            RowBuffer line;
            if (!d->m_db.ReadRow(ObjectKind::DictionaryEntries, entry, line, false))
                continue;
            text += QStringLiteral("\t%1\t%2\t%3\t%4\t%5\r\n")
                        .arg(FileField(TextOf(line, EntryField::Text)), QString::number(IntOf(line, EntryField::Column)),
                             QString::number(IntOf(line, EntryField::Flag1)),
                             QString::number(IntOf(line, EntryField::Flag2)),
                             QString::number(IntOf(line, EntryField::Flag3)));
        }
    }
    const QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    return file.write(bytes) == bytes.size() && file.CommitComplete();
}

bool CKorDoc::ImportTextFile(const QString& path, QList<qint32>* categories, DictionaryRead* outcome)
{
    d->m_words.SetDictionaryLoaded();
    const DictionaryRead read = d->ReadDictionaryFile(path, categories, false);
    if (outcome)
        *outcome = read;
    return WasRead(read);
}

CKorDoc::DictionaryRead CKorDoc::ReplaceDictionary(const QString& path, QList<qint32>* categories)
{
    return d->ReadDictionaryFile(path, categories, true);
}

CKorDoc::DictionaryRead CKorDocPrivate::ReadDictionaryFile(const QString& path, QList<qint32>* categories, bool replace)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return DictionaryRead::NotOpened;
    const QByteArray bytes = file.readAll();
    const QString text = DecodeDictionaryBytes(bytes);
    // Control characters (NUL above all) and code points that are no
    // characters never stand in a dictionary's text: the file is binary,
    // and its bytes would come in as a category of garbage.
    if (!IsDictionaryText(text))
        return DictionaryRead::NotADictionary;
    const DictionaryFileContent content = ParseDictionaryText(text);
    // Text that holds no category line is no dictionary (an empty file or a
    // bare byte order mark is an empty one).
    const bool empty = bytes.isEmpty() || bytes == QByteArray("\xFF\xFE", 2);
    if (replace && content.categories.isEmpty() && !empty)
        return DictionaryRead::NotADictionary;
    // The keys are checked before anything is deleted: a dictionary is
    // replaced whole or not at all.
    const TopicTable* table = m_db.GetTable(ObjectKind::DictionaryCategories);
    const qint64 base = table ? std::max(table->GetLastKey(), table->GetKeyHighWater()) : 0;
    if (base + content.categories.size() > INT32_MAX)
        return DictionaryRead::TooManyCategories;
    m_words.SetDictionaryLoaded();
    if (replace)
        q->DeleteAllCategories();
    if (!AddDictionaryContent(content, categories))
        return DictionaryRead::TooManyCategories;
    return content.endsEarly ? DictionaryRead::EndsEarly : DictionaryRead::Read;
}

bool CKorDoc::IsDictionaryFileUnread() const
{
    return d->m_words.IsDictionaryFileUnread();
}

void CKorDoc::DeleteAllCategories()
{
    QList<qint32> keys;
    d->m_db.GetAllKeys(ObjectKind::DictionaryCategories, keys);
    QList<ObjectRef> items;
    for (const qint32 key : std::as_const(keys))
        items.append({ObjectKind::DictionaryCategories, key});
    // What could not be deleted stays, and the dictionary window shows it.
    if (!items.isEmpty())
        static_cast<void>(DeleteItems(items));
    // Entries whose category went without taking them along.
    d->m_db.GetAllKeys(ObjectKind::DictionaryEntries, keys);
    items.clear();
    for (const qint32 key : std::as_const(keys))
        items.append({ObjectKind::DictionaryEntries, key});
    if (!items.isEmpty())
        static_cast<void>(DeleteItems(items));
}

bool CKorDocPrivate::AddDictionaryContent(const DictionaryFileContent& content, QList<qint32>* categories)
{
    // Keys above every key the topic ever held, so none is given twice. The
    // file's numbers are labels only: a saved dictionary carries its keys,
    // and adding them to the mark would double the keys at every save.
    const TopicTable* table = m_db.GetTable(ObjectKind::DictionaryCategories);
    const qint32 base = table ? std::max(table->GetLastKey(), table->GetKeyHighWater()) : 0;
    if (qint64(base) + content.categories.size() > INT32_MAX)
        return false;
    // A line that repeats a number already given names that category: its
    // entries join it, as the line with fewer fields always did.
    QHash<qint32, qint32> keyOfNumber;
    QList<qint32> newKeys;
    newKeys.reserve(content.categories.size());
    qint32 next = base;
    for (const DictionaryFileCategory& category : content.categories) {
        if (keyOfNumber.contains(category.fileId)) {
            newKeys.append(0);
            continue;
        }
        keyOfNumber.insert(category.fileId, ++next);
        newKeys.append(next);
    }
    for (qsizetype i = 0; i < content.categories.size(); ++i) {
        const DictionaryFileCategory& category = content.categories.at(i);
        const qint32 key = newKeys.at(i);
        if (!key)
            continue;
        // A parent the file does not hold, or the category itself, leaves it
        // at the top level.
        qint32 parent = category.fileParent ? keyOfNumber.value(category.fileParent) : 0;
        if (parent == key)
            parent = 0;
        RowBuffer row;
        const bool written = m_db.AddRow(ObjectKind::DictionaryCategories, row, key) &&
                             SetInt(row, CategoryField::Number, key) && SetInt(row, CategoryField::Type, category.type) &&
                             SetInt(row, CategoryField::Parent, parent) &&
                             SetInt(row, CategoryField::State, category.state) &&
                             SetText(row, CategoryField::Name, CutToUnits(category.name, FieldDescriptor::kNameUnits)) &&
                             row.Commit(RowBuffer::WithUserVariables);
        if (!written && !row.IsEmpty()) {
            row.Release();
            m_db.RemoveRow(ObjectKind::DictionaryCategories, key);
        }
        if (written && categories)
            categories->append(key);
    }
    // The words each category holds, gathered once per category: a lookup
    // per line would scan the category's entries again and again.
    QHash<qint32, QSet<QString>> words;
    for (const DictionaryFileEntry& entry : content.entries) {
        // Entries join categories of this read only, never an older one.
        const qint32 category = keyOfNumber.value(entry.fileCategory);
        if (category <= base || !HasRow(ObjectKind::DictionaryCategories, category))
            continue;
        auto known = words.find(category);
        if (known == words.end())
            known = words.insert(category, WordsOfCategory(category));
        const QString word = CutToUnits(entry.word, FieldDescriptor::kNameUnits);
        if (known->contains(word))
            continue;
        const qint32 key = CreateRow(ObjectKind::DictionaryEntries, [&](RowBuffer& row, qint32) {
            return SetInt(row, EntryField::Category, category) && SetInt(row, EntryField::Column, entry.column) &&
                   SetInt(row, EntryField::Flag1, entry.flag1) && SetInt(row, EntryField::Flag2, entry.flag2) &&
                   SetInt(row, EntryField::Flag3, entry.flag3) && SetText(row, EntryField::Text, word);
        });
        if (key)
            known->insert(word);
    }
    return true;
}

QSet<QString> CKorDocPrivate::WordsOfCategory(qint32 category) const
{
    QList<qint32> entries;
    m_db.FindKeysByParent(ObjectKind::DictionaryEntries, ObjectKind::DictionaryCategories, category, entries);
    QSet<QString> words;
    words.reserve(entries.size());
    for (const qint32 entry : std::as_const(entries))
        words.insert(TextOfKey(m_db, ObjectKind::DictionaryEntries, entry, EntryField::Text));
    return words;
}

// ---- Word frequencies: the registered word counter ------------------

namespace {

/// The word counter of a document without a registered one: nothing is
/// counted.
class NoWordCounter final : public IWordCounter {
public:
    void CountWordsAll(WordCountRole&, qint32, const CSegmentArray*) override {}
    bool CountWordsInDocuments(WordCountRole&, const QList<qint32>&, const QList<qint32>&, qint32,
                               const CSegmentArray*) override
    {
        return false;
    }
    void CollectWords(WordCountRole&, const QList<qint32>&, QByteArray&) override {}
};

}  // namespace

void CKorDoc::SetWordCounter(IWordCounter* counter)
{
    d->m_wordCounter = counter;
}

IWordCounter& CKorDoc::GetWordCounter()
{
    static NoWordCounter none;
    return d->m_wordCounter ? *d->m_wordCounter : none;
}

const WordCountSettings& CKorDoc::GetWordCountSettings() const
{
    return d->m_wordCountSettings;
}

void CKorDoc::SetWordCountSettings(const WordCountSettings& settings)
{
    d->m_wordCountSettings = settings;
    d->m_words.SetMinWordLength(settings.minChars);
    d->m_words.SetOn(settings.useStopList);
}

qint64 CKorDoc::GetTotalWordCount() const
{
    return d->m_totalWordCount;
}

void CKorDoc::SetTotalWordCount(qint64 count)
{
    d->m_totalWordCount = count;
}

QString CKorDoc::GetStopListText() const
{
    return d->m_words.Words().join(QStringLiteral("\r\n"));
}
