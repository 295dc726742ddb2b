// The context menus: their items composed from the commands' rows, the
// menu of a node, and the adjustments to the node a menu is opened on.

#include "app/contextmenus.h"
#include "app/contextcommands.h"

#include "app/appids.h"
#include "app/framehelp.h"
#include "app/commandtable.h"
#include "app/frameservices.h"
#include "app/frameviews.h"
#include "app/projectopen.h"
#include "dictionary/qntdicdlg.h"
#include "browser/framebrowser.h"
#include "document/kordoc.h"
#include "document/projectqueries.h"
#include "foundation/commandids.h"
#include "foundation/messageservice.h"
#include "foundation/options.h"
#include "foundation/stringstore.h"
#include "foundation/uiservices.h"
#include "panes/objectlistwindow.h"
#include "store/storeids.h"
#include "ui/dialogtext.h"
#include "ui/popupmenu.h"

#include <QAction>
#include <QMenu>

#include <QHash>

#include <algorithm>

namespace {

// Builds the context menu for the object the user clicked and fits it to that object. OpenMenuFor
// records the click in m_target, ContextMenuFor turns its kind into a menu id, and ShowMenu fills
// a popup from the items that Composed derived from the command rows. AdjustMenu then sets
// captions and takes out the items whose rules fail in RulesHold, after which stray separators are
// hidden. The target has to be set before a menu is shown, since the rules and captions read it.
// Helpers for confirmations and for finding the last used code stand alongside.
constexpr qint32 kCodingActionField = 1;   // TAID of a coding: the id of its action's first coding

/// The id a row's command carries in the menus.
int ShownId(const ContextCommands::Row& row)
{
    // A shownAs of 0 means the row appears under its own id. The shown id is what the menu action
    // stores and executes, and what rules and captions are looked up by, so these lookups must go
    // through this function.
    return row.shownAs ? row.shownAs : row.id;
}

/// The menus composed from the rows' places: each menu's commands by group
/// and order, a separator between two groups; and each item's rules.
struct ComposedMenus {
    QHash<int, QList<ContextMenuItem>> items;
    QHash<QPair<int, int>, unsigned> rules;   ///< (menu, command)
};

const ComposedMenus& Composed()
{
    // Composed once, on the first call, and kept for the life of the program. Later changes to the
    // rows would not show.
    static const ComposedMenus menus = [] {
        struct Entry {
            int group;
            int order;
            int command;
        };
        QHash<int, QList<Entry>> entries;
        ComposedMenus composed;
        for (const ContextCommands::Row* row : ContextCommands::Rows())
            for (const ContextCommands::Place& place : row->places) {
                // The rules are keyed by menu and command, so one command can have different rules
                // in two menus. Placed twice in the same menu, it would keep only the rules
                // inserted last.
                entries[place.menu].append({place.group, place.order, ShownId(*row)});
                composed.rules.insert({place.menu, ShownId(*row)}, place.rules);
            }
        for (auto it = entries.begin(); it != entries.end(); ++it) {
            QList<Entry>& list = it.value();
            // Two commands with the same group and order in one menu would come out in no fixed
            // order, as std::sort is not stable; each pair should be used once per menu.
            std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) {
                return a.group != b.group ? a.group < b.group : a.order < b.order;
            });
            QList<ContextMenuItem>& items = composed.items[it.key()];
            for (qsizetype i = 0; i < list.size(); ++i) {
                // A separator is an item with command 0, put in where the group changes. Places
                // (1,4), (6,1) and (6,2) give a command, a separator and two commands; gaps in the
                // numbering do not matter.
                if (i > 0 && list.at(i).group != list.at(i - 1).group)
                    items.append(ContextMenuItem{0});
                items.append(ContextMenuItem{list.at(i).command});
            }
        }
        return composed;
    }();
    return menus;
}

QAction* FindCommand(QMenu* menu, int command)
{
    // Separators are passed over because they carry no data, which would read as command 0.
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().toInt() == command)
            return action;
    return nullptr;
}

void RemoveCommand(QMenu* menu, int command)
{
    if (QAction* action = FindCommand(menu, command)) {
        // Taking an action out of a menu does not destroy it, so it is deleted here instead of
        // lingering until its parent goes.
        menu->removeAction(action);
        delete action;
    }
}

