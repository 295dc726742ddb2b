#pragma once

#include "document/activationcondition.h"
#include "document/activationoptions.h"
#include "store/storeids.h"

#include <QList>
#include <QSet>
#include <QString>

#include <functional>

class ObjectListRegistry;
class OptionsRecord;
class ProjectQueries;
class TopicDatabase;
struct ProgramLists;

/// @short The activation of documents and codes and its counters.
///
/// Activation is the ObjectState::Activated bit of a document's or code's
/// State. It lives in memory only: nothing here writes it to the file
/// (ActivateByVariables commits its run in one transaction, which stores no
/// row). Every change is announced through the registry and the counts of
/// activated documents and codes follow each change. An operation over
/// many objects has the retrieval (and, for documents, the code
/// frequencies) follow once at the end, and only when something changed.
/// Owned by the project document, which carries out those follow-ups.
class Activation {
public:
    /// What follows a change of activation; the document does it.
    class FollowUp {
    public:
        virtual ~FollowUp() = default;
        /// Reruns the retrieval with the project's settings.
        virtual void RerunRetrieval() = 0;
        /// Recounts the frequencies of every code.
        virtual void UpdateCodeFrequencies() = 0;
        /// Empties the memory-only result segments.
        virtual void ClearSegmentCodings() = 0;
    };

    /// settings: the project's retrieval settings, whose document code is
    /// forgotten when its code is switched off; lists: the colour filters.
    Activation(TopicDatabase& db, ObjectListRegistry& registry, OptionsRecord& settings, const ProgramLists& lists,
               const ProjectQueries& queries, FollowUp& followUp);
    Activation(const Activation&) = delete;
    Activation& operator=(const Activation&) = delete;

    // ---- Counters -----------------------------------------------------------

    /// Activated documents (5), codes (8) or codings (10); 0 for any other.
    qint32 Count(qint32 kind) const;
    /// The counters a broadcasting retrieval run sets.
    void SetRetrievalCounters(qint32 activatedCodes, qint32 segments);
    /// Every counter 0, for a project that goes.
    void ResetCounters();
    /// Counts the activated documents and/or codes again from their rows,
    /// after rows went.
    void Recount(bool documents, bool codes);

    // ---- The bit ------------------------------------------------------------

    /// Sets or clears the activated bit of a document's or code's row in
    /// memory and keeps the count; true when the bit changed. Announces
    /// nothing and reruns nothing.
    bool Write(qint32 topic, qint32 key, bool on);
    /// Clears the bit of every document and code, without counting: a row
    /// written whole while activated may have carried it into the file.
    void ClearBits();
    /// Sets the bit again on rows of a topic that was loaded again.
    void RestoreBits(qint32 topic, const QList<qint32>& keys);

    // ---- Single objects -------------------------------------------------------

    /// Flips the document's (code's) activation; false when it is absent.
    bool ToggleDocument(qint32 document);
    bool ToggleCode(qint32 code);
    /// False, changing nothing, when the document is absent or already in
    /// that state. Of the options only Rerun counts.
    bool ActivateDocument(qint32 document, bool on, ActivationOptions options);
    /// ActivateDocument for the member's document; false when it is absent.
    bool ActivateSetMember(qint32 member, bool on, ActivationOptions options);
    /// Switches the code, with ByColor per code by the codes colour filter;
    /// with WithSubcodes or ByColor, while the option to activate with
    /// subcodes is on, every code below it as well. True when any changed.
    bool SetCodeActivation(qint32 code, bool on, ActivationOptions options);
    /// SetCodeActivation with subcodes for the member's code; of the
    /// options only Rerun counts.
    bool ActivateCodeSetMember(qint32 member, bool on, ActivationOptions options);
    /// True when the document exists and is activated; its Index in order
    /// (left alone for an absent document).
    bool IsDocumentActivated(qint32 document, qint32* order = nullptr) const;
    bool IsCodeActivated(qint32 code) const;
    /// The code or a code above it is activated; false for 0 or an absent code.
    bool IsCodeOrAncestorActivated(qint32 code) const;

