#pragma once

// Where the items anchored in a text stood at each step of the text's undo
// history while it is edited. The text's own undo gives back only the
// text; the items an undone change deleted, shortened or moved come back
// from here, as they stood, and so does the list of changes the document
// will follow, so that it is handed the net change only.

#include "browser/browseritems.h"
#include "foundation/textedit.h"

#include <QList>

#include <vector>

/// The anchored items of the shown text and the changes made to it, as the
/// browser keeps them; marks may be absent.
struct AnchoredItems {
    QList<StripeItem>& stripes;
    QList<InTextMemoItem>& memos;
    QList<LinkItem>& links;
    QList<TimeMarkItem>* marks;
    QList<TextEdit>& textEdits;
};

/// Steps are the text's undo steps (QTextDocument::availableUndoSteps): an
/// undo or redo lands on a step some change of the text reached before.
class AnchorHistory {
public:
    /// Editing begins with an empty undo history: the items are step 0.
    void Start(const AnchoredItems& items);
    void Clear();
    /// A change made to the text reached `step`: the items as they stand
    /// now are that step's, and the steps after it, which only a redo
    /// reached, are gone. Steps skipped (one change of several undo
    /// entries) keep the items as they stood before the change.
    void Record(int step, const AnchoredItems& items);
    /// An undo or redo reached `step`: every item kept for it goes back to
    /// its place and flags there; items made since stay as they are. False
    /// when no state is kept for the step.
    bool Restore(int step, const AnchoredItems& items);
    /// The step last recorded or restored.
    int Step() const { return m_step; }

private:
    struct Place {
        qint32 id = 0;
        qint32 start = 0;
        qint32 end = 0;
        quint32 flags = 0;
    };
    struct State {
        std::vector<Place> stripes;
        std::vector<Place> memos;
        std::vector<Place> links;
        std::vector<Place> marks;
        QList<TextEdit> textEdits;
    };
    static State Take(const AnchoredItems& items);

    std::vector<State> m_states;
    int m_step = 0;
};