// The caption of the menu now shown, also as the command's tip, so that a
// command shared by several menus carries the tip of this one.
void SetCommandText(QWidget* frame, QMenu* menu, int command, const QString& text)
{
    if (QAction* action = FindCommand(menu, command)) {
        action->setText(text);
        action->setToolTip(text);
    }
    // The tip is set even when this menu lacks the command, since it belongs to the frame's
    // command and not to the menu's action.
    SetCommandTooltip(frame, command, text);
}

bool HasCode(const ProjectQueries& queries, qint32 code)
{
    // Ids of 0 or below are turned down before the query, so a "none" value can be passed in
    // directly.
    return code > 0 && queries.HasRow(ObjectKind::Codes, code);
}

}  // namespace

bool ConfirmAtTarget(const ContextTarget& target, int okTextId, int messageId)
{
    // The prompt appears at the point where the menu was opened, as recorded in the target.
    ConfirmPrompt prompt;
    prompt.point = target.point;
    prompt.okText = LoadString(okTextId);
    prompt.cancelText = LoadString(DialogText::Cancel);
    prompt.message = LoadString(messageId);
    return AskConfirm(prompt);
}

bool ConfirmDeleteAtTarget(const ContextTarget& target, int okTextId, int messageId)
{
    // With the option off the answer is yes at once and no prompt appears, so callers may go ahead
    // on true without checking the option themselves.
    return !g_qdaOptions.GetBool(QdaOption::AskBeforeDeleting) || ConfirmAtTarget(target, okTextId, messageId);
}

qint32 LastCodingCode(const CKorDoc& document)
{
    const ProjectQueries& queries = document.GetQueries();
    // Looks for the highest action among the codings that have a code. With action 5 on code 12,
    // action 9 on code 0 and action 7 on code 30, the second is skipped and the result is 30. On
    // equal actions the coding met first wins, and without a coded coding the result is 0.
    qint32 lastAction = 0;
    qint32 code = 0;
    for (const qint32 key : queries.Keys(ObjectKind::Codings)) {
        const qint32 action = queries.IntValue(ObjectKind::Codings, key, kCodingActionField);
        const qint32 codingCode = queries.IntValue(ObjectKind::Codings, key, CodingField::Code);
        // The test for code 0 lets the first coded coding in whatever its action value, even one
        // that is not above the starting 0.
        if (codingCode != 0 && (code == 0 || action > lastAction)) {
            lastAction = action;
            code = codingCode;
        }
    }
    return code;
}

std::span<const ContextCommands::Row> ContextCommands::ElsewhereRows()
{
    namespace Menu = ContextMenuId;
    namespace Rule = ContextRule;
    // These rows have no handler and only give commands their places, so that Composed treats them
    // like the others. The conditions for making and deleting a category variable are opposites,
    // so a code's menu offers at most one of the two.
    static const Row kRows[] = {
        {.id = TreeCommand::ImportDocuments,
         .run = nullptr,
         .places = {{Menu::DocumentsRoot, 1, 4}, {Menu::DocumentGroup, 1, 4}}},
        {.id = ID_OBJ_TEXTGROUP_PREPROCESSOR, .run = nullptr, .places = {{Menu::DocumentGroup, 1, 3}}},
        {.id = ID_OBJ_PROPERTIES, .run = nullptr, .places = {{Menu::Document, 4, 4}}},
        {.id = TableCommand::ImportCodeVariables,
         .run = nullptr,
         .places = {{Menu::CodeSystemRoot, 5, 6}, {Menu::Code, 5, 4, Rule::FromTree | Rule::NotSeveral}}},
        {.id = ID_OBJ_WORD_CATVAR_MAKE,
         .run = nullptr,
         .places = {{Menu::Code, 2, 6, Rule::NoCategoryVariable | Rule::NotSeveralInList}}},
        {.id = ID_OBJ_WORD_CATVAR_DELETE,
         .run = nullptr,
         .places = {{Menu::Code, 2, 7, Rule::CategoryVariable | Rule::NotSeveralInList}}},
        {.id = ID_OBJ_WORD_INTERSECTION, .run = nullptr, .places = {{Menu::Code, 2, 9, Rule::NotSeveralInList}}},
        {.id = ID_WORD_CODE2TOOLBAR, .run = nullptr, .places = {{Menu::Code, 2, 10}, {Menu::CodeSetMember, 2, 4}}},
        {.id = ID_OBJ_MEMO_COPY, .run = nullptr, .places = {{Menu::Memo, 4, 1}}},
        {.id = ID_OBJ_MEMO_CONVERT, .run = nullptr, .places = {{Menu::Memo, 4, 2}}},
        {.id = ID_OBJ_SEGMENTS_LOGIC_EDIT,
         .run = nullptr,
         .places = {{Menu::RetrievedSegments, 1, 1}, {Menu::SegmentText, 1, 1}}},
        {.id = ID_OBJ_SEGMENTS_CODE,
         .run = nullptr,
         .places = {{Menu::RetrievedSegments, 4, 1}, {Menu::SegmentText, 4, 1}}},
        {.id = ID_OBJ_SEGMENTS_CODE_NEW,
         .run = nullptr,
         .places = {{Menu::RetrievedSegments, 4, 2}, {Menu::SegmentText, 4, 2}}},
        {.id = ID_QNT_WORDS_TO_CATEGORY,
         .run = nullptr,
         .places = {{Menu::WordList, 2, 1, Rule::NotOverview | Rule::DictionaryCategory}}},
        {.id = ID_CODE_WITH_LAST_CODE,
         .run = nullptr,
         .places = {{Menu::ParagraphMargin, 1, 1},
                    {Menu::TextMargin1, 1, 1},
                    {Menu::TextMargin2, 1, 1},
                    {Menu::TextMargin3, 1, 1}}},
        {.id = FormatCommand::EditText, .run = nullptr, .places = {{Menu::ParagraphMargin, 2, 1}}},
        {.id = ID_OBJ_MEDIAMARK_DELETE, .run = nullptr, .places = {{Menu::MediaMark, 2, 1}}},
    };
    return kRows;
}

