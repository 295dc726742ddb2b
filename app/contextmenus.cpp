// The context menus: their items, the menu of a node, and the adjustments
// to the node a menu is opened on.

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
#include "foundation/stringstore.h"
#include "foundation/uiservices.h"
#include "panes/objectlistwindow.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"
#include "ui/popupmenu.h"

#include <QAction>
#include <QMenu>

#include <initializer_list>

namespace {

constexpr int kSeparator = 0;
constexpr qint32 kCodingActionField = 1;   // TAID of a coding: the id of its action's first coding

/// The retrieved segments' weight filter, order and batch coding.
constexpr std::initializer_list<int> kSegmentsCommands = {
    ID_OBJ_SEGMENTS_LOGIC_EDIT, kSeparator, ID_OBJ_SEGMENTS_SORT_1, ID_OBJ_SEGMENTS_SORT_2, ID_OBJ_SEGMENTS_SORT_3,
    kSeparator, ID_OBJ_SEGMENTS_SUBWORDS, ID_OBJ_SEGMENTS_WEIGHT, ID_OBJ_SEGMENTS_WEIGHT_EDIT, kSeparator,
    ID_OBJ_SEGMENTS_CODE, ID_OBJ_SEGMENTS_CODE_NEW, ID_OBJ_SEGMENTS_CODINGS};

struct MenuDefinition {
    int id;
    std::initializer_list<int> commands;
};

// Separators mark groups; one that no shown command follows is hidden
// (HideStraySeparators), so the adjustments below remove commands only.
const MenuDefinition kMenus[] = {
    {ContextMenuId::DocumentsRoot,
     {ID_OBJ_TEXTGROUPS_NEW,
      ID_NEW_MEDIATEXT,
      ID_TEXTGROUPS_EXCELIMP,
      TreeCommand::ImportDocuments,
      kSeparator,
      ID_OBJ_TEXTGROUPS_CODINGS,
      ID_OBJ_TEXTGROUPS_MEMOS,
      ID_OBJ_TEXTGROUPS_TEXTS,
      ID_QNT_CODE,
      kSeparator,
      ID_OBJ_TEXTGROUPS_ACTIVATE,
      ID_OBJ_TEXTGROUPS_DEACTIVATE,
      ID_OBJ_TEXTGROUPS_INVERT,
      ID_OBJ_ACTIVATE_LOGIK,
      kSeparator,
      ID_OBJ_SORT,
      ID_OBJ_SORTUP,
      kSeparator,
      ID_OBJ_PROJECT_MEMO,
      kSeparator,
      ID_OBJ_TEXTGROUPS_EXPORT,
      ID_OBJ_TEXTGROUPS_IMPORT}},
    {ContextMenuId::DocumentGroup,
     {ID_OBJ_TEXTGROUP_NEW,
      ID_NEW_MEDIATEXT,
      ID_OBJ_TEXTGROUP_PREPROCESSOR,
      TreeCommand::ImportDocuments,
      kSeparator,
      ID_OBJ_TEXTGROUP_CODINGS,
      ID_OBJ_TEXTGROUP_MEMOS,
      ID_OBJ_TEXTGROUP_TEXTS,
      ID_OBJ_TEXT_GEOLINKS,
      ID_QNT_CODE,
      kSeparator,
      ID_OBJ_TEXTGROUP_ACTIVATE,
      ID_OBJ_TEXTGROUP_DEACTIVATE,
      kSeparator,
      ID_OBJ_SORT,
      ID_OBJ_SORTUP,
      ID_OBJ_TEXTGROUP_RENAME,
      ID_OBJ_TEXTGROUP_DELETE,
      kSeparator,
      ID_OBJ_TEXTGROUP_MEMO,
      kSeparator,
      ID_OBJ_TEXTGROUP_EXPORT,
      ID_OBJ_TEXTGROUP_IMPORT,
      ID_OBJ_TEXTGROUP_2MODELER}},
    {ContextMenuId::DocumentSetsRoot,
     {ID_OBJ_SETS_NEW, kSeparator, ID_OBJ_SETS_ACTIVATE, ID_OBJ_SETS_DEACTIVATE, kSeparator, ID_OBJ_SETS_CODINGS,
      ID_OBJ_SETS_MEMOS, ID_OBJ_SETS_TEXTS, ID_QNT_CODE, kSeparator, ID_OBJ_SORT}},
    {ContextMenuId::DocumentSet,
     {ID_OBJ_SET_ACTIVATE, ID_OBJ_SET_DEACTIVATE, kSeparator, ID_OBJ_SET_CODINGS, ID_OBJ_SET_MEMOS, ID_OBJ_SET_TEXTS,
      ID_QNT_CODE, kSeparator, ID_OBJ_SORT, ID_OBJ_SET_RENAME, ID_OBJ_SET_DELETE, kSeparator, ID_OBJ_SET_MEMO,
      ID_OBJ_SET_2MODELER}},
    {ContextMenuId::Document,
     {ID_OBJ_TEXT_OPEN,     ID_OBJ_TEXT_OPENTAB,  kSeparator,           ID_OBJ_TEXT_CODINGS, ID_OBJ_TEXT_MEMOS,
      ID_OBJ_TEXT_TEXTS,    ID_OBJ_TEXT_GEOLINKS, ID_QNT_CODE,          kSeparator,          ID_OBJ_TEXT_MEMO,
      ID_OBJ_TEXT_SETCOLOR, kSeparator,           ID_OBJ_TEXT_ACTIVATE, ID_OBJ_TEXT_RENAME,  ID_OBJ_TEXT_DELETE,
      ID_OBJ_PROPERTIES,    ID_TEXT_EXTLINK1,     ID_TEXT_EXTLINK2,     ID_TEXT_EXTLINK3,    kSeparator,
      ID_OBJ_TEXT_EXPORT,   ID_OBJ_TEXT_IMPORT,   kSeparator,           ID_OBJ_TEXT_2MODELER}},
    {ContextMenuId::SetMember,
     {ID_OBJ_TEXTLINK_OPEN, ID_OBJ_TEXT_OPENTAB, kSeparator, ID_OBJ_TEXTLINK_CODINGS, ID_OBJ_TEXTLINK_MEMOS,
      ID_OBJ_TEXTLINK_TEXTS, ID_OBJ_TEXT_GEOLINKS, ID_QNT_CODE, kSeparator, ID_OBJ_TEXTLINK_MEMO,
      ID_OBJ_TEXTLINK_ACTIVATE, ID_OBJ_TEXTLINK_DELETE}},
    {ContextMenuId::CodeSystemRoot,
     {ID_OBJ_CODESYS_NEW,
      kSeparator,
      ID_OBJ_CODESYS_ACTIVATE,
      ID_OBJ_CODESYS_DEACTIVATE,
      ID_OBJ_CODESYS_INVERT,
      ID_OBJ_ACTIVATECODES_LOGIK,
      kSeparator,
      ID_OBJ_CODESYS_CODINGS,
      ID_OBJ_CODESYS_MEMOS,
      kSeparator,
      ID_OBJ_SORT,
      ID_OBJ_SORTUP,
      ID_OBJ_WORD_INSERT,
      kSeparator,
      ID_OBJ_CODESYS_SAVE,
      ID_OBJ_CODESYS_OPEN,
      ID_OBJ_CODESYS_EXPORT,
      ID_OBJ_CODESYS_IMPORT,
      ID_CODES_EXCELIMP,
      TableCommand::ImportCodeVariables}},
    {ContextMenuId::Code,
     {ID_OBJ_WORD_CODE,
      ID_OBJ_WORD_ACTIVATE,
      kSeparator,
      ID_OBJ_WORD_CODINGS,
      ID_OBJ_WORD_MEMOS,
      ID_OBJ_WORD_SUBCODES,
      ID_OBJ_WORD_VAR_MAKE,
      ID_OBJ_WORD_VAR_DELETE,
      ID_OBJ_WORD_CATVAR_MAKE,
      ID_OBJ_WORD_CATVAR_DELETE,
      ID_WORD_CROSSTABS,
      ID_OBJ_WORD_INTERSECTION,
      ID_WORD_CODE2TOOLBAR,
      kSeparator,
      ID_OBJ_WORD_MEMO,
      ID_OBJ_WORD_IMAGE_0,
      ID_OBJ_WORD_EDITALIAS,
      ID_OBJ_WORD_RENAME,
      ID_OBJ_WORD_DELETE,
      ID_OBJ_SORT,
      kSeparator,
      ID_OBJ_WORD_CODESCOPY,
      ID_OBJ_WORD_CODESMOVE,
      ID_OBJ_WORD_CODESINSERT,
      ID_OBJ_WORD_2MODELER,
      kSeparator,
      ID_OBJ_WORD_NEW,
      ID_OBJ_WORD_COPY,
      ID_OBJ_WORD_INSERT,
      TableCommand::ImportCodeVariables}},
    {ContextMenuId::Coding,
     {ID_OBJ_CODING_SHOWCODE, kSeparator, ID_OBJ_CODING_RECODE, kSeparator, ID_OBJ_CODING_WEIGHT, ID_OBJ_CODING_COMMENT,
      kSeparator, ID_OBJ_CODING_2MODELER, kSeparator, ID_OBJ_CODING_DELETE}},
    {ContextMenuId::Memo,
     {ID_OBJ_MEMO_OPEN, kSeparator, ID_OBJ_MEMO_DELETE, kSeparator, ID_OBJ_MEMO_2MODELER, kSeparator, ID_OBJ_MEMO_COPY,
      ID_OBJ_MEMO_CONVERT}},
    {ContextMenuId::EmptyMemo, {ID_OBJ_MEMO_NEW, kSeparator, ID_OBJ_MEMO_INSERT}},
    {ContextMenuId::MemoHeader, {ID_OBJ_MEMO_NEW}},
    {ContextMenuId::RetrievedSegments, kSegmentsCommands},
    // A selection in the segments' text offers what the strip does.
    {ContextMenuId::SegmentText, kSegmentsCommands},
    {ContextMenuId::WordList, {ID_QNT_INDEXTOOL, kSeparator, ID_QNT_WORDS_TO_CATEGORY, ID_QNT_EDITWORD}},
    {ContextMenuId::ParagraphMargin, {ID_CODE_WITH_LAST_CODE, kSeparator, FormatCommand::EditText}},
    {ContextMenuId::TextMargin1, {ID_CODE_WITH_LAST_CODE}},
    {ContextMenuId::TextMargin2, {ID_CODE_WITH_LAST_CODE}},
    {ContextMenuId::TextMargin3, {ID_CODE_WITH_LAST_CODE}},
    {ContextMenuId::CodeSetsRoot,
     {ID_OBJ_SETS_NEW, kSeparator, ID_OBJ_SETS_ACTIVATE, ID_OBJ_SETS_DEACTIVATE, kSeparator, ID_OBJ_SETS_CODINGS,
      ID_OBJ_SETS_MEMOS, kSeparator, ID_OBJ_SORT}},
    {ContextMenuId::CodeSet,
     {ID_OBJ_SET_ACTIVATE, ID_OBJ_SET_DEACTIVATE, kSeparator, ID_OBJ_SET_CODINGS, ID_OBJ_SET_MEMOS,
      ID_OBJ_WORD_SUBCODES, kSeparator, ID_OBJ_SORT, ID_OBJ_SET_RENAME, ID_OBJ_SET_DELETE}},
    {ContextMenuId::CodeSetMember,
     {ID_OBJ_WORD_ACTIVATE, ID_OBJ_WORD_CODE, ID_OBJ_WORD_IMAGE_0, kSeparator, ID_OBJ_WORD_CODINGS, ID_OBJ_WORD_MEMOS,
      ID_OBJ_WORD_MEMO, ID_WORD_CODE2TOOLBAR, kSeparator, ID_OBJ_WORD_VAR_MAKE, ID_OBJ_WORD_VAR_DELETE,
      ID_OBJ_WORD_2MODELER, kSeparator, ID_OBJ_WORD_DELETE}},
    {ContextMenuId::MediaMark, {ID_OBJ_CODING_COMMENT, kSeparator, ID_OBJ_MEDIAMARK_DELETE}},
    {ContextMenuId::GeoLink, {ID_OBJ_LINK_DELETE}},
};

/// A command's caption and tip for one kind of node: (kind, command, text).
struct CommandText {
    qint32 kind;
    int command;
    int textId;
};
const CommandText kCommandTexts[] = {
    {ObjectKind::DocumentsRoot, ID_OBJ_SORT, 100131},
    {ObjectKind::DocumentsRoot, ID_OBJ_SORTUP, 102002},
    {ObjectKind::DocumentGroups, ID_OBJ_SORT, 100141},
    {ObjectKind::DocumentGroups, ID_OBJ_SORTUP, 102003},
    {ObjectKind::DocumentSetsRoot, ID_OBJ_SORT, 100162},
    {ObjectKind::DocumentSetsRoot, ID_OBJ_SETS_ACTIVATE, 100156},
    {ObjectKind::DocumentSetsRoot, ID_OBJ_SETS_DEACTIVATE, 100157},
    {ObjectKind::DocumentSetsRoot, ID_OBJ_SETS_MEMOS, 100159},
    {ObjectKind::DocumentSets, ID_OBJ_SET_ACTIVATE, 100164},
    {ObjectKind::DocumentSets, ID_OBJ_SET_DEACTIVATE, 100165},
    {ObjectKind::DocumentSets, ID_OBJ_SORT, 100166},
    {ObjectKind::DocumentSets, ID_OBJ_SET_MEMOS, 100171},
    {ObjectKind::CodeSystemRoot, ID_OBJ_SORT, 100190},
    {ObjectKind::Codes, ID_OBJ_SORT, 100214},
    {ObjectKind::Codes, ID_OBJ_WORD_DELETE, 100204},
    {ObjectKind::CodeSetsRoot, ID_OBJ_SORT, 100251},
    {ObjectKind::CodeSetsRoot, ID_OBJ_SETS_ACTIVATE, 100246},
    {ObjectKind::CodeSetsRoot, ID_OBJ_SETS_DEACTIVATE, 100247},
    {ObjectKind::CodeSetsRoot, ID_OBJ_SETS_MEMOS, 100249},
    {ObjectKind::CodeSets, ID_OBJ_SET_ACTIVATE, 100252},
    {ObjectKind::CodeSets, ID_OBJ_SET_DEACTIVATE, 100253},
    {ObjectKind::CodeSets, ID_OBJ_SORT, 100254},
    {ObjectKind::CodeSets, ID_OBJ_SET_MEMOS, 100258},
    {ObjectKind::CodeSetMembers, ID_OBJ_WORD_DELETE, 100266},
};

QAction* FindCommand(QMenu* menu, int command)
{
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().toInt() == command)
            return action;
    return nullptr;
}

