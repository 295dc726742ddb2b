#pragma once

// The state behind the project document. Only the document's own sources
// include this header: a change here rebuilds them, not every window that
// includes the document.

#include "document/kordoc.h"
#include "document/activation.h"
#include "document/objectdeletion.h"
#include "document/modelstore.h"
#include "document/projectqueries.h"
#include "document/upgradesteps.h"
#include "document/objectlistregistry.h"
#include "document/wordlist.h"
#include "foundation/optionsrecord.h"
#include "foundation/topicdisplaysource.h"
#include "store/projectdataengine.h"
#include "store/topicdatabase.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>

// Parts the document owns; only the sources that reach them include their headers.
class MediaMarks;
class MemosAndLinks;
class Codings;  // in codings.h, which only the sources that call it include

/// Hands the retrieval settings the display texts of codes.
class DisplaySource : public TopicDisplaySource {
public:
    explicit DisplaySource(const TopicDatabase& db) : m_db(db) {}
    QString FormatRowDisplay(qint32 topic, qint32 key, bool full) const override
    {
        return m_db.FormatRowDisplay(topic, key, full);
    }

private:
    const TopicDatabase& m_db;
};

/// Carries out for the activation what follows a change: the retrieval
/// run, the code frequencies and the dropping of result segments.
struct ActivationFollowUp final : Activation::FollowUp {
    CKorDoc* doc = nullptr;
    void RerunRetrieval() override;
    void UpdateCodeFrequencies() override;
    void ClearSegmentCodings() override;
};

/// @short Every member of CKorDoc: the open project's engine and tables,
/// the registry, the settings, the services of the shell and the working
/// state of the operations. Owned by the document for its whole life.
struct CKorDocPrivate {
    std::unique_ptr<ProjectDataEngine> m_engine;  // the open project; null when none
    TopicDatabase m_db;
    ObjectListRegistry m_registry;
    OptionsRecord m_options;
    DisplaySource m_displaySource{m_db};  // after m_db, which it reads
    ProgramLists m_lists;
    IDocumentFrame* m_frame = nullptr;
    IRetrievalService* m_retrieval = nullptr;
    ILexicalService* m_lexical = nullptr;
    IProjectMergeService* m_merge = nullptr;
    ITeamExchangeService* m_exchange = nullptr;
    IExportService* m_exports = nullptr;
    IWordTally* m_wordTally = nullptr;
    IWordCounter* m_wordCounter = nullptr;
    WordCountSettings m_wordCountSettings;
    qint64 m_totalWordCount = 0;
    CKorDoc::Clock m_clock;
    CKorDoc::JetOpener m_jetOpener;
    int m_legacyTimeoutMs = 0;  // 0: the usual limit

    QString m_title;
    qint32 m_shownDocument = 0;
    WordList m_words;  // the word list and the dictionary file
    bool m_autoFrequencies = false;  // code frequencies recounted after changes
    std::array<qint32, 5> m_specialCodes{};

    // Retrieval: texts of the memory-only result segments (a memory topic
    // holds no blobs) and the co-occurrence list of the last chart count.
    QHash<qint32, QByteArray> m_segmentTexts;  // by result segment
    QList<CoOccurrence> m_coOccurrences;

    // Lexical search: its switches and hits, and the category search's
    // document list.
    LexicalState m_lexicalState;
    QList<qint32> m_keptDocuments;

    std::function<QStringList()> m_storedModelFiles;  // the model store's lister; empty until it exists

    // Activation, ProjectQueries and UpgradeSteps: parts of their own.
    ProjectQueries m_queries{m_db};
    ActivationFollowUp m_activationFollowUp;  // its document set by the document's constructor
    Activation m_activation{m_db, m_registry, m_options, m_lists, m_queries, m_activationFollowUp};
    UpgradeSteps m_upgrade{m_db, [this] { return m_engine.get(); }};

    ModelStore m_models{m_db};  // the model editor's stored models

    // The parts MemosAndLinks and MediaMarks, made by the document's constructor.
    std::unique_ptr<MemosAndLinks> m_memos;
    std::unique_ptr<MediaMarks> m_mediaMarks;

    // Codings: adding with the overlap rules, pending codings, batches, coding actions and undo.
    std::unique_ptr<Codings> m_codings;  // made by the document's constructor: it needs the document

    CKorDoc::Transaction* m_transaction = nullptr;  // the outermost open

    ObjectDeletion m_deletion{*this};  // deletion of project objects, a part of its own
    CKorDoc* q = nullptr;  // the document that owns this; set by its constructor
    /// The state of a document, for the parts it owns.
    static CKorDocPrivate& Of(CKorDoc& doc) { return *doc.d; }

    // ---- Helpers of the document's operations ------------------------------
    using DictionaryRead = DictionaryRole::DictionaryRead;