QList<ContextMenuItem> ContextMenuItems(int menuId)
{
    // An id without places gives an empty list, on which ShowMenu opens nothing.
    return Composed().items.value(menuId);
}

int ContextCommandTextOn(qint32 kind, int command)
{
    // Matches on the shown id, so that a row displayed under another command's id supplies that
    // command's text. The first match wins; 0 means no text is set for this kind.
    for (const ContextCommands::Row* row : ContextCommands::Rows())
        if (ShownId(*row) == command)
            for (const ContextCommands::KindText& text : row->texts)
                if (text.kind == kind)
                    return text.textId;
    return 0;
}

void HideStraySeparators(const QList<QAction*>& actions)
{
    QAction* pending = nullptr;   // the first separator since the last shown command
    bool afterCommand = false;
    for (QAction* action : actions) {
        if (action->isSeparator()) {
            // Each separator is hidden first and shown again only once a visible command follows
            // it. From separator, A, separator, separator, B, separator there remain A, the first
            // separator after it, and B. Those at the start never become pending, and the one at
            // the end finds no command after it.
            action->setVisible(false);
            if (afterCommand && !pending)
                pending = action;
        } else if (action->isVisible()) {
            if (pending)
                pending->setVisible(true);
            pending = nullptr;
            afterCommand = true;
        }
    }
}

int ContextMenuFor(qint32 kind, qint32 item, qint32 sender, int selectedCount, bool codingHasCode)
{
    // A result of 0 means that no menu opens. For most kinds the kind alone decides; documents,
    // codings, memos and the document text also depend on the other arguments.
    switch (kind) {
    case ObjectKind::DocumentsRoot: return ContextMenuId::DocumentsRoot;
    case ObjectKind::DocumentGroups: return ContextMenuId::DocumentGroup;
    case ObjectKind::DocumentSetsRoot: return ContextMenuId::DocumentSetsRoot;
    case ObjectKind::DocumentSets: return ContextMenuId::DocumentSet;
    case ObjectKind::Documents:
        // Lists that select several documents offer no document menu.
        return sender == PaneControlId::DocumentTree || selectedCount <= 1 ? ContextMenuId::Document : 0;
    case ObjectKind::DocumentSetMembers: return ContextMenuId::SetMember;
    case ObjectKind::CodeSystemRoot: return ContextMenuId::CodeSystemRoot;
    case ObjectKind::Codes: return ContextMenuId::Code;
    case ObjectKind::Codings: return item != 0 && codingHasCode ? ContextMenuId::Coding : 0;
    case ObjectKind::Memos:
        // The sign of the memo's item decides: above 0 is a memo, 0 the empty memo's menu, below 0
        // the header's.
        return item > 0 ? ContextMenuId::Memo : item == 0 ? ContextMenuId::EmptyMemo : ContextMenuId::MemoHeader;
    case ObjectKind::SegmentsPane: return ContextMenuId::RetrievedSegments;
    case ObjectKind::DocumentText:
        // For the document text the item is no object id but the number of the margin clicked, 0
        // to 3.
        switch (item) {
        case 0: return ContextMenuId::ParagraphMargin;
        case 1: return ContextMenuId::TextMargin1;
        case 2: return ContextMenuId::TextMargin2;
        case 3: return ContextMenuId::TextMargin3;
        default: return 0;
        }
    case ObjectKind::WordFrequencies:
    case ObjectKind::OverviewTable: return ContextMenuId::WordList;
    case ObjectKind::MapLinks: return ContextMenuId::GeoLink;
    case ObjectKind::CodeSetsRoot: return ContextMenuId::CodeSetsRoot;
    case ObjectKind::CodeSets: return ContextMenuId::CodeSet;
    case ObjectKind::CodeSetMembers: return ContextMenuId::CodeSetMember;
    case ObjectKind::MediaMarks: return ContextMenuId::MediaMark;
    case ObjectKind::SegmentText: return ContextMenuId::SegmentText;
    default: return 0;
    }
}

