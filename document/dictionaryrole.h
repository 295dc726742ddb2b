#pragma once

#include <QList>
#include <QString>

class ObjectListRegistry;

/// @short What the dictionary window asks of the open project: the
/// categories and entries of the dictionary and its file.
/// The project document (CKorDoc) implements it; windows that need no more
/// of the document include this header instead of kordoc.h.
class DictionaryRole {
public:
    enum class DictionaryRead {
        Read,
        NotOpened,
        NotADictionary,     ///< binary, or (replacing) text without a category line
        EndsEarly,          ///< read, but the last line had no line end and was not read
        TooManyCategories,  ///< more categories than keys are left above the high-water mark
    };
    /// True for the outcomes that changed the dictionary.
    static bool WasRead(DictionaryRead read)
    {
        return read == DictionaryRead::Read || read == DictionaryRead::EndsEarly;
    }
    /// A new category under the parent (0, or top level when the parent is
    /// not there), named by the text and its key; announces nothing. Its key,
    /// or 0.
    [[nodiscard]] virtual qint32 AddDictionaryCategory(qint32 parent, int nameTextId) = 0;
    /// A new entry of the category, its word the text and its key;
    /// announces nothing. Its key, or 0 without the category.
    [[nodiscard]] virtual qint32 AddDictionaryEntry(qint32 category, int wordTextId) = 0;
    /// Takes the words of word-table rows (unreadable rows skipped) into the
    /// category as AddCategoryEntries does, and announces the new entries
    /// under the category: one by one and selected, or, for a large drop,
    /// as one batch. The new entries' keys.
    virtual QList<qint32> AddWordRowsToCategory(qint32 category, const QList<qint32>& wordIds) = 0;
    /// Deletes every category and entry, announcing each.
    virtual void DeleteAllCategories() = 0;
    /// Deletes the object with everything that depends on it, in one
    /// transaction; tells the windows which objects went and which changed,
    /// and forgets the ids the document kept of the objects that went. It
    /// asks no confirmation; copies in the externals folder that no
    /// document uses any more are offered for deletion. False, with
    /// nothing changed or announced, when the object is absent or the
    /// store refused.
    [[nodiscard]] virtual bool DeleteItem(qint32 topic, qint32 id) = 0;
    /// Writes the categories and their entries as a dictionary file (UTF-16
    /// with byte order mark, TAB-separated, CR LF), through a temporary file
    /// renamed into place. False when it could not be written.
    [[nodiscard]] virtual bool ExportTabbedList(const QString& path, const QList<qint32>& categories) = 0;
    /// The category's entries in key order.
    virtual QList<qint32> GetCategoryEntries(qint32 category) const = 0;
    /// The category's parent; 0 for the top level or an absent category.
    virtual qint32 GetCategoryParent(qint32 category) const = 0;
    /// Every category, in key order.
    virtual QList<qint32> GetDictionaryCategories() const = 0;
    /// The dictionary file the word counter uses.
    virtual const QString& GetDictionaryFile() const = 0;
    virtual ObjectListRegistry& GetRegistry() = 0;
    /// Reads a dictionary file into the dictionary topics beside what they
    /// hold; categories takes the new keys, outcome how the read went.
    /// Lines may end in CR LF, LF or CR. False, with nothing changed, when
    /// the file cannot be opened, is binary or holds too many categories.
    [[nodiscard]] virtual bool ImportTextFile(const QString& path, QList<qint32>* categories, DictionaryRead* outcome = nullptr) = 0;
    /// True while the dictionary file exists but could not be read when the
    /// project opened: it is never written over then (a new file name, or
    /// a file read in, ends this).
    virtual bool IsDictionaryFileUnread() const = 0;
    /// Moves the entries into the category; entries that are there already
    /// or cannot be read are skipped. Each moved entry is announced as gone
    /// (from the list of its old category). The moved keys.
    virtual QList<qint32> MoveDictionaryEntries(const QList<qint32>& entries, qint32 category) = 0;
    /// Reads the dictionary file whole first; only when it could be opened
    /// and holds categories (or is empty), all of which get keys, does it
    /// replace every category and entry (the deletions announced).
    /// categories takes the new keys.
    [[nodiscard]] virtual DictionaryRead ReplaceDictionary(const QString& path, QList<qint32>* categories) = 0;
    virtual void SetDictionaryFile(const QString& path) = 0;

protected:
    ~DictionaryRole() = default;
};
