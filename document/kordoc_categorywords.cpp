// Counted words taken into dictionary categories.

#include "document/kordoc.h"
#include "document/kordoc_p.h"

#include "document/documentids.h"
#include "document/objectlistregistry.h"
#include "document/rowfields.h"
#include "foundation/texthelpers.h"
#include "store/fielddescriptor.h"
#include "store/storeids.h"

#include <algorithm>

using namespace rowfields;

// Returns 0 when nothing was added, which includes a word the category already has.
qint32 CKorDoc::AddCategoryEntry(qint32 category, const QString& word)
{
    const QList<qint32> added = AddCategoryEntries(category, {word});
    return added.isEmpty() ? 0 : added.first();
}

// Returns the keys of the new rows in the order of the words. Nothing is announced here;
// AddWordRowsToCategory does that for the keys it gets back.
QList<qint32> CKorDoc::AddCategoryEntries(qint32 category, const QStringList& words)
{
    QList<qint32> added;
    if (category <= 0 || words.isEmpty() || !d->HasRow(ObjectKind::DictionaryCategories, category))
        return added;
    // The category's words gathered once: a drop may bring thousands.
    QSet<QString> known = d->WordsOfCategory(category);
    for (const QString& word : words) {
        // Trimmed and cut before the lookup, so that the stored form is compared: words that
        // differ only beyond the cut count as one.
        const QString text = CutToUnits(word.trimmed(), FieldDescriptor::kNameUnits);
        if (text.isEmpty() || known.contains(text))
            continue;
        const qint32 key = d->CreateRow(ObjectKind::DictionaryEntries, [&](RowBuffer& row, qint32) {
            return SetInt(row, EntryField::Category, category) && SetText(row, EntryField::Text, text);
        });
        if (!key)
            continue;
        // Noted only once the row exists, so a repeat later in the same list is skipped, but a
        // word whose row was refused is not taken as present.
        known.insert(text);
        added.append(key);
    }
    return added;
}

// A parent that does not exist is replaced by 0 and the category is still made.
qint32 CKorDoc::AddDictionaryCategory(qint32 parent, int nameTextId)
{
    if (parent != 0 && !d->HasRow(ObjectKind::DictionaryCategories, parent))
        parent = 0;
    return d->CreateRow(ObjectKind::DictionaryCategories, [&](RowBuffer& row, qint32 key) {
        // The key is known only inside this callback; it serves as the number and goes into the
        // default name.
        return SetInt(row, CategoryField::Number, key) && SetInt(row, CategoryField::Parent, parent) &&
               SetText(row, CategoryField::Name, d->DefaultObjectName(nameTextId, key));
    });
}

// Unlike AddCategoryEntries, this does not compare the word with those already in the category.
qint32 CKorDoc::AddDictionaryEntry(qint32 category, int wordTextId)
{
    if (category <= 0 || !d->HasRow(ObjectKind::DictionaryCategories, category))
        return 0;
    return d->CreateRow(ObjectKind::DictionaryEntries, [&](RowBuffer& row, qint32 key) {
        return SetInt(row, EntryField::Category, category) &&
               SetText(row, EntryField::Text, d->DefaultObjectName(wordTextId, key));
    });
}

// Each entry is committed by itself, so a refused one does not undo those before it. The result
// lists only the entries that moved, not those that were unreadable, refused or already in the
// category. Only the loss from the old list is announced here.
QList<qint32> CKorDoc::MoveDictionaryEntries(const QList<qint32>& entries, qint32 category)
{
    QList<qint32> moved;
    if (category <= 0 || !d->HasRow(ObjectKind::DictionaryCategories, category))
        return moved;
    for (const qint32 entry : entries) {
        RowBuffer row;
        if (!d->m_db.ReadRow(ObjectKind::DictionaryEntries, entry, row, false) ||
            IntOf(row, EntryField::Category) == category)
            continue;
        if (!SetInt(row, EntryField::Category, category) || !row.Commit(RowBuffer::FieldsOnly))
            continue;
        moved.append(entry);
        // The list that shows the old category loses the row.
        GetRegistry().NotifyDeleted(ObjectKind::DictionaryEntries, entry);
    }
    return moved;
}

QList<qint32> CKorDoc::GetDictionaryCategories() const
{
    QList<qint32> keys;
    d->m_db.GetAllKeys(ObjectKind::DictionaryCategories, keys);
    return keys;
}

qint32 CKorDoc::GetCategoryParent(qint32 category) const
{
    return d->m_db.GetIntValue(ObjectKind::DictionaryCategories, category, CategoryField::Parent);
}

QList<qint32> CKorDoc::GetCategoryEntries(qint32 category) const
{
    QList<qint32> entries;
    if (category > 0)
        d->m_db.FindKeysByParent(ObjectKind::DictionaryEntries, ObjectKind::DictionaryCategories, category, entries);
    // Sorted by key, so the order does not depend on how the store finds the rows.
    std::sort(entries.begin(), entries.end());
    return entries;
}

// Rows that can no longer be read are passed over; the words of the rest go through
// AddCategoryEntries, which drops blanks and repeats.
QList<qint32> CKorDoc::AddWordRowsToCategory(qint32 category, const QList<qint32>& wordIds)
{
    QStringList words;
    words.reserve(wordIds.size());
    for (const qint32 id : wordIds) {
        RowBuffer row;
        if (d->m_db.ReadRow(ObjectKind::WordFrequencies, id, row, false))
            words.append(TextOf(row, WordTableField::Word));
    }
    const QList<qint32> added = AddCategoryEntries(category, words);
    // A list that takes thousands of rows one at a time rebuilds itself as
    // often: a large drop is announced at once.
    constexpr qsizetype kAnnouncedOneByOne = 100;
    // Measured by the entries added, not the rows dropped: 500 rows of which 450 are known leave
    // 50, announced singly. Exactly 100 still go singly, 101 go together.
    if (added.size() > kAnnouncedOneByOne) {
        QList<quint32> ids;
        ids.reserve(added.size());
        for (const qint32 entry : added)
            ids.append(quint32(entry));
        GetRegistry().NotifyAddedMany(ObjectKind::DictionaryEntries, ids, ObjectKind::DictionaryCategories, category);
        return added;
    }
    for (const qint32 entry : added)
        GetRegistry().NotifyAdded(ObjectKind::DictionaryEntries, entry, 0, ObjectKind::DictionaryCategories, category,
                                  true);
    return added;
}