    // Creation of project objects.
    /// "<word of textId> <key>".
    static QString DefaultObjectName(int textId, qint32 key);
    /// Adds a row with the next key, lets fill set its fields and writes it
    /// whole; the key, or 0 with the row gone from memory again.
    qint32 CreateRow(qint32 topic, const std::function<bool(RowBuffer& row, qint32 key)>& fill,
                     bool withBlobs = false);
    /// Reads and checks the file; with replace, the read content replaces
    /// the dictionary, else joins it. Nothing changes unless it was read.
    CKorDoc::DictionaryRead ReadDictionaryFile(const QString& path, QList<qint32>* categories, bool replace);
    /// Adds the read categories and their entries, each word once per
    /// category. The file's categories take consecutive keys above every
    /// key the topic ever held, in file order; the file's numbers only tie
    /// parents and entries to them. False, adding nothing, when too few
    /// keys are left for them all.
    bool AddDictionaryContent(const DictionaryFileContent& content, QList<qint32>* categories);
    /// The words of the category's entries.
    QSet<QString> WordsOfCategory(qint32 category) const;
    /// The same, its place stored as StorePlace stores it.
    qint32 CreatePlacedRow(qint32 topic, qint32 after, const std::function<bool(RowBuffer& row, qint32 key)>& fill,
                           bool withBlobs = false);
    qint32 AddDocumentGroupRow(const QString& name, qint32 after);
    /// 0 (top level) or an existing group.
    bool IsValidGroup(qint32 group) const;
    bool FillNewDocument(RowBuffer& row, qint32 key, qint32 group, const QString& name, int defaultText,
                         const QString& mediaFile);
    /// The Index that puts a new document of the group behind the others
    /// when the project loads again.
    qint32 IndexAfterLastDocument(qint32 group) const;
    /// Stores the place a new row is announced at among the rows of its
    /// parent (first for after 0, last for after < 0, else behind the
    /// sibling after), so that the trees show it there again when rebuilt
    /// and at the next open. Topics ordered by Index only; false when a
    /// write is refused.
    [[nodiscard]] bool StorePlace(qint32 topic, qint32 key, qint32 after);
    /// A row of a tree in the order it is shown, with its depth there.
    struct TreePlace {
        qint32 topic;
        qint32 key;
        qint32 depth;
    };
    /// The rows of the parent of the row, in stored order, without it.
    QList<qint32> StoredSiblings(qint32 topic, qint32 key) const;
    /// Every row of the tree that shows the topic, in stored order, as the
    /// tree numbers its nodes.
    QList<TreePlace> StoredTreeOrder(qint32 topic) const;
    [[nodiscard]] bool WriteOrder(qint32 topic, qint32 key, qint32 value);
    /// The topics of one kind of set: document sets or code sets.
    struct SetTopics {
        qint32 set;
        qint32 member;
        qint32 object;
        qint32 root;
    };
    static const SetTopics kDocumentSetTopics;
    static const SetTopics kCodeSetTopics;
    /// Writes a member row placed behind after (see StorePlace); false for
    /// an absent set or object or a pair that exists.
    bool AddMemberRow(const SetTopics& topics, qint32 set, qint32 object, qint32 after, qint32& member);
    bool AddSetMember(const SetTopics& topics, qint32 object, qint32 set, qint32 position);
    /// A set and its members in one transaction, then announced.
    bool NewSetOf(const SetTopics& topics, const QString& name, const QList<qint32>& objects);

    // Codes.
    /// 0 (top level) or an existing code of the store.
    static bool IsValidCodeParent(const TopicDatabase& store, qint32 parent);
    /// True when a code with a name has the colour (COLORREF).
    bool CodeColorInUse(COLORREF color) const;
    /// Keeps a name longer than a row takes as the code's alias.
    bool StoreCodeAlias(qint32 code, const QString& name);
    /// The first direct subcode (store order) with the name, without case.
    static qint32 FindSubcodeByName(const TopicDatabase& store, qint32 parent, const QString& name);
    /// Writes a new code row under parent; announces nothing. 0 on failure.
    qint32 MakeSubcode(TopicDatabase& store, qint32 parent, const QString& name, qint32 stateBits, qint32 color);
    void CollectCodePaths(qint32 code, const QString& prefix, QStringList& paths, QSet<qint32>& visited) const;
    /// Sets the document variable of every document to its value in values
    /// (otherwise when it has none; without otherwise such documents keep
    /// theirs), writing only values that change; one transaction.
    bool WriteVariableValues(qint32 field, const QHash<qint32, QString>& values,
                             const std::optional<QString>& otherwise);
    /// A coding as the colour grids read it.
    struct GridCodingRow {
        qint32 code;
        COLORREF color;
        qint32 firstParagraph;
        qint32 lastParagraph;
    };
    QList<GridCodingRow> ReadGridCodings(qint32 document) const;
    /// The top-level code above the code (itself at top level).
    qint32 TopLevelCodeOf(qint32 code) const;
    /// The categorical value for the counts of the subcodes.
    QString CategoricalValue(const QList<qint32>& subcodes, const QList<qint32>& counts) const;
    /// Each document's value of the categorical variable (UpdateCategoricalValue).
    bool FillCategoricalVariable(qint32 parent, qint32 field);

