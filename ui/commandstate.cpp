/*
 * Holds the rules that tie the retrieval state to the status bar and the object commands.
 * StatusPaneTexts turns the state into texts, while ApplyPaneCommand and StoreWeightRange change
 * it and tell the caller by their return value whether to rerun the retrieval or, for a pane,
 * which question to ask. ObjectCommandState derives the enabled and checked marks from the same
 * state. The functions keep nothing between calls: the caller owns the RetrievalStatus and passes
 * it in each time.
 */
#include "ui/commandstate.h"

#include "foundation/commandids.h"

#include <algorithm>
#include <array>

namespace {

constexpr int kFirstSortKey = 1;
constexpr int kLastSortKey = 3;

// The entries must stay in ascending order of their id values, since IsDisabledObjectCommand uses
// a binary search. The size must match too: with fewer entries than stated the array would end in
// zeros, which break that order.
constexpr std::array<int, 58> kDisabledObjectCommands{
    ID_OBJ_TEXTGROUPS_NEW,
    ID_OBJ_SORT,
    ID_OBJ_TEXTGROUPS_SHORTCUT,
    ID_OBJ_TEXTGROUP_NEW,
    ID_OBJ_TEXTGROUP_DELETE,
    ID_OBJ_TEXTGROUP_RENAME,
    ID_OBJ_TEXTGROUP_PREPROCESSOR,
    ID_OBJ_TEXT_DELETE,
    ID_OBJ_TEXT_RENAME,
    ID_OBJ_TEXT_IMPORT,
    ID_OBJ_SETS_NEW,
    ID_OBJ_SET_DELETE,
    ID_OBJ_SET_RENAME,
    ID_OBJ_TEXTLINK_DELETE,
    ID_OBJ_CODESYS_NEW,
    ID_OBJ_CODESYS_IMPORT,
    ID_OBJ_WORD_CODE,
    ID_OBJ_WORD_DELETE,
    ID_OBJ_WORD_NEW,
    ID_OBJ_WORD_RENAME,
    ID_OBJ_WORD_IMAGE_0,
    ID_OBJ_WORD_CODESCOPY,
    ID_OBJ_WORD_CODESMOVE,
    ID_OBJ_WORD_CODESINSERT,
    ID_OBJ_CODING_DELETE,
    ID_OBJ_CODING_WEIGHT,
    ID_OBJ_MEMO_DELETE,
    ID_OBJ_MEMO_SHORTCUT,
    ID_OBJ_SEGMENTS_CODE,
    ID_QNT_WORDS_TO_CATEGORY,
    ID_OBJ_TEXTGROUP_IMPORT,
    ID_OBJ_TEXTGROUPS_IMPORT,
    ID_OBJ_WORD_VAR_DELETE,
    ID_OBJ_WORD_VAR_MAKE,
    ID_OBJ_WORD_2MODELER,
    ID_OBJ_CODING_2MODELER,
    ID_OBJ_MEMO_2MODELER,
    ID_OBJ_SET_2MODELER,
    ID_OBJ_TEXT_2MODELER,
    ID_OBJ_TEXTGROUP_2MODELER,
    ID_OBJ_TEXT_CODES,
    ID_OBJ_WORD_COPY,
    ID_OBJ_WORD_INSERT,
    ID_OBJ_TEXT_SETCOLOR,
    ID_TEXTGROUPS_EXCELIMP,
    ID_OBJ_CODING_COMMENT,
    ID_WORD_CODE2TOOLBAR,
    ID_OBJ_CODESETS_NEW,
    ID_OBJ_CODESET_DELETE,
    ID_OBJ_CODESET_RENAME,
    ID_OBJ_CODESETLINK_DELETE,
    ID_NEW_MEDIATEXT,
    ID_OBJ_SORTUP,
    ID_OBJ_MAP_RENAME,
    ID_OBJ_PROPERTIES,
    ID_CODES_EXCELIMP,
    ID_OBJ_CODING_RECODE,
    ID_OBJ_LINK_DELETE,
};

// Memo commands: enabled only when the memo exists.
constexpr std::array<int, 6> kMemoCommands{ID_OBJ_TEXTGROUP_MEMO, ID_OBJ_PROJECT_MEMO,  ID_OBJ_WORD_MEMO,
                                           ID_OBJ_TEXT_MEMO,      ID_OBJ_TEXTLINK_MEMO, ID_OBJ_SET_MEMO};

namespace ObjectCommand {
constexpr int IncludeSubcodes = ID_OBJ_SEGMENTS_SUBWORDS;
constexpr int WeightFilter = ID_OBJ_SEGMENTS_WEIGHT;
}  // namespace ObjectCommand

}  // namespace

