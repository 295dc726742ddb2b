// A dictionary file read by the dictionary window: replacing the
// dictionary, and adding the file's categories to it. A read that is
// refused keeps the dictionary as it was.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"
#include "document/documentids.h"
#include "document/rowfields.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"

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
    if (!CKorDoc::WasRead(scratch.Doc().ReplaceDictionary(path, &categories)))
        fuzzing::CheckSameProject(kName, before, scratch.Snapshot(), QStringLiteral("replacing the dictionary"));
    else
        CheckTextOnly(kName, scratch.Doc());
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
