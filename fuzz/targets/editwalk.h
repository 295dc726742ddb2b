#pragma once

// Walks of edits through the document browser of the main frame, as a user
// makes them in "Edit text": typing, typing over and deleting selections,
// cutting, pasting text, rich text and tables, new paragraphs, undos and
// redos (Ctrl+Z, Ctrl+Shift+Z, Undo all edits), with commands on codings
// and memos given now and then while the edit waits to be stored, links
// made (ends that wait and pair, links to addresses, a waiting end
// cancelled), and "Edit text" off and on again. After every store the rows
// are checked against the text: each coding, memo and link lies where the
// edits moved it and covers the characters it covered (with what the edits
// put inside it), within 0..Size, and a link whose end went is gone with
// its other end; an undo or redo puts each back where it stood at the step
// it reaches; a coding's Area is its extent's length, its Coverage
// Area × 100 / Size, its paragraphs those the browser shows; a link's end
// holds the words it marks as its Text, and names its partner; the other
// fields are as last changed.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

namespace editwalk {

/// What a walk did.
struct Tally {
    qint64 edits = 0;     ///< changes of the text
    qint64 commands = 0;  ///< commands on codings and memos while an edit waited
    qint64 stores = 0;    ///< "Edit text" off, each followed by the checks
    qint64 undos = 0;     ///< undos and redos of the text
    qint64 links = 0;     ///< links made or cancelled
};

/// One walk: the bytes choose the steps, until they run out. A new project
/// is made in `folder` and shown in a new main frame. Needs the widget
/// application object, the language table and the option definitions.
/// Every broken expectation is one line of the answer, empty when none.
QStringList Walk(const uint8_t* data, size_t size, const QString& folder, Tally& tally);

}  // namespace editwalk