    // ---- Many objects -----------------------------------------------------------

    /// Flips every document (code), then the follow-ups run.
    void ToggleAllDocuments();
    void ToggleAllCodes();
    /// SetCodeActivation for every top-level code, with subcodes unless by
    /// colour (ByColor, the only option that counts); true when any changed.
    bool ActivateTopCodes(bool on, ActivationOptions options);
    /// Every document; with ByColor (the only option that counts) on only
    /// for documents whose colour is in the documents colour filter.
    bool ActivateDocumentsByColor(bool on, ActivationOptions options);
    /// Every document (code) flipped; false when none changed.
    bool InvertDocuments();
    bool InvertCodes();
    bool ActivateGroupDocuments(qint32 group, bool on);
    bool ActivateSetDocuments(qint32 set, bool on);
    bool ActivateAllSetMembers(bool on);
    /// The codes of the code set's members (0: of every code set), each
    /// with its subcodes, in member key order.
    bool ActivateCodeSet(qint32 codeSet, bool on);
    /// Activates the documents (codes) whose variables meet the conditions,
    /// read from left to right without precedence, and deactivates the
    /// others, in one transaction. A condition on a field the topic does
    /// not have is met. An empty list changes nothing. True when any row
    /// changed.
    bool ActivateByVariables(const QList<ActivationCondition>& conditions, bool codes);
    /// Clears the activation of the documents and/or codes. With both the
    /// retrieval result is dropped without a run; otherwise it is rerun.
    /// Notify: the cleared objects, the set members and the retrieval
    /// result are announced and the frequencies recounted.
    void DeactivateAll(DeactivationOptions options);
    /// Clears every code's activation and drops the retrieval result.
    void DeactivateAllCodes();
    /// The frame's activation commands by item type: 1 all documents, 2 a
    /// group's documents, 3 all document-set members, 4 a set's members, 5 a
    /// document, 6 a set member's document, 7 the top-level codes, 8 a code
    /// (with its subcodes only given WithSubcodes, the only option that
    /// counts), 23 all code-set members, 24 a code set's members, 25 a
    /// code-set member's code. A single object reruns the retrieval. Other
    /// types change nothing. True when anything changed.
    bool SetItemActivation(ObjectKind::Kind itemType, qint32 id, bool on,
                           ActivationOptions options = ActivationOption::WithSubcodes);

private:
    void Announce(qint32 topic, qint32 key);
    void AnnounceList(qint32 topic, const QList<qint32>& keys);
    /// A change notice for every row of the topic that refers to the parent.
    void AnnounceRelated(qint32 topic, qint32 parentTopic, qint32 parentKey);
    /// The code's part of SetCodeActivation; visited guards against parent
    /// cycles of a damaged file.
    bool SetCodeActivationBelow(qint32 code, bool on, ActivationOptions options, QSet<qint32>& visited);
    /// After documents changed: the retrieval, then the code frequencies.
    void RerunAfterDocumentChange();
    /// Calls activate for each key (no rerun inside); when any changed, the
    /// retrieval reruns once (for documents with the code frequencies).
    bool ActivateEach(const QList<qint32>& keys, bool documents, const std::function<bool(qint32)>& activate);
    /// Drops the last retrieval result: the windows are told, then the
    /// result segments go.
    void DropRetrievalResult();

    TopicDatabase& m_db;
    ObjectListRegistry& m_registry;
    OptionsRecord& m_settings;
    const ProgramLists& m_lists;
    const ProjectQueries& m_queries;
    FollowUp& m_followUp;
    qint32 m_documents = 0;  // activated documents
    qint32 m_codes = 0;      // activated codes
    qint32 m_codings = 0;    // segments of the last retrieval run
};