QStringList StatusPaneTexts(const RetrievalStatus& s)
{
    // The texts follow the order in which StatusPane lists its panes, not their numbers:
    // WeightFilter, 30005, comes after Subcodes, 30006. The stored page counts from 0, so page 2
    // with 10 pages reads "3 / 10".
    return {
        QString::number(s.activatedDocuments),
        QString::number(s.activatedCodes),
        QString::number(s.retrievedSegments),
        QString::number(s.defaultWeight),
        QString(),
        s.weightFilterOn ? QStringLiteral("%1 - %2").arg(s.weightMin).arg(s.weightMax) : QString(),
        QString(),
        s.settingsSummary,
        QStringLiteral("%1 / %2").arg(s.page + 1).arg(s.pageCount),
    };
}

PaneAction ApplyPaneCommand(int pane, bool flag, RetrievalStatus& s)
{
    switch (pane) {
    case StatusPane::Weight:
        return PaneAction::AskDefaultWeight;
    case StatusPane::WeightFilter:
        // With the flag set the click leaves the state alone: it asks for the range while the
        // filter is on and does nothing while it is off. Without the flag it switches the filter.
        if (flag)
            return s.weightFilterOn ? PaneAction::AskWeightRange : PaneAction::None;
        s.weightFilterOn = !s.weightFilterOn;
        return PaneAction::RerunRetrieval;
    case StatusPane::Subcodes:
        s.includeSubcodes = !s.includeSubcodes;
        return PaneAction::RerunRetrieval;
    case StatusPane::SortKey:
        if (s.sortKey >= kFirstSortKey && s.sortKey <= kLastSortKey)
            s.sortKey = s.sortKey == kLastSortKey ? kFirstSortKey : s.sortKey + 1;
        return PaneAction::RerunRetrieval;
    case StatusPane::Settings:
        return PaneAction::OpenRetrievalFunction;
    case StatusPane::Page:
        return PaneAction::AskPage;
    default:
        return PaneAction::None;
    }
}

bool StoreWeightRange(RetrievalStatus& s, int minimum, int maximum)
{
    // The minimum gives way to the maximum, so 80 and 50 are stored as 50 and 50. The range is
    // stored even while the filter is off, when no rerun is needed.
    s.weightMin = std::min(minimum, maximum);
    s.weightMax = maximum;
    return s.weightFilterOn;
}

bool IsDisabledObjectCommand(int id)
{
    return std::binary_search(kDisabledObjectCommands.begin(), kDisabledObjectCommands.end(), id);
}

// The first matching test decides, so a disabled id gets no check state. For an id that matches
// none, both fields stay unset.
CommandState ObjectCommandState(int id, const RetrievalStatus& s, const std::function<bool(int)>& memoExists)
{
    CommandState state;
    if (IsDisabledObjectCommand(id)) {
        state.enabled = false;
    } else if (std::find(kMemoCommands.begin(), kMemoCommands.end(), id) != kMemoCommands.end()) {
        // Without a memoExists function the memo commands are off.
        state.enabled = memoExists && memoExists(id);
    } else if (const int place = CommandIndex(kSegmentSortCommands, id); place >= 0) {
        // Places count from 0 and sort keys from 1, so the command at place 1 is checked when
        // sortKey is 2.
        state.checked = s.sortKey == kFirstSortKey + place;
    } else if (id == ObjectCommand::WeightFilter) {
        state.checked = s.weightFilterOn;
    } else if (id == ObjectCommand::IncludeSubcodes) {
        state.checked = s.includeSubcodes;
    }
    return state;
}

void AddFontName(QStringList& names, const QString& name, bool raster)
{
    // Of names that differ just in case, the one added first stays.
    if (name.isEmpty() || raster || names.contains(name, Qt::CaseInsensitive))
        return;
    names.append(name);
}
