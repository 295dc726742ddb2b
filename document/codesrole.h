#pragma once

#include <QDateTime>
#include "document/teamexchangeservice.h"
#include "foundation/colorhelpers.h"

#include <QList>
#include <QString>
#include <QStringList>

/// @short What CKorDoc::NewCode makes a code from.
struct CodeRecord {
    qint32 parent = 0;  ///< 0: top level
    QString name;       ///< empty: the default name; longer than 63 units: kept whole as the alias
    qint32 color = 0;   ///< a palette index or a COLORREF
    QString author;     ///< empty: the project's user name
    QDateTime date;     ///< invalid: now
    qint32 memoId = 0;
};

/// @short Codes, code sets, code variables, code frequencies and batch coding.
/// The project document (CKorDoc) implements it; a window that needs no
/// more of the document includes this header instead of kordoc.h.
class CodesRole {
public:
    // ---- Codes, code sets, code variables and code frequencies -------------
    // Creation, names and failures as for documents above. A name longer
    // than 63 units is stored whole as the code's alias, once the row is in
    // the file. A colour of kPaletteGreen is stored as index 0.

    /// The new code's id; 0 on failure (or an absent parent).
    [[nodiscard]] virtual qint32 NewCode(const CodeRecord& record) = 0;
    /// Walks the backslash-separated path from the parent, each part found
    /// among the subcodes by name without case (cut to 63 units). A missing
    /// part is made when create is set (in store, default the project's:
    /// only the project's own store announces); the last part gets the
    /// state bits (and with a special-code bit its colour) and is announced
    /// after `position`, the codes above it at the end of their parent. With
    /// log, a line per new code; found takes each code found or made. The
    /// last code's id; 0 for an empty path or part, or a missing part
    /// without create.
    [[nodiscard]] virtual qint32 AddCodeByPath(qint32 parent, const QString& path, bool create, TopicDatabase* store = nullptr,
                                       qint32 stateBits = 0, QString* log = nullptr, qint32* found = nullptr, qint32 color = 0,
                                       qint32 position = 0) = 0;
    /// Appends the code's path (its name, or "prefix\name") and, when it is
    /// not empty, the paths of its subcodes, parents before children.
    virtual void CollectCodePaths(qint32 code, const QString& prefix, QStringList& paths) const = 0;
    /// Copies the codes below source (not source itself) under the target
    /// (under: first in place) or, next to the target, under the target's
    /// parent; codes of the same name there are reused, not doubled. False
    /// when the target or source is absent, the target lies inside the
    /// source's subtree, or a code could not be made.
    [[nodiscard]] virtual bool CopyCodeSubtree(qint32 source, qint32 target, bool under) = 0;
    /// A code set (empty name: the default) whose members are the activated
    /// codes in store order; false when the set row cannot be written.
    [[nodiscard]] virtual bool NewCodeSet(const QString& name) = 0;
    /// A set of the code followed by its direct subcodes.
    [[nodiscard]] virtual bool NewCodeSetFromSubcodes(qint32 code) = 0;
    /// As AddDocumentSetMember, for codes and code sets.
    [[nodiscard]] virtual bool AddCodeSetMember(qint32 code, qint32 set, qint32 position) = 0;
    /// The member's code; 0 when absent.
    virtual qint32 GetCodeSetMemberCode(qint32 member) const = 0;
    /// A document variable named after the code that counts its codings
    /// (integer), or names the subcode coded most often (categorical, text).
    /// The new field's id; 0 on failure.
    [[nodiscard]] virtual qint32 CreateCodeVariable(qint32 code, bool categorical) = 0;
    /// Sets the variable of every document to the count of the code's
    /// codings in it (categorical: FillCategoricalVariable). False when a
    /// value could not be written.
    [[nodiscard]] virtual bool FillCodeVariable(qint32 code, qint32 field, bool categorical) = 0;
    [[nodiscard]] virtual bool FillCategoricalVariable(qint32 parent, qint32 field) = 0;
    /// The document's value: the display name of the direct subcode of the
    /// parent coded most often in it, the tie text when the largest count is
    /// shared, empty when none is coded.
    [[nodiscard]] virtual bool UpdateCategoricalValue(qint32 document, qint32 parent, qint32 field) = 0;
    /// The code's CatVariable or Variable; 0 when absent.
    virtual qint32 GetCodeLinkObject(qint32 code, bool categorical) const = 0;
    /// Deletes the code's document variable (and its row of the variable
    /// list) and then forgets it in the code; false when there is none or
    /// the deletion failed.
    [[nodiscard]] virtual bool ClearCodeLinks(qint32 code, bool categorical) = 0;
    /// The code's count of codings; with subcodes (and the option on) plus
    /// those of every subcode at any depth.
    virtual qint32 GetCodeFrequency(qint32 code, bool withSubcodes) const = 0;
    /// Recounts, in memory only, the activated codings, the shares and the
    /// number of coded documents of the code (0: every code), announcing
    /// each code that changed; only while automatic frequencies and the
    /// option are on. Codings of code 0 are never counted.
    virtual void UpdateCodeFrequencies(qint32 code) = 0;
    /// Switching on recounts every code.
    virtual void SetAutoFrequencies(bool on) = 0;
    virtual bool GetAutoFrequencies() const = 0;
    /// Stores the colour of a document (5), code (8) or coding (10); a
    /// code's codings take it too. False for another topic, an absent row or
    /// a failed write; true without change when the colour is the same.
    [[nodiscard]] virtual bool SetItemColor(qint32 topic, qint32 id, qint32 color) = 0;
    /// The distinct colours (COLORREF) of the named codes in colour order;
    /// the given colour joins the codings colour filter when no code has it.
    virtual void CollectCodeColors(QList<COLORREF>& colors, qint32 color) = 0;
    /// The code's Type; 0 when absent.
    virtual qint32 GetCodeColorIndex(qint32 code) const = 0;

    // ---- Batch coding -----------------------------------------------------------

    /// The weight the coding options dialog offers next (0 to 100); -1
    /// until a batch was coded in this session.
    virtual qint32 GetBatchCodingWeight() const = 0;
    virtual void SetBatchCodingWeight(qint32 weight) = 0;

protected:
    ~CodesRole() = default;
};