    // Codings.
    /// Runs an exchange import with the windows held; reset once committed.
    bool ImportExchange(const std::function<bool(QString&)>& import, const QString& path);
    /// The code is activated, lies under an activated code with subcodes
    /// included, or is the code of the current retrieval function.
    bool IsCodeRetrieved(qint32 code) const;
    /// Codings that count: all but those of code 0.
    qint32 CountCountedCodings() const;
    /// The code row's shares of all and of the activated codings.
    void SetCodeShares(RowBuffer& codeRow) const;
    /// Adds the comment to the coding's own (JoinComments). False only when
    /// the project refused the write; lost: the characters of the joined
    /// comment that its field did not hold (CommentAsStored), 0 when none.
    [[nodiscard]] bool AppendCodingComment(qint32 coding, const QString& comment, qsizetype* lost = nullptr);

    void ClearProjectState();
    void ShowError(int textId, const QString& file, const QString& reason);
    bool ConvertLegacyFile(const QString& path, QString& converted);
    /// Reads the key through the engine; empty without one.
    QString SetupValue(const QString& key);
    /// Announces the rows of the topic that refer to the parent, as
    /// children of (announcedKind, parentKey).
    void AnnounceChildren(qint32 topic, qint32 parentTopic, qint32 parentKey, qint32 announcedKind);
    void NotifyCodeSubtree(qint32 code, QSet<qint32>& visited);
    /// After a change the windows were not told of while it ran (an import,
    /// a merge): every window is reset and the trees are filled again, while
    /// the project stays open; the browser shows again the document it
    /// showed, when that is still there. The activation stays as it was:
    /// its counts, the trees, the code frequencies and the retrieval result
    /// are made again from the rows as they now are.
    void RestartWindows(bool resetFont);
    /// The trees of the whole project announced again, as after opening,
    /// with the activation the rows hold.
    void AnnounceTrees(bool resetFont);
    /// Puts keys of the topic in the order an open reads them: by the
    /// topic's sort field (the order the trees store), then by key.
    void SortAsStored(qint32 topic, QList<qint32>& keys) const;
    /// Announces every row of the group topic under the root, each one's
    /// members under it, then a change of the root.
    void AnnounceGroupsUnder(qint32 rootKind, qint32 groupTopic, qint32 memberTopic);
    bool HasRow(qint32 topic, qint32 key) const;
    /// A text field of a row; empty when either is missing.
    QString FieldText(qint32 topic, qint32 key, qint32 fieldId) const;
    qint32 SumOf(qint32 topic, const QList<qint32>& keys, qint32 fieldId) const;
    qint32 CountSubtreeCodings(qint32 code) const;
    /// Sum of the countField of the objects in a set's members (0: every set).
    qint32 CountMemberCodings(qint32 memberTopic, qint32 setTopic, qint32 set, qint32 objectTopic,
                              qint32 countField) const;
    /// Sums of the Codes counters: of a group's documents (0: all
    /// documents), of the documents in a set (0: in every set), of the
    /// codes in a code set (0: in every code set).
    qint32 CountGroupCodings(qint32 group) const;
    qint32 CountSetCodings(qint32 set) const;
    qint32 CountCodeSetCodings(qint32 codeSet) const;
    bool WriteVariableListRow(qint32 list, const FieldDescriptor& field, qint32 kind, bool shown);
    /// After a topic was loaded again: captions and the fields only memory
    /// holds, and the activation of the rows that had it.
    void RestoreMemoryOnlyFields(qint32 topic);
    qint32 DocumentImage(qint32 document, bool member, bool showActivation, qint32& mediaKind) const;
    void AnswerRowTexts(ListNotifyInfo& info, qint32 topic, qint32 key) const;
    bool AnswerDocumentDetails(ListNotifyInfo& info, qint32 document);
    bool ChangeGroupItem(ListNotifyInfo& info);
    /// The message for a rename or move of the record the project refused.
    QString RefusedChangeText(const ListNotifyInfo& info) const;
    bool ChangeDocumentItem(ListNotifyInfo& info);
    bool ChangeMemberItem(ListNotifyInfo& info);
    bool ChangeCodeItem(ListNotifyInfo& info);
    bool ChangeCategoryItem(ListNotifyInfo& info);
    /// Gives every coding (memo) of the document the group and announces them.
    bool SetRelatedGroup(qint32 topic, qint32 groupField, qint32 document, qint32 group);
    /// Passes every rich-text document through the rich-edit control once,
    /// so its stored RTF is the control's own. True when all were stored.
    bool ReencodeDocumentTexts();
    qint32 FindChildCode(qint32 parent, const QString& name, qint32 except) const;
    /// The name, or "name (n)" with the first free n, cut so it fits.
    QString FreeChildName(qint32 parent, const QString& name, qint32 except) const;
};
