#pragma once

#include <QList>
#include <QString>

#include <utility>

class ProjectQueries;
struct WordCountSettings;
class WordCounts;

/// @short What the word counter asks of the open project: its word-count
/// settings, its word table and the tally of the last count.
/// The project document (CKorDoc) implements it; windows that need no more
/// of the document include this header instead of kordoc.h.
class WordCountRole {
public:
    /// The questions over the project's rows.
    virtual const ProjectQueries& GetQueries() const = 0;
    /// Counts the words of the text, which is lower-cased (unless the
    /// dictionary's case option is on) and has its separators turned into
    /// blanks in place. A word counts when it has 1 to 63 units, at least
    /// the minimum word length, and is not in the word list. count: words
    /// gets += 1; otherwise a new word enters with 0 and a known one keeps
    /// its value. second, when given, always gets += 1. The words counted.
    virtual qint32 CountWords(QString& text, WordCounts& words, WordCounts* second, bool count) const = 0;
    /// The word-count settings; setting them also sets the minimum word
    /// length and whether the stop list is used.
    virtual const WordCountSettings& GetWordCountSettings() const = 0;
    /// The documents of the last category search over whole documents.
    virtual QList<qint32>& GetKeptDocuments() = 0;
    /// Redefines the word table; with kind 5 (documents) or 4 (document
    /// sets) one count column per object.
    virtual void PrepareWordTable(const QList<qint32>& ids, qint32 kind) = 0;
    virtual void SetTotalWordCount(qint64 count) = 0;
    /// Adds a row to the word table: the word, its count and share, and
    /// its counts in the columns of documents or sets as (id, count).
    /// False when the row was refused.
    virtual bool AddWordRow(const QString& word, qint32 count, double percentage,
                            const QList<std::pair<qint32, qint32>>& counts) = 0;
    /// Adds count to a row of the word table and to its column of a
    /// document or set (0: none); key 0 first adds a row for the word of
    /// the dictionary entry. The row's key; 0 when nothing was written.
    virtual qint32 AddToWordRow(qint32 key, const QString& word, qint32 entry, qint32 column, qint32 count) = 0;
    virtual void SetWordPercentage(qint32 key, double percentage) = 0;

protected:
    ~WordCountRole() = default;
};