void ContextCommands::OpenMenuFor(const IdListNotifyInfo& info)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    // The target is filled before the menu is chosen, because the rules, the captions and the
    // command handlers read it later. It is overwritten even when no menu opens in the end.
    m_target.kind = info.kind;
    m_target.extra = info.extra;
    m_target.item = info.itemId;
    m_target.selection = info.ids;
    m_target.point = info.point;
    m_target.sender = info.controlId;
    // The codings without an item: the stripe margin's empty space and the
    // browser's menu button.
    if (info.kind == ObjectKind::Codings && info.itemId == 0) {
        emit DisplayOptionsRequested(info.point);
        return;
    }
    const ProjectQueries& queries = document->GetQueries();
    // The row is checked before its code is read, so a coding deleted in the meantime counts as
    // having no code and gets no menu.
    const bool codingHasCode = info.kind == ObjectKind::Codings && info.itemId > 0
                               && queries.HasRow(ObjectKind::Codings, info.itemId)
                               && queries.IntValue(ObjectKind::Codings, info.itemId, CodingField::Code) != 0;
    const int menu = ContextMenuFor(info.kind, info.itemId, info.controlId, int(info.ids.size()), codingHasCode);
    if (!menu)
        return;
    ShowMenu(menu, info.point);
    if ((menu == ContextMenuId::Coding || menu == ContextMenuId::Memo) && m_views.browserAccess)
        m_views.browserAccess->RetrackStripe();
}

void ContextCommands::ShowMenu(int menuId, QPoint point)
{
    const QList<ContextMenuItem> items = ContextMenuItems(menuId);
    if (items.isEmpty())
        return;
    // A menu still open is closed before the next one is built, so that m_menu refers to one popup
    // at a time.
    CloseMenu();
    auto* menu = new QMenu(m_services.Window());
    menu->setSeparatorsCollapsible(true);
    menu->setToolTipsVisible(true);
    CCommandManager& commands = m_commands;
    for (const ContextMenuItem& item : items) {
        if (item.IsSeparator()) {
            menu->addSeparator();
            continue;
        }
        // The command id doubles as the id of its caption. This text is only the start:
        // UpdateAction may replace it, and AdjustMenu has the last word.
        QAction* action = menu->addAction(LoadString(item.command));
        action->setData(item.command);
        // Enabled, checked and text as the route gives them to menus and
        // toolbars: a command nothing carries out yet is shown, but disabled.
        commands.UpdateAction(action);
        // The id is copied into the lambda because the loop's item is gone by the time the command
        // is chosen; the command manager is held by reference and has to outlive the menu.
        ConnectPopupCommand(action, m_services.Window(), [&commands, id = item.command] { commands.Execute(id); });
    }
    // The order matters: adjusting comes after UpdateAction, so that its captions stand, and
    // before the separators are tidied, because removing items can leave separators without
    // neighbours.
    AdjustMenu(menu, menuId);
    HideStraySeparators(menu->actions());
    m_menu = menu;
    ShowPopupMenu(menu, point);
}

QMenu* ContextCommands::ShownMenu() const
{
    // A closed menu can still exist, so visibility is asked as well as the pointer.
    return m_menu && m_menu->isVisible() ? m_menu.data() : nullptr;
}

void ContextCommands::CloseMenu()
{
    if (m_menu)
        m_menu->close();
}