void RemoveCommand(QMenu* menu, int command)
{
    if (QAction* action = FindCommand(menu, command)) {
        menu->removeAction(action);
        delete action;
    }
}

void RemoveCommands(QMenu* menu, std::initializer_list<int> commands)
{
    for (int command : commands)
        RemoveCommand(menu, command);
}

// The caption of the menu now shown, also as the command's tip, so that a
// command shared by several menus carries the tip of this one.
void SetCommandText(QWidget* frame, QMenu* menu, int command, const QString& text)
{
    if (QAction* action = FindCommand(menu, command)) {
        action->setText(text);
        action->setToolTip(text);
    }
    SetCommandTooltip(frame, command, text);
}

bool HasCode(CKorDoc& document, qint32 code)
{
    return code > 0 && document.GetDatabase().HasRow(ObjectKind::Codes, code);
}

}  // namespace

qint32 LastCodingCode(const CKorDoc& document)
{
    const TopicDatabase& db = document.GetDatabase();
    QList<qint32> keys;
    db.GetAllKeys(ObjectKind::Codings, keys);
    qint32 lastAction = 0;
    qint32 code = 0;
    for (const qint32 key : keys) {
        const qint32 action = db.GetIntValue(ObjectKind::Codings, key, kCodingActionField);
        const qint32 codingCode = db.GetIntValue(ObjectKind::Codings, key, CodingField::Code);
        if (codingCode != 0 && (code == 0 || action > lastAction)) {
            lastAction = action;
            code = codingCode;
        }
    }
    return code;
}

