#pragma once

// How what is stored on a rich text follows an edit of it. The browser moves
// its stripes by these rules while the user edits, and the document moves
// what it keeps of codings elsewhere (the undo records) by the same rules
// when the edit is stored, so that both still name the same places.
// Positions are stored positions (UTF-16 units of the rich-edit text).

#include <QList>
#include <QStringView>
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

/// What really changed between two readings of a stretch of text that
/// starts at position: what reads the same at either end is no part of the
/// change (a text reports whole paragraphs where it changed a few letters).
/// A change that could lie at several places, as a letter typed beside the
/// same letter, is placed at the latest; `earliest`, when given, receives
/// the earliest position it could lie at. Every position between the two
/// reads the same.
TextEdit NarrowTextEdit(qint32 position, QStringView before, QStringView after, qint32* earliest = nullptr);

/// Joins the next edit into the last one where the two make one edit that
/// every extent follows as it follows both (FollowCodedExtent): text typed
/// on at the end of the last insertion, and text deleted on from either
/// side of the last deletion. False, and the last edit as it was, otherwise.
bool MergeTextEdit(TextEdit& last, const TextEdit& next);
