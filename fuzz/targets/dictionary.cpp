// A dictionary file read by the dictionary window: replacing the
// dictionary, and adding the file's categories to it. A read that is
// refused keeps the dictionary as it was; a dictionary read is written and
// read back as the window's close does, and comes back the same.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "document/documentids.h"
#include "document/rowfields.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

#include <QHash>

namespace {

/// A dictionary that was read holds names and words of text: a control
/// character in one is the bytes of a file that was no dictionary.
void CheckTextOnly(const char* target, CKorDoc& doc)
{
    for (const auto& [topic, field] : {std::pair<qint32, qint32>{ObjectKind::DictionaryCategories, CategoryField::Name},
                                       std::pair<qint32, qint32>{ObjectKind::DictionaryEntries, EntryField::Text}}) {
        QList<qint32> keys;
        doc.GetDatabase().GetAllKeys(topic, keys);
        for (const qint32 key : std::as_const(keys)) {
            const QString text = rowfields::TextOfKey(doc.GetDatabase(), topic, key, field);
            for (const QChar c : text)
                if (c.category() == QChar::Other_Control)
                    fuzzing::Fail(target, QStringLiteral("a control character read into a dictionary name: %1").arg(text));
        }
    }
}

// The dictionary without its keys: each category with its parent's place
// and its entries, in key order.
QStringList Describe(const CKorDoc& doc)
{
    const TopicDatabase& db = doc.GetDatabase();
    const QList<qint32> categories = doc.GetDictionaryCategories();
    QHash<qint32, qsizetype> place;
    for (qsizetype i = 0; i < categories.size(); ++i)
        place.insert(categories.at(i), i);
    QStringList lines;
    for (const qint32 category : categories) {
        const auto number = [&](qint32 topic, qint32 key, qint32 field) {
            return QString::number(db.GetIntValue(topic, key, field));
        };
        const qint32 parent = db.GetIntValue(ObjectKind::DictionaryCategories, category, CategoryField::Parent);
        lines.append(QStringList{rowfields::TextOfKey(db, ObjectKind::DictionaryCategories, category, CategoryField::Name),
                                 number(ObjectKind::DictionaryCategories, category, CategoryField::Type),
                                 QString::number(parent ? place.value(parent, -1) : -2),
                                 number(ObjectKind::DictionaryCategories, category, CategoryField::State)}
                         .join(u'|'));
        for (const qint32 entry : doc.GetCategoryEntries(category)) {
            QStringList fields{QStringLiteral("  "),
                               rowfields::TextOfKey(db, ObjectKind::DictionaryEntries, entry, EntryField::Text)};
            for (const qint32 field : {EntryField::Column, EntryField::Flag1, EntryField::Flag2, EntryField::Flag3})
                fields.append(number(ObjectKind::DictionaryEntries, entry, field));
            lines.append(fields.join(u'|'));
        }
    }
    return lines;
}

}  // namespace

int FuzzDictionary(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "dictionary";
    fuzzing::Scratch scratch;
    if (!scratch.OpenSmallProject())
        return 0;
    const QString path = scratch.Write(QStringLiteral("Input.kvd"), data, size);
    if (path.isEmpty())
        return 0;
    fuzzing::ProjectSnapshot before = scratch.Snapshot();
    QList<qint32> categories;
    if (!CKorDoc::WasRead(scratch.Doc().ReplaceDictionary(path, &categories))) {
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("replacing the dictionary"));
    } else {
        CheckTextOnly(kName, scratch.Doc());
        // The window's close: the tree written to its file and read back.
        const QStringList read = Describe(scratch.Doc());
        const QString written = scratch.File(QStringLiteral("Written.kvd"));
        QList<qint32> again;
        if (!scratch.Doc().ExportTabbedList(written, scratch.Doc().GetDictionaryCategories())
            || !CKorDoc::WasRead(scratch.Doc().ReplaceDictionary(written, &again)))
            fuzzing::Fail(kName, QStringLiteral("a dictionary read could not be written and read back"));
        else if (const QStringList back = Describe(scratch.Doc()); back != read)
            fuzzing::Fail(kName, QStringLiteral("written and read back, the dictionary changed:\n%1\n->\n%2")
                                     .arg(read.join(u'\n'), back.join(u'\n')));
    }
    fuzzing::CheckUnchanged(kName, path, data, size);
    before = scratch.Snapshot();
    categories.clear();
    if (!scratch.Doc().ImportTextFile(path, &categories))
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("adding the dictionary"));
    else
        CheckTextOnly(kName, scratch.Doc());
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
