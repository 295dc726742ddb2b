#pragma once

#include "foundation/colorhelpers.h"

#include <QList>

/// @short The colours of the project objects, as the colour choosers offer
/// them.
/// The project document (CKorDoc) implements it; windows that need no more
/// of the document include this header instead of kordoc.h.
class ColorsRole {
public:
    /// The colour of a document, code or coding; green for a missing row,
    /// 0 for other kinds.
    virtual quint32 GetItemColor(qint32 kind, qint32 id) const = 0;
    /// The distinct colours (COLORREF) of the named documents (kind 5) or
    /// codes (kind 8), each once, in colour order; empty for another kind.
    virtual void ListUsedColors(QList<COLORREF>& colors, qint32 kind) const = 0;

protected:
    ~ColorsRole() = default;
};