QList<ContextMenuItem> ContextMenuItems(int menuId)
{
    for (const MenuDefinition& menu : kMenus)
        if (menu.id == menuId) {
            QList<ContextMenuItem> items;
            for (int command : menu.commands)
                items.append(ContextMenuItem{command});
            return items;
        }
    return {};
}

void HideStraySeparators(const QList<QAction*>& actions)
{
    QAction* pending = nullptr;   // the first separator since the last shown command
    bool afterCommand = false;
    for (QAction* action : actions) {
        if (action->isSeparator()) {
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
        return item > 0 ? ContextMenuId::Memo : item == 0 ? ContextMenuId::EmptyMemo : ContextMenuId::MemoHeader;
    case ObjectKind::SegmentsPane: return ContextMenuId::RetrievedSegments;
    case ObjectKind::DocumentText:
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
    const TopicDatabase& db = document->GetDatabase();
    const bool codingHasCode = info.kind == ObjectKind::Codings && info.itemId > 0
                               && db.HasRow(ObjectKind::Codings, info.itemId)
                               && db.GetIntValue(ObjectKind::Codings, info.itemId, CodingField::Code) != 0;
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
        QAction* action = menu->addAction(LoadString(item.command));
        action->setData(item.command);
        // Enabled, checked and text as the route gives them to menus and
        // toolbars: a command nothing carries out yet is shown, but disabled.
        commands.UpdateAction(action);
        ConnectPopupCommand(action, m_services.Window(), [&commands, id = item.command] { commands.Execute(id); });
    }
    AdjustMenu(menu, menuId);
    HideStraySeparators(menu->actions());
    m_menu = menu;
    ShowPopupMenu(menu, point);
}

QMenu* ContextCommands::ShownMenu() const
{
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
    for (const CommandText& text : kCommandTexts)
        if (text.kind == m_target.kind)
            SetCommandText(m_services.Window(), menu, text.command, LoadString(text.textId));
    struct KindAdjuster {
        qint32 kind;
        void (ContextCommands::*adjust)(CKorDoc&, QMenu*, int);
    };
    // The items each node kind shows or names after its state.
    static constexpr KindAdjuster kAdjusters[] = {
        {ObjectKind::DocumentGroups, &ContextCommands::AdjustModelerItem},
        {ObjectKind::DocumentSets, &ContextCommands::AdjustModelerItem},
        {ObjectKind::Documents, &ContextCommands::AdjustDocumentMenu},
        {ObjectKind::DocumentSetMembers, &ContextCommands::AdjustSetMemberMenu},
        {ObjectKind::CodeSystemRoot, &ContextCommands::AdjustCodeSystemMenu},
        {ObjectKind::Codes, &ContextCommands::AdjustCodeMenu},
        {ObjectKind::Codings, &ContextCommands::AdjustCodingMenu},
        {ObjectKind::Memos, &ContextCommands::AdjustMemoMenu},
        {ObjectKind::DocumentText, &ContextCommands::AdjustTextMarginMenu},
        {ObjectKind::WordFrequencies, &ContextCommands::AdjustWordListMenu},
        {ObjectKind::OverviewTable, &ContextCommands::AdjustWordListMenu},
        {ObjectKind::CodeSetMembers, &ContextCommands::AdjustCodeSetMemberMenu},
    };
    for (const KindAdjuster& adjuster : kAdjusters)
        if (adjuster.kind == m_target.kind) {
            (this->*adjuster.adjust)(*document, menu, menuId);
            return;
        }
}

bool ContextCommands::ModelEditorClosed() const
{
    return !m_queries.modelEditorOpen || !m_queries.modelEditorOpen();
}

bool ContextCommands::BrowserHasSelection() const
{
    return m_views.browserAccess && m_views.browserAccess->HasSelection();
}

void ContextCommands::SetActivationCaption(CKorDoc& document, QMenu* menu, int command, qint32 kind, qint32 id)
{
    const int text = document.IsActivated(kind, id) ? AppText::Deactivate : AppText::Activate;
    SetCommandText(m_services.Window(), menu, command, LoadString(text));
}

void ContextCommands::AdjustModelerItem(CKorDoc&, QMenu* menu, int)
{
    if (ModelEditorClosed())
        RemoveCommand(menu,
                      m_target.kind == ObjectKind::DocumentGroups ? ID_OBJ_TEXTGROUP_2MODELER : ID_OBJ_SET_2MODELER);
}

void ContextCommands::AdjustDocumentMenu(CKorDoc& document, QMenu* menu, int)
{
    const qint32 item = m_target.item;
    if (m_target.sender == PaneControlId::DocumentTree) {
        SetActivationCaption(document, menu, ID_OBJ_TEXT_ACTIVATE, ObjectKind::Documents, item);
    } else {
        RemoveCommands(menu, {ID_OBJ_TEXT_ACTIVATE, ID_OBJ_TEXT_RENAME, ID_OBJ_TEXT_DELETE, ID_OBJ_TEXT_TEXTS,
                              ID_OBJ_TEXT_EXPORT, ID_OBJ_TEXT_IMPORT, ID_QNT_CODE});
    }
    if (ModelEditorClosed())
        RemoveCommand(menu, ID_OBJ_TEXT_2MODELER);
    QString links[3];
    // An absent document leaves the links empty: the menu offers none.
    static_cast<void>(document.GetDocumentSourceInfo(item, links[0], links[1], links[2]));
    for (int i = 0; i < 3; ++i)
        if (links[i].isEmpty())
            RemoveCommand(menu, kExternalLinkCommands[i]);
}

void ContextCommands::AdjustSetMemberMenu(CKorDoc& document, QMenu* menu, int)
{
    SetActivationCaption(document, menu, ID_OBJ_TEXTLINK_ACTIVATE, ObjectKind::DocumentSetMembers, m_target.item);
}

void ContextCommands::AdjustCodeSystemMenu(CKorDoc&, QMenu* menu, int)
{
    if (!m_clipboard.copiedCode)
        RemoveCommand(menu, ID_OBJ_WORD_INSERT);
}

void ContextCommands::RemoveVariableCommands(CKorDoc& document, QMenu* menu, qint32 code)
{
    const ProjectQueries& queries = document.GetQueries();
    RemoveCommand(menu, queries.IntValue(ObjectKind::Codes, code, CodeField::Variable) ? ID_OBJ_WORD_VAR_MAKE
                                                                                        : ID_OBJ_WORD_VAR_DELETE);
    RemoveCommand(menu, queries.IntValue(ObjectKind::Codes, code, CodeField::CatVariable) ? ID_OBJ_WORD_CATVAR_MAKE
                                                                                           : ID_OBJ_WORD_CATVAR_DELETE);
}

void ContextCommands::AdjustCodeMenu(CKorDoc& document, QMenu* menu, int)
{
    const qint32 item = m_target.item;
    const int selected = int(m_target.selection.size());
    const auto hasSubcodes = [&](qint32 code) {
        QList<qint32> children;
        return document.GetChildCodes(code, children) && !children.isEmpty();
    };
    if (m_target.sender == PaneControlId::CodeTree) {
        AdjustCodeTreeMenu(document, menu);
        RemoveVariableCommands(document, menu, item);
        if (!hasSubcodes(item))
            RemoveCommand(menu, ID_WORD_CROSSTABS);
        RemoveCommand(menu, ID_OBJ_WORD_EDITALIAS);
    } else if (selected <= 1) {
        RemoveVariableCommands(document, menu, item);
        RemoveCommands(menu, {ID_OBJ_WORD_CODESCOPY, ID_OBJ_WORD_CODESMOVE, ID_OBJ_WORD_CODESINSERT,
                              ID_OBJ_WORD_RENAME, ID_OBJ_WORD_NEW, ID_OBJ_SORT});
        if (!BrowserHasSelection())
            RemoveCommand(menu, ID_OBJ_WORD_CODE);
        RemoveCommand(menu, ID_OBJ_WORD_ACTIVATE);
        if (!hasSubcodes(item))
            RemoveCommand(menu, ID_WORD_CROSSTABS);
    } else {
        RemoveCommands(
            menu, {ID_OBJ_WORD_VAR_MAKE, ID_OBJ_WORD_VAR_DELETE, ID_OBJ_WORD_CATVAR_MAKE, ID_OBJ_WORD_CATVAR_DELETE,
                   ID_OBJ_WORD_CODESCOPY, ID_OBJ_WORD_CODESMOVE, ID_OBJ_WORD_CODESINSERT, ID_OBJ_WORD_RENAME,
                   ID_OBJ_WORD_NEW, ID_OBJ_SORT, ID_OBJ_WORD_CODE, ID_OBJ_WORD_ACTIVATE, ID_OBJ_WORD_MEMO,
                   ID_OBJ_WORD_INTERSECTION, ID_OBJ_WORD_COPY, ID_OBJ_WORD_CODINGS, ID_OBJ_WORD_MEMOS,
                   ID_WORD_CROSSTABS, ID_OBJ_WORD_SUBCODES});
    }
    if (ModelEditorClosed() || selected >= 2)
        RemoveCommand(menu, ID_OBJ_WORD_2MODELER);
    if (!m_clipboard.copiedCode || selected >= 2)
        RemoveCommand(menu, ID_OBJ_WORD_INSERT);
    // Variables of codes come in below the one code of the tree clicked.
    if (m_target.sender != PaneControlId::CodeTree || selected >= 2)
        RemoveCommand(menu, TableCommand::ImportCodeVariables);
}

void ContextCommands::AdjustCodeTreeMenu(CKorDoc& document, QMenu* menu)
{
    const qint32 item = m_target.item;
    SetActivationCaption(document, menu, ID_OBJ_WORD_ACTIVATE, ObjectKind::Codes, item);
    // A code of the five special ones cannot be recoloured or renamed here.
    if (document.IsSpecialCode(item))
        RemoveCommands(menu, {ID_OBJ_WORD_IMAGE_0, ID_OBJ_WORD_RENAME});
    if (!BrowserHasSelection())
        RemoveCommand(menu, ID_OBJ_WORD_CODE);
    if (document.GetCodeFrequency(item, false) == 0)
        RemoveCommands(menu, {ID_OBJ_WORD_CODESCOPY, ID_OBJ_WORD_CODESMOVE});
    const qint32 source = m_clipboard.codingsSource;
    if (source && source != item && HasCode(document, source) && document.GetCodeFrequency(source, false) > 0) {
        const int caption = m_clipboard.codingsCopy ? AppText::InsertCopiedCodings : AppText::InsertMovedCodings;
        SetCommandText(
            m_services.Window(), menu, ID_OBJ_WORD_CODESINSERT,
            LoadString(caption).arg(document.GetDatabase().FormatRowDisplay(ObjectKind::Codes, source, false)));
    } else {
        // A remembered code that is gone is forgotten.
        if (source && !HasCode(document, source))
            m_clipboard.codingsSource = 0;
        RemoveCommand(menu, ID_OBJ_WORD_CODESINSERT);
    }
}

void ContextCommands::AdjustCodingMenu(CKorDoc&, QMenu* menu, int)
{
    if (ModelEditorClosed())
        RemoveCommand(menu, ID_OBJ_CODING_2MODELER);
    if (m_target.sender != PaneControlId::CodingStripe || !BrowserHasSelection())
        RemoveCommand(menu, ID_OBJ_CODING_RECODE);
}

void ContextCommands::AdjustMemoMenu(CKorDoc& document, QMenu* menu, int menuId)
{
    if (menuId == ContextMenuId::Memo && ModelEditorClosed()) {
        RemoveCommand(menu, ID_OBJ_MEMO_2MODELER);
    } else if (menuId == ContextMenuId::EmptyMemo) {
        const qint32 memo = m_clipboard.memoToInsert;
        if (!memo || !document.GetDatabase().HasRow(ObjectKind::Memos, memo))
            RemoveCommand(menu, ID_OBJ_MEMO_INSERT);
    }
}

void ContextCommands::AdjustTextMarginMenu(CKorDoc& document, QMenu* menu, int)
{
    const qint32 code = LastCodingCode(document);
    if (code)
        SetCommandText(m_services.Window(), menu, ID_CODE_WITH_LAST_CODE,
                       LoadString(AppText::CodeWithLastCode)
                           .arg(document.GetDatabase().FormatRowDisplay(ObjectKind::Codes, code, false)));
    else
        RemoveCommand(menu, ID_CODE_WITH_LAST_CODE);
}

void ContextCommands::AdjustWordListMenu(CKorDoc&, QMenu* menu, int)
{
    if (m_target.kind == ObjectKind::OverviewTable) {
        RemoveCommands(menu, {ID_QNT_WORDS_TO_CATEGORY, ID_QNT_EDITWORD});
        return;
    }
    // Words go into the dictionary window's selected category only.
    const CQntDicDlg* dictionary = m_queries.dictionaryWindow ? m_queries.dictionaryWindow() : nullptr;
    if (!dictionary || dictionary->GetSelectedId() == 0)
        RemoveCommand(menu, ListWindowCommand::WordsToCategory);
    // The go-list's words are dictionary entries, not stop words.
    if (const ObjectListWindow* words = m_queries.wordListWindow ? m_queries.wordListWindow() : nullptr;
        words && words->Mode() == 1)
        RemoveCommand(menu, ID_QNT_EDITWORD);
}

void ContextCommands::AdjustCodeSetMemberMenu(CKorDoc& document, QMenu* menu, int)
{
    const qint32 code = document.GetQueries().GetCodeSetMemberCode(m_target.item);
    SetActivationCaption(document, menu, ID_OBJ_WORD_ACTIVATE, ObjectKind::Codes, code);
    if (document.IsSpecialCode(code))
        RemoveCommand(menu, ID_OBJ_WORD_IMAGE_0);
    if (!BrowserHasSelection())
        RemoveCommand(menu, ID_OBJ_WORD_CODE);
    RemoveCommand(menu, document.GetQueries().IntValue(ObjectKind::Codes, code, CodeField::Variable)
                            ? ID_OBJ_WORD_VAR_MAKE
                            : ID_OBJ_WORD_VAR_DELETE);
    if (ModelEditorClosed())
        RemoveCommand(menu, ID_OBJ_WORD_2MODELER);
}
