#pragma once

// How what is stored on a rich text follows an edit of it. The browser moves
// its stripes by these rules while the user edits, and the document moves
// what it keeps of codings elsewhere (the undo records) by the same rules
// when the edit is stored, so that both still name the same places.
// Positions are stored positions (UTF-16 units of the rich-edit text).

#include <QList>
#include <QtGlobal>

/// One change of a text: `removed` positions at `position` were replaced by
/// `added` new ones.
struct TextEdit {
    qint32 position = 0;
    qint32 removed = 0;
    qint32 added = 0;

    friend bool operator==(const TextEdit&, const TextEdit&) = default;
};

/// What an edit did to a coded extent.
enum class ExtentFollow {
    Untouched,  ///< neither moved nor met
    Changed,    ///< moved, resized, or its text replaced in place
    Deleted,    ///< all of its text was removed
};

/// Moves a coded extent [start, finish) with one edit. A change that keeps
/// the length moves nothing; an extent it meets has new text (Changed).
/// Any other change removes [position, position + removed) first: an extent
/// inside it is deleted, one that overlaps it shrinks, one after it moves
/// back; then inserts `added` positions at `position`: an extent starting at
/// or after it moves, one that holds it inside or ends at it grows.
ExtentFollow FollowCodedExtent(qint32& start, qint32& finish, const TextEdit& edit);

/// The same over edits in the order they were made; Deleted stops the walk.
ExtentFollow FollowCodedExtent(qint32& start, qint32& finish, const QList<TextEdit>& edits);
