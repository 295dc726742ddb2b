#pragma once

#include "foundation/commandids.h"
#include "foundation/commandtarget.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class CKorDoc;
class FrameServices;
struct FrameViews;
class OpenListWindows;
class PrivateProfile;
class WordListFiles;
struct LexicalHit;

/// Commands of the word frequencies, the tag cloud and the stop list.
namespace WordFreqCommand {
constexpr int WordCounter = 33065;  ///< ID_QNT_WORDCOUNTER_ALL
constexpr int GoList = 33090;       ///< the count of dictionary words
constexpr int StopList = 33072;     ///< ID_QNT_STOPLIST
constexpr int TagCloud = 33549;     ///< ID_QNT_TAGCLOUDS
}  // namespace WordFreqCommand

/// @short The frame's word-frequency commands and the values they keep in
/// the profile section "QNT": the word-count settings, the stop-list file
/// and the recently used stop-list files.
class CWordFreqCommands : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    static constexpr int kMaxRecent = 10;
    /// The word list's mode in which stop-word toggles go to the tag cloud's list.
    static constexpr int kTagCloudListMode = 2;

    /// `document` is the kept project document (may be null); `wordLists`
    /// reads and writes the stop list's files; `lists` tells which list
    /// windows are open. None is owned.
    CWordFreqCommands(CKorDoc* document, FrameServices& services, const FrameViews& views, WordListFiles& wordLists,
                      const OpenListWindows& lists);

    /// Reads the "QNT" values, gives the document its settings and loads
    /// the stop list from its file.
    void ApplyModuleSettings(const PrivateProfile& profile);
    /// Writes the "QNT" values; recent-file keys beyond the list are left as they are.
    bool SaveSettings(PrivateProfile& profile) const;

    const QString& StopListPath() const { return m_stopListPath; }
    /// An empty path names the default file in the settings folder.
    void SetStopListPath(const QString& path);
    QStringList& RecentStopLists() { return m_recent; }

    /// The code-frequency table of a scope of the document tree (kinds 1 to
    /// 5: all documents, a group, all sets' members, a set, a document):
    /// codes and depth chosen in CodeSelectDlg, shown in the overview list.
    void ShowCodeFrequencies(qint32 kind, qint32 id);
    /// The columns of a depth-0 code-frequency table into document variables.
    void TransferFrequencyVariables();
    /// The word rows into the stop list (the tag cloud's, when the word list
    /// shows a tag cloud); each row is marked once.
    void AddWordsToStopList(const QList<qint32>& rows);
    /// A word row's stop-word mark switched: on puts the word into the stop
    /// list, off takes it out (the tag cloud's list when the word list
    /// shows a tag cloud); the list's file is written.
    void ToggleStopWord(qint32 row);
    /// The words of the word list window's selection found in the documents.
    void SearchDictionaryWords();
    /// The dictionary hits of a row of the code-frequency table (document,
    /// code, category; 0 for any) as search hits.
    void BuildWordTable(qint32 document, qint32 code, qint32 category);
    /// The category-search hits of one word row's dictionary entry as search hits.
    void BuildParagraphWordTable(qint32 row);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

signals:
    /// The counted words for the word list; a mode other than 0 is set on it.
    void WordListRequested(const QList<qint32>& rows, const QString& title, int mode);
    /// The code-frequency table for the overview list, at the depth counted.
    void OverviewListRequested(const QList<qint32>& rows, const QString& title, int depth);
    /// The search hits stored, for the search-hit list.
    void SearchHitsReady(const QList<qint32>& hits, const QString& title);

private:
    /// The word counter (33065) or, in go-list mode, the count of dictionary words.
    void CountWords(bool goList);
    /// The stop-list dialog; a changed list is saved to its file.
    void EditStopList();
    /// The documents of the document tree's selection and their label.
    QList<qint32> TagCloudScope(QString& label) const;
    /// The tag cloud of the selection in the text viewer; its save button
    /// opens the word list in the tag cloud's mode.
    void ShowTagCloud();
    /// Shows the word table in the word list window; mode 2 for the tag cloud's list.
    void ShowWordList(int listMode);

    /// Writes the hits that pass into the search-hit table and shows it.
    void ShowLexicalHits(const QList<LexicalHit>& hits, const std::function<bool(const LexicalHit&)>& take);

    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    WordListFiles& m_wordLists;
    const OpenListWindows& m_lists;
    QString m_stopListPath;
    QStringList m_recent;  // newest first
    QList<qint32> m_shownFields;  // the word table's columns the list window was made for
};
