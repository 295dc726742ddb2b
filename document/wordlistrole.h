#pragma once

#include <QString>
#include <QStringList>

/// @short The stop list (the word list that word counts skip) as its dialog
/// edits it.
/// The project document (CKorDoc) implements it; windows that need no more
/// of the document include this header instead of kordoc.h.
class WordListRole {
public:
    virtual const QStringList& GetWordList() const = 0;
    /// Inserts the lower-cased word at its sorted place (true), or finds it
    /// there (false); position takes its index either way.
    virtual bool FindWordPosition(const QString& word, qsizetype* position = nullptr) = 0;
    virtual bool RemoveWord(const QString& word) = 0;
    /// The words of the text, lower-cased, sorted and each once; added to
    /// the list or replacing it.
    virtual void SetWordList(const QString& text, bool append) = 0;
    /// The stop list joined by CR LF.
    virtual QString GetStopListText() const = 0;

protected:
    ~WordListRole() = default;
};