void ContextCommands::AdjustMenu(QMenu* menu, int menuId)
{
    CKorDoc* document = DocumentIfOpen(m_document);
    if (!document)
        return;
    // Captions by kind go in first, so that the more specific ones set below, for activation,
    // codings and the last code, can replace them.
    for (const Row* row : Rows())
        for (const KindText& text : row->texts)
            if (text.kind == m_target.kind)
                SetCommandText(m_services.Window(), menu, ShownId(*row), LoadString(text.textId));
    const QHash<QPair<int, int>, unsigned>& rules = Composed().rules;
    // The loop runs over the list as returned by actions(), a copy, so removing items from the
    // menu does not disturb it.
    for (QAction* action : menu->actions()) {
        if (action->isSeparator())
            continue;
        const int command = action->data().toInt();
        const unsigned itemRules = rules.value({menuId, command});
        if (!RulesHold(*document, itemRules, command)) {
            menu->removeAction(action);
            delete action;
        } else if (itemRules & ContextRule::ActivationCaption) {
            // A code-set member's item is its code's.
            const bool member = m_target.kind == ObjectKind::CodeSetMembers;
            SetActivationCaption(*document, menu, command, member ? qint32(ObjectKind::Codes) : m_target.kind,
                                 member ? document->GetQueries().GetCodeSetMemberCode(m_target.item) : m_target.item);
        }
    }
    // What no rule can say: captions that name another object.
    if (m_target.kind == ObjectKind::Codes && m_target.sender == PaneControlId::CodeTree)
        AdjustCodingsInsert(*document, menu);
    if (m_target.kind == ObjectKind::DocumentText)
        AdjustLastCodeItem(*document, menu);
}

bool ContextCommands::RulesHold(CKorDoc& document, unsigned rules, int command) const
{
    namespace Rule = ContextRule;
    const qint32 kind = m_target.kind;
    const qint32 item = m_target.item;
    // Only documents and codes have a tree here. Other kinds get -1, which no pane is expected to
    // send, so FromTree fails for them and NotFromTree holds.
    const qint32 tree = kind == ObjectKind::Documents ? PaneControlId::DocumentTree
                        : kind == ObjectKind::Codes   ? PaneControlId::CodeTree
                                                      : -1;
    const bool fromTree = m_target.sender == tree;
    const bool several = m_target.selection.size() >= 2;
    // The code the code conditions ask about: a code-set member's own.
    const auto code = [&] {
        return kind == ObjectKind::CodeSetMembers ? document.GetQueries().GetCodeSetMemberCode(item) : item;
    };
    // Whether the code is a variable (categorical: a categorical one).
    const auto variable = [&](bool categorical) {
        return document.GetQueries().IntValue(ObjectKind::Codes, code(),
                                              categorical ? CodeField::CatVariable : CodeField::Variable) != 0;
    };
    // A condition is evaluated only when its bit is set, which spares the queries for rules an
    // item does not have. All set rules must hold: FromTree with NotSeveral needs the tree and
    // fewer than two selected ids, whereas NotSeveralInList lets the tree pass with any number.
    const auto fails = [rules](unsigned rule, auto&& holds) { return (rules & rule) && !holds(); };
    if (fails(Rule::FromTree, [&] { return fromTree; }) || fails(Rule::NotFromTree, [&] { return !fromTree; })
        || fails(Rule::NotSeveral, [&] { return !several; })
        || fails(Rule::NotSeveralInList, [&] { return fromTree || !several; }))
        return false;
    if (fails(Rule::BrowserSelection, [&] { return BrowserHasSelection(); })
        || fails(Rule::ModelerOpen, [&] { return !ModelEditorClosed(); })
        || fails(Rule::FromCodingStripe, [&] { return m_target.sender == PaneControlId::CodingStripe; })
        || fails(Rule::CopiedCode, [&] { return m_clipboard.copiedCode != 0; })
        || fails(Rule::RememberedMemo, [&] {
               // A remembered memo may have been deleted since, so its row is checked too and not
               // just its id.
               const qint32 memo = m_clipboard.memoToInsert;
               return memo && document.GetQueries().HasRow(ObjectKind::Memos, memo);
           }))
        return false;
    // The code conditions go through code(), so on a code-set member they test the code behind it
    // and not the member's own id.
    if (fails(Rule::Subcodes, [&] {
            QList<qint32> children;
            return document.GetQueries().GetChildCodes(code(), children) && !children.isEmpty();
        })
        || fails(Rule::CodeCodings, [&] { return document.GetCodeFrequency(code(), false) != 0; })
        || fails(Rule::NoVariable, [&] { return !variable(false); })
        || fails(Rule::Variable, [&] { return variable(false); })
        || fails(Rule::NoCategoryVariable, [&] { return !variable(true); })
        || fails(Rule::CategoryVariable, [&] { return variable(true); })
        || fails(Rule::OrdinaryCode, [&] { return !document.IsSpecialCode(code()); })
        // The lists offer the special codes' colours too.
        || fails(Rule::OrdinaryCodeInTree, [&] { return !fromTree || !document.IsSpecialCode(code()); })
        // A list never makes a variable of a special code; the tree does.
        || fails(Rule::OrdinaryCodeInList, [&] { return fromTree || !document.IsSpecialCode(code()); }))
        return false;
    if (fails(Rule::DocumentLink, [&] {
            QString links[3];
            // An absent document leaves the links empty: the menu offers none.
            static_cast<void>(document.GetDocumentSourceInfo(item, links[0], links[1], links[2]));
            // The command's index in kExternalLinkCommands picks one of the three links, so this
            // rule fits only commands listed there.
            return !links[CommandIndex(kExternalLinkCommands, command)].isEmpty();
        }))
        return false;
    // Words go into the dictionary window's selected category only; the
    // go-list's words are dictionary entries, not stop words.
    return !fails(Rule::NotOverview, [&] { return kind != ObjectKind::OverviewTable; })
           && !fails(Rule::DictionaryCategory, [&] {
                  // Both the window and a selected category are needed; a closed dictionary window
                  // fails the rule.
                  const CQntDicDlg* dictionary = m_queries.DictionaryWindow();
                  return dictionary && dictionary->GetSelectedId() != 0;
              })
           && !fails(Rule::NotGoList, [&] {
                  const ObjectListWindow* words = m_queries.WordListWindow();
                  return !(words && words->Mode() == 1);
              });
}

