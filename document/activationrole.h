#pragma once

#include "document/activationcondition.h"
#include "document/activationoptions.h"
#include "store/storeids.h"

#include <QList>
#include <QString>

/// @short The activation of documents and codes.
/// The project document (CKorDoc) implements it; a window that needs no
/// more of the document includes this header instead of kordoc.h.
class ActivationRole {
public:
    // ---- Activation of documents and codes ------------------------------------
    // Activation is the ObjectState::Activated bit of a document's or code's
    // State. It lives in memory only: these operations never write it to the
    // file. Every change is announced; the counts of activated documents and
    // codes follow each change. An operation over many objects reruns the
    // retrieval (and, for documents, the code frequencies) once at the end,
    // and only when something changed.

    /// Flips the document's activation; false when it is absent.
    [[nodiscard]] virtual bool ToggleDocumentActivation(qint32 document) = 0;
    /// Flips the code's activation; false when it is absent.
    [[nodiscard]] virtual bool ToggleCodeActivation(qint32 code) = 0;
    /// Flips every document, then reruns the retrieval and the frequencies.
    virtual void ToggleAllDocuments() = 0;
    /// Flips every code, then reruns the retrieval.
    virtual void ToggleAllCodes() = 0;
    /// False, changing nothing, when the document is absent or already in
    /// that state. Of the options only Rerun counts.
    virtual bool ActivateDocument(qint32 document, bool on, ActivationOptions options) = 0;
    /// ActivateDocument for the member's document; false when it is absent.
    virtual bool ActivateSetMember(qint32 member, bool on, ActivationOptions options) = 0;
    /// Switches the code, with ByColor per code by the codes colour filter;
    /// with WithSubcodes or ByColor, while the option to activate with
    /// subcodes is on, every code below it as well. True when any changed.
    virtual bool SetCodeActivation(qint32 code, bool on, ActivationOptions options) = 0;
    /// SetCodeActivation for every top-level code, with subcodes unless by
    /// colour (ByColor, the only option that counts); the retrieval reruns
    /// once. True when any changed.
    virtual bool ActivateTopCodes(bool on, ActivationOptions options) = 0;
    /// SetCodeActivation with subcodes for the member's code; of the
    /// options only Rerun counts.
    virtual bool ActivateCodeSetMember(qint32 member, bool on, ActivationOptions options) = 0;
    /// Activates every deactivated document and deactivates every activated
    /// one; the retrieval and the code frequencies run once. False when no
    /// document changed.
    virtual bool InvertDocumentActivation() = 0;
    /// The same for every code, with one retrieval.
    virtual bool InvertCodeActivation() = 0;
    /// Every document; with ByColor (the only option that counts) on only
    /// for documents whose colour is in the documents colour filter.
    virtual bool ActivateDocumentsByColor(bool on, ActivationOptions options) = 0;
    virtual bool ActivateGroupDocuments(qint32 group, bool on) = 0;
    virtual bool ActivateSetDocuments(qint32 set, bool on) = 0;
    virtual bool ActivateAllSetMembers(bool on) = 0;
    /// The codes of every code-set member, each with its subcodes.
    virtual bool ActivateAllCodeSetMembers(bool on) = 0;
    /// The codes of the code set's members (0: of every code set), each
    /// with its subcodes.
    virtual bool ActivateCodeSet(qint32 codeSet, bool on) = 0;
    /// Activates the documents (codes) whose variables meet the conditions,
    /// read from left to right without precedence, and deactivates the
    /// others. A condition on a field the topic does not have is met. An
    /// empty list changes nothing. True when any row changed.
    virtual bool ActivateByVariables(const QList<ActivationCondition>& conditions, bool codes) = 0;
    /// Clears the activation of the documents and/or codes. With both the
    /// retrieval result is dropped without a run; otherwise it is rerun.
    /// Notify: the cleared objects, the set members and the retrieval
    /// result are announced and the frequencies recounted.
    virtual void DeactivateAll(DeactivationOptions options) = 0;
    /// Clears every code's activation and drops the retrieval result.
    virtual void DeactivateAllCodes() = 0;
    /// Activates exactly the codes named in a list file, one code path a
    /// line (the last line too, with or without its line end), and reruns
    /// the retrieval once. False for an empty path or a file that cannot be
    /// read, and then nothing changes.
    [[nodiscard]] virtual bool ActivateCodesFromList(const QString& path) = 0;
    virtual bool IsCodeActivated(qint32 code) const = 0;
    /// The code or a code above it is activated; false for 0 or an absent code.
    virtual bool IsCodeOrAncestorActivated(qint32 code) const = 0;
    /// The frame's activation commands by item type: 1 all documents, 2 a
    /// group's documents, 3 all document-set members, 4 a set's members, 5 a
    /// document, 6 a set member's document, 7 the top-level codes, 8 a code
    /// (with its subcodes only given WithSubcodes, the only option that
    /// counts), 23 all code-set members, 24 a code set's members, 25 a
    /// code-set member's code. A single object reruns the retrieval. Other
    /// types change nothing. True when anything changed.
    virtual bool SetItemActivation(ObjectKind::Kind itemType, qint32 id, bool on,
                                   ActivationOptions options = ActivationOption::WithSubcodes) = 0;

protected:
    ~ActivationRole() = default;
};