bool ContextCommands::ModelEditorClosed() const
{
    return !m_queries.ModelEditorOpen();
}

bool ContextCommands::BrowserHasSelection() const
{
    return m_views.browserAccess && m_views.browserAccess->HasSelection();
}

void ContextCommands::SetActivationCaption(CKorDoc& document, QMenu* menu, int command, qint32 kind, qint32 id)
{
    // The caption names what a click will do, not the present state: an activated object shows the
    // text for deactivating.
    const int text = document.IsActivated(kind, id) ? AppText::Deactivate : AppText::Activate;
    SetCommandText(m_services.Window(), menu, command, LoadString(text));
}

void ContextCommands::AdjustCodingsInsert(CKorDoc& document, QMenu* menu)
{
    const qint32 item = m_target.item;
    const qint32 source = m_clipboard.codingsSource;
    // The insert item needs a remembered source that still exists, has codings and is not the
    // clicked code itself. With source 12, a menu on code 15 offers it, while one on code 12 does
    // not.
    if (source && source != item && HasCode(document.GetQueries(), source)
        && document.GetCodeFrequency(source, false) > 0) {
        const int caption = m_clipboard.codingsCopy ? AppText::InsertCopiedCodings : AppText::InsertMovedCodings;
        SetCommandText(m_services.Window(), menu, ID_OBJ_WORD_CODESINSERT,
                       LoadString(caption).arg(document.GetQueries().Title(ObjectKind::Codes, source)));
    } else {
        // A remembered code that is gone is forgotten.
        if (source && !HasCode(document.GetQueries(), source))
            m_clipboard.codingsSource = 0;
        // The item also goes when the source is the clicked code or has no codings, but then the
        // source stays remembered, and a later menu on another code can offer it again.
        RemoveCommand(menu, ID_OBJ_WORD_CODESINSERT);
    }
}

void ContextCommands::AdjustLastCodeItem(CKorDoc& document, QMenu* menu)
{
    // The code is looked up afresh for each menu, which reads all codings; a result of 0 takes the
    // item out, as there is no title to put in its caption.
    const qint32 code = LastCodingCode(document);
    if (code)
        SetCommandText(m_services.Window(), menu, ID_CODE_WITH_LAST_CODE,
                       LoadString(AppText::CodeWithLastCode).arg(document.GetQueries().Title(ObjectKind::Codes, code)));
    else
        RemoveCommand(menu, ID_CODE_WITH_LAST_CODE);
}
