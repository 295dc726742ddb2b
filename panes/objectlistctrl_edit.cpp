// The object list: cell editing, finding, showing, hiding and choosing
// columns, the column menu and the variables' field operations.

#include "panes/objectlistctrl.h"

#include "document/documentids.h"
#include "foundation/messageservice.h"
#include "foundation/stringstore.h"
#include "foundation/uiservices.h"
#include "panes/listheaderctrl.h"
#include "panes/listids.h"
#include "store/fielddescriptor.h"
#include "store/fieldvalue.h"
#include "store/oledate.h"
#include "store/storeids.h"
#include "ui/inplaceedit.h"
#include "ui/lineeditlimit.h"
#include "ui/richtextinputdlg.h"
#include "ui/typologytabledlg.h"

#include <QApplication>
#include <QCursor>
#include <QDialog>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>

#include <cmath>

namespace {

// In the lists of these two topics a row is itself a variable, so the row key is passed on as the
// variable's field id when a cell is edited.
bool IsVariableList(qint32 topic)
{
    return topic == ObjectKind::DocumentVariables || topic == ObjectKind::CodeVariables;
}

/// Field state bit of columns whose shown state the user may not change.
constexpr qint32 kFixedColumn = FieldState::Derived;

/// Whether a typed text is a value of the field type; empty clears and
/// texts take anything (their editor stops at what the field keeps).
bool ReadsAsValueOf(qint32 type, const QString& typed)
{
    // Blanks alone count as empty, so a cell typed over with spaces passes as a cleared one for
    // every type.
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return true;
    bool ok = false;
    switch (type) {
    case FieldType::Integer:
    // A Boolean is checked like an Integer: "7" passes, while "yes", "2.5" or a number beyond the
    // range of int does not.
    case FieldType::Boolean: text.toInt(&ok); return ok;
    case FieldType::Real: {
        QLocale c = QLocale::c();
        // The C locale takes the point as decimal sign whatever the system is set to. Without the
        // option "1,000" would read as 1000; with it the text is refused.
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        const double value = c.toDouble(text, &ok);
        return ok && std::isfinite(value);
    }
    case FieldType::DateTime: {
        double days = 0;
        return ParseDateText(text, days);
    }
    default: return true;
    }
}

/// A value of the type to show in the refusal.
QString ValueExample(qint32 type)
{
    // The cases match those of ReadsAsValueOf, and each example passes that check's rules for
    // numbers. Texts are not refused there, so they need no example.
    switch (type) {
    case FieldType::Integer: return QStringLiteral("42");
    case FieldType::Boolean: return QStringLiteral("1");
    case FieldType::Real: return QStringLiteral("2.5");
    case FieldType::DateTime: return FormatDateText(DateTimeNow());
    default: return {};
    }
}

}  // namespace

// ---------------------------------------------------------------- cell edits

CellWrite ObjectListCtrl::askVariableEdit(qint32 key, qint32 fieldId, QString& text)
{
    // Lists of other topics have no window to ask, so their edits go straight to the write.
    if (!IsVariableList(m_topic))
        return CellWrite::Stored;
    using Edit = ObjectListParent::VariableEdit;
    const auto ask = [&](Edit edit, const QString& value) {
        // Without a window these fields of a variables list cannot be changed, because the answer
        // is then NotTaken and SetCellValue stops.
        return m_parentHooks ? m_parentHooks->EditVariable(this, edit, key, value) : CellWrite::NotTaken;
    };
    switch (fieldId) {
    case VariableListField::Name: return ask(Edit::Name, text);
    // The window gets a plain number: " 1 " becomes "1", while an empty text or one that is no
    // number becomes "0".
    case VariableListField::Shown: return ask(Edit::Shown, QString::number(text.trimmed().toInt()));
    case VariableListField::DefaultValue:
    case VariableListField::Categorial: {
        // Only user variables take a default value or a categorial flag.
        RecordNotifyInfo info;
        // The variable's own record is read from the owner, as its kind and type decide and need
        // not stand in columns of the list.
        info.topic = m_topic;
        info.key = key;
        send(info);
        FieldValue kind;
        FieldValue type;
        if (!info.found || !info.row.GetFieldValue(VariableListField::Kind, kind) || kind.GetInt() != 0
            || !info.row.GetFieldValue(VariableListField::VarType, type))
            return CellWrite::NotTaken;
        if (fieldId == VariableListField::DefaultValue) {
            // The text is changed in place, so that the window and the write after it get the same
            // normalised value.
            text = FieldValue::NormaliseText(type.GetInt(), text);
            return ask(Edit::DefaultValue, text);
        }
        // A variable of any other type refuses the flag without the window being asked.
        return type.GetInt() == 1 ? ask(Edit::Categorial, text) : CellWrite::NotTaken;
    }
    // The remaining fields of a variables list are not properties the window looks after, so they
    // are written like any other cell.
    default: return CellWrite::Stored;
    }
}

// Two steps: the window of a variables list may stop the edit, then the owner writes it. The
// answer is taken from the flags the owner sets in the record.
CellWrite ObjectListCtrl::SetCellValue(qint32 key, qint32 fieldId, const QString& text)
{
    // A copy, because askVariableEdit may replace a default value by its normalised form and that
    // form must be written.
    QString value = text;
    if (const CellWrite asked = askVariableEdit(key, fieldId, value); asked != CellWrite::Stored)
        return asked;
    FieldValueNotifyInfo info;
    info.topic = m_topic;
    info.itemId = key;
    info.fieldId = fieldId;
    info.text = value;
    send(info);
    // A result wins over a refusal. With neither flag set the edit counts as not taken, which
    // brings no second editor in EndCellEdit.
    return info.result ? CellWrite::Stored : info.refused ? CellWrite::Refused : CellWrite::NotTaken;
}

bool ObjectListCtrl::HasCellEditor() const
{
    // finishEditor clears the pointer before the widget is deleted, so an editor waiting for its
    // deletion no longer counts.
    return !m_editor.isNull();
}

QWidget* ObjectListCtrl::CellEditor() const
{
    return m_editor.data();
}

// Decides for the mouse, F2, typed characters and BeginCellEdit alike. Row and column may be out
// of range, such as the -1 of an invalid index, and then give false.
bool ObjectListCtrl::IsCellEditable(int row, int column) const
{
    if (row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_columns.size())
        return false;
    const ColumnRecord& record = m_columns.at(column);
    if (!m_editingEnabled || !record.IsEditable())
        return false;
    // A variable made from a code (its colour mark) keeps its name.
    return !(IsVariableList(m_topic) && m_colourColumn >= 0 && record.fieldId == VariableListField::Name
             && RowTexts(m_model->KeyAt(row)).value(m_colourColumn).toInt() > 0);
}

void ObjectListCtrl::BeginCellEdit(int row, int column)
{
    if (row < 0 || row >= m_model->rowCount() || column < 0 || column >= m_columns.size())
        return;
    // A text still open in another cell is written first. The key and the column record are taken
    // after this, since the write may change the list.
    CloseCellEditor(true);
    const ColumnRecord& record = m_columns.at(column);
    const qint32 key = m_model->KeyAt(row);
    // A cell that takes no edit turns the double click into a request to open the object, with the
    // field clicked, the modifier keys and the selected rows.
    if (!IsCellEditable(row, column)) {
        IdListNotifyInfo info(RequestCode::OpenItem);
        info.itemId = key;
        info.extra = record.fieldId;
        info.kind = m_topic;
        info.modifierKeys = GetModifierKeys();
        // A null point means that no click led here, so the cursor's place stands in for it.
        info.point = m_clickPoint.isNull() ? QCursor::pos() : m_clickPoint;
        info.ids = SelectedIds();
        send(info);
        return;
    }
    scrollTo(m_model->index(row, column));
    const QString text = RowTexts(key).value(column);
    // No editor is needed for a boolean. An empty cell text counts as off, so it is written as
    // "1", and any other text is written as "0".
    if (record.type == FieldType::Boolean) {
        // A refused toggle has been told; the cell shows the stored value.
        static_cast<void>(SetCellValue(key, record.fieldId, text.isEmpty() ? QStringLiteral("1") : QStringLiteral("0")));
        m_model->Invalidate(key);
        return;
    }
    openEditor(row, column);
}

// Places a combo box or a line edit over the cell and connects it to the two slots that carry the
// edit on: EndCellEdit when the text changed, MoveCellEditor when it did not. The caller checks
// that row and column exist.
void ObjectListCtrl::openEditor(int row, int column, const QString* shown)
{
    // Drops an open editor without writing its text. It has to come before the new cell is noted,
    // because it sets m_editRow and m_editColumn back to -1.
    finishEditor();
    const ColumnRecord& record = m_columns.at(column);
    const qint32 key = m_model->KeyAt(row);
    m_editRow = row;
    m_editColumn = column;
    m_editText = RowTexts(key).value(column);
    const QModelIndex index = m_model->index(row, column);
    // Scrolled first, since visualRect gives the cell's place in the view as it stands now.
    scrollTo(index);
    QRect rect = visualRect(index);
    // The editor may be wider than a narrow column: a text of 100 pixels in a row 20 high gets at
    // least 100 + 2 * 20 = 140 pixels.
    const int minWidth = fontMetrics().horizontalAdvance(m_editText) + 2 * rect.height();
    rect.setWidth(std::max(rect.width(), minWidth));
    // Both must agree: the column's own categorial mark and the setting of the whole list.
    // Otherwise a plain line edit opens.
    if (record.categorial && m_categorialCombo) {
        auto* combo = new CInplaceCombo(this, rect.width());
        DistinctValuesNotifyInfo values;
        values.topic = m_topic;
        values.fieldId = record.fieldId;
        send(values);
        QStringList items = values.values;
        items.sort(Qt::CaseInsensitive);
        combo->addItems(items);
        // One row more than there are values, up to the limit: five values ask for six rows.
        combo->setMaxVisibleItems(std::min(int(items.size()) + 1, ListLimit::MaxComboRows));
        // 0 units means that no text field sets a bound, so the editor is left without a limit.
        if (const qsizetype units = editedUnits(key, column))
            LimitLineEdit(combo->lineEdit(), units);
        // The editor works on m_editText, and EndCellEdit takes the typed text from there. The
        // member must therefore outlive the editor.
        combo->SetTarget(&m_editText, nullptr);
        connect(combo, &CInplaceCombo::changed, this, &ObjectListCtrl::EndCellEdit);
        connect(combo, &CInplaceCombo::unchanged, this, &ObjectListCtrl::MoveCellEditor);
        m_editor = combo;
        m_editorIsCombo = true;
    } else {
        auto* edit = new CInplaceEdit(this, rect.width());
        if (const qsizetype units = editedUnits(key, column))
            LimitLineEdit(edit, units);
        edit->SetTarget(&m_editText, nullptr);
        connect(edit, &CInplaceEdit::changed, this, &ObjectListCtrl::EndCellEdit);
        connect(edit, &CInplaceEdit::unchanged, this, &ObjectListCtrl::MoveCellEditor);
        m_editor = edit;
        m_editorIsCombo = false;
    }
    if (shown) {
        // Typed text: the caret stays behind it, nothing selected.
        if (auto* line = qobject_cast<QLineEdit*>(m_editor.data()))
            line->setText(*shown);
        else if (auto* combo = qobject_cast<QComboBox*>(m_editor.data()))
            combo->setEditText(*shown);
    }
    // Key presses in a combo box go to its inner line edit, so that one is watched as well;
    // otherwise Tab would pass by the filter there.
    m_editor->installEventFilter(this);
    if (auto* combo = qobject_cast<QComboBox*>(m_editor.data()); combo && combo->lineEdit())
        combo->lineEdit()->installEventFilter(this);
    m_editor->setGeometry(rect);
    m_editor->show();
    m_editor->setFocus();
    viewport()->update();
}

// Closes the editor without writing and may be called when none is open. It also runs from inside
// the editor's own signals, which decides the order and the late deletion below.
void ObjectListCtrl::finishEditor()
{
    if (!m_editor)
        return;
    QWidget* editor = m_editor.data();
    // Cleared first: hiding the widget and moving the focus can call back into the list, and such
    // calls must find no editor open.
    m_editor.clear();
    // A signal the closing editor still sends, for instance on losing the focus, must not start a
    // second write.
    editor->disconnect(this);
    editor->removeEventFilter(this);
    editor->hide();
    // The editor may be the sender of the signal being handled, so it must live until control is
    // back in the event loop.
    editor->deleteLater();
    m_editRow = -1;
    m_editColumn = -1;
    setFocus();
    viewport()->update();
}

void ObjectListCtrl::CloseCellEditor(bool commit)
{
    if (!m_editor)
        return;
    // The cast finds the commit interface shared by the combo box and the line edit. A widget
    // without it is closed with its text dropped.
    auto* target = dynamic_cast<InplaceTarget*>(m_editor.data());
    if (commit && target) {
        target->Commit(EndOnly);   // reports, then closes itself
        // Does nothing when the commit has closed the editor already. A refused text opens its
        // editor again from a posted call, so none is open when this returns.
        finishEditor();
        return;
    }
    finishEditor();
}

bool ObjectListCtrl::eventFilter(QObject* watched, QEvent* event)
{
    // The parent test covers the line edit inside a combo box, whose parent is the combo box
    // itself.
    if (m_editor && (watched == m_editor || watched->parent() == m_editor) && event->type() == QEvent::KeyPress) {
        // Tab would move the focus out of the list: it commits and moves on.
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Tab) {
            if (auto* target = dynamic_cast<InplaceTarget*>(m_editor.data()))
                target->Commit(NextColumn);
            // The key is used up here. After the commit m_editor may be null or point to the
            // editor of the next cell.
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

// Goes by display order, not record order, and passes over booleans, which toggle and have no
// editor. Gives -1 at the end of the row.
int ObjectListCtrl::nextEditableColumn(int column) const
{
    const QList<int> shown = DisplayedColumns();
    // With columns 0, 3, 5 shown and 3 given, the search starts at place 2, column 5. A column not
    // shown gives indexOf -1, so i starts at 0 and the loop does not run.
    for (qsizetype i = shown.indexOf(column) + 1; i > 0 && i < shown.size(); ++i) {
        const ColumnRecord& record = m_columns.at(shown.at(i));
        if (record.IsEditable() && record.type != FieldType::Boolean)
            return shown.at(i);
    }
    return -1;
}

// Takes over a changed text: check it, close the editor, write it, show what is stored, then move
// on. A value that does not read as its type or is refused by the project stops the chain and
// opens the editor again later.
void ObjectListCtrl::EndCellEdit(int mode)
{
    // A report that comes after the editor was closed has no cell any more and is dropped.
    if (m_editRow < 0 || m_editColumn < 0)
        return;
    // Copies are needed, because finishEditor resets the cell and the next openEditor overwrites
    // m_editText.
    const int row = m_editRow;
    const int column = m_editColumn;
    const qint32 key = m_model->KeyAt(row);
    const QString text = m_editText;
    if (refuseBadValue(row, column, text))
        return;
    // The editor goes before the write: the message of a refusal must not
    // find it open, and it opens again with the text once that is read.
    finishEditor();
    const CellWrite written = SetCellValue(key, m_columns.at(column).fieldId, text);
    WidenForCell(column, text);
    // A value not taken shows the stored one again.
    m_model->Invalidate(key);
    if (written == CellWrite::Refused) {
        // Rows may be sorted or removed before the posted call runs. The persistent index follows
        // its cell and turns invalid when the row goes.
        const QPersistentModelIndex cell(m_model->index(row, column));
        // The zero timer waits until the editor's signal has returned. The text is captured by
        // value, so the pointer passed to openEditor stays good for that call.
        QTimer::singleShot(0, this, [this, cell, text] {
            if (cell.isValid() && !m_editor)
                openEditor(cell.row(), cell.column(), &text);
        });
        return;
    }
    moveEditorFrom(row, column, mode);
}

// The text was left as it was, so nothing is checked or written and the editor just moves on or
// closes.
void ObjectListCtrl::MoveCellEditor(int mode)
{
    moveEditorFrom(m_editRow, m_editColumn, mode);
}

void ObjectListCtrl::moveEditorFrom(int row, int column, int mode)
{
    // Enter keeps the column and goes one row down; on the last row the editor closes instead.
    if (mode == NextRow && row >= 0 && row + 1 < m_model->rowCount()) {
        openEditor(row + 1, column);
        return;
    }
    if (mode == NextColumn && row >= 0) {
        // Tab stays in the row. Without a further column to edit, control falls through and the
        // editor closes.
        const int next = nextEditableColumn(column);
        if (next >= 0) {
            openEditor(row, next);
            return;
        }
    }
    finishEditor();
}

// For a default value the answer depends on the row: that of an Integer variable must read as an
// integer, whatever type the column itself has. If the owner cannot give the variable, the
// column's type is used.
qint32 ObjectListCtrl::editedValueType(qint32 key, int column) const
{
    const ColumnRecord& record = m_columns.at(column);
    if (!IsVariableList(m_topic) || record.fieldId != VariableListField::DefaultValue)
        return record.type;
    RecordNotifyInfo info;
    info.topic = m_topic;
    info.key = key;
    send(info);
    FieldValue type;
    return info.found && info.row.GetFieldValue(VariableListField::VarType, type) ? type.GetInt() : record.type;
}

qsizetype ObjectListCtrl::editedUnits(qint32 key, int column) const
{
    const ColumnRecord& record = m_columns.at(column);
    qsizetype units = 0;
    // Keeps the least of the bounds above 0, as 0 stands for no bound: 0, 100 and 60 give 60, and
    // three times 0 gives 0.
    const auto keeps = [&units](qsizetype kept) {
        if (kept > 0)
            units = units > 0 ? std::min(units, kept) : kept;
    };
    // The list's own field, which shows the text again, and for a default
    // value the variable's type, which its values take.
    keeps(FieldDescriptor::TextUnitsOfType(record.type));
    // For cells other than a default value this is the column's type again and changes nothing.
    keeps(FieldDescriptor::TextUnitsOfType(editedValueType(key, column)));
    const bool name = record.fieldId == VariableListField::Name;
    const bool defaultValue = record.fieldId == VariableListField::DefaultValue;
    if (IsVariableList(m_topic) && (name || defaultValue)) {
        // Both are properties of the variable's field: the store cuts each
        // to the units of a name, and keeps a default in a size of its own.
        keeps(FieldDescriptor::kNameUnits);
        if (defaultValue)
            keeps(FieldDescriptor::kDefaultUnits);
    }
    return units;
}

// True means that the text was refused and the matter is dealt with, so the caller must stop
// without writing.
bool ObjectListCtrl::refuseBadValue(int row, int column, const QString& text)
{
    const qint32 key = m_model->KeyAt(row);
    const qint32 type = editedValueType(key, column);
    if (ReadsAsValueOf(type, text))
        return false;
    // The message names the column, but in a variables list the variable of the row, if the list
    // has a name column.
    QString owner = m_columns.at(column).name;
    if (IsVariableList(m_topic)) {
        const int name = ColumnOfField(VariableListField::Name);
        if (name >= 0)
            owner = RowTexts(key).value(name);
    }
    // The four texts go in with one call to arg, which replaces all places at once: a "%2" typed
    // by the user stays as typed.
    const QString message = LoadString(ListText::NotAValue).arg(text, owner, FieldTypeName(type), ValueExample(type));
    // The editor reporting this closes first; the message and the editor
    // with the typed text follow once it is gone.
    finishEditor();
    // The message lets events run while it is open, so the row may move or vanish until the editor
    // is to open again.
    const QPersistentModelIndex cell(m_model->index(row, column));
    QTimer::singleShot(0, this, [this, cell, text, message] {
        ShowMessage(message, MessageKind::Error);
        if (cell.isValid() && !m_editor)
            openEditor(cell.row(), cell.column(), &text);
    });
    return true;
}

// ---------------------------------------------------------------- edit keys and clicks

void ObjectListCtrl::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    const int row = current.isValid() ? current.row() : -1;
    // With an editor open, no current row or editing off, the keys keep the meaning the table
    // gives them.
    if (m_editor || row < 0 || !m_editingEnabled) {
        QTableView::keyPressEvent(event);
        return;
    }
    // Shift and the keypad do not count as modifiers here, so capital letters and keypad digits
    // start an edit too.
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (event->key() == Qt::Key_F2 && modifiers == Qt::NoModifier) {
        // The current cell, or else the first text cell of the row that takes edits.
        int column = IsCellEditable(row, current.column()) ? current.column() : -1;
        for (int shown : DisplayedColumns()) {
            if (column >= 0)
                break;
            if (IsCellEditable(row, shown) && m_columns.at(shown).type != FieldType::Boolean)
                column = shown;
        }
        if (column >= 0) {
            // The key has no click of its own, so the point of an earlier one must not be used.
            m_clickPoint = {};
            BeginCellEdit(row, column);
        }
        event->accept();
        return;
    }
    // A character typed on a cell that takes text starts its editor with it.
    const QString typed = event->text();
    // Control characters and the space do not start an edit and go on to the table.
    if (modifiers == Qt::NoModifier && typed.size() == 1 && typed.at(0).isPrint() && !typed.at(0).isSpace()
        && IsCellEditable(row, current.column()) && m_columns.at(current.column()).type != FieldType::Boolean) {
        openEditor(row, current.column(), &typed);
        event->accept();
        return;
    }
    // Characters not used for an edit reach keyboardSearch through the table's own handler.
    QTableView::keyPressEvent(event);
}

void ObjectListCtrl::mousePressEvent(QMouseEvent* event)
{
    // Any new press calls off an edit still waiting from the click before.
    if (m_clickEditTimer)
        m_clickEditTimer->stop();
    const QModelIndex index = indexAt(event->position().toPoint());
    // Judged before the table handles the press, which may change the current cell and the
    // selection. Afterwards the first click on a row would look like a click on a row already
    // selected.
    m_pressOnSelected = event->button() == Qt::LeftButton && event->modifiers() == Qt::NoModifier && index.isValid()
                        && !m_editor && index == currentIndex() && selectionModel()->isRowSelected(index.row(), {})
                        && selectionModel()->selectedRows().size() == 1;
    QTableView::mousePressEvent(event);
}

void ObjectListCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The release must be on the same cell as the press. Outside all cells the index is invalid,
    // and IsCellEditable turns down its row of -1.
    const bool editLater = m_pressOnSelected && event->button() == Qt::LeftButton && index == currentIndex()
                           && IsCellEditable(index.row(), index.column())
                           && m_columns.at(index.column()).type != FieldType::Boolean;
    m_pressOnSelected = false;
    QTableView::mouseReleaseEvent(event);
    if (!editLater)
        return;
    if (!m_clickEditTimer) {
        m_clickEditTimer = new QTimer(this);
        m_clickEditTimer->setSingleShot(true);
        connect(m_clickEditTimer, &QTimer::timeout, this, &ObjectListCtrl::onClickEditTimeout);
    }
    m_clickEditIndex = index;
    m_clickPoint = event->globalPosition().toPoint();
    // Waits for the time in which a second click would still make a double click.
    m_clickEditTimer->start(QApplication::doubleClickInterval());
}

void ObjectListCtrl::onClickEditTimeout()
{
    const QModelIndex index = m_clickEditIndex;
    m_clickEditIndex = QPersistentModelIndex();
    // Everything is checked again, since during the wait the row may have gone, another cell
    // become current or an editor been opened.
    if (index.isValid() && index == currentIndex() && !m_editor && IsCellEditable(index.row(), index.column()))
        BeginCellEdit(index.row(), index.column());
}

// ---------------------------------------------------------------- finding

namespace {

/// What a key may spend reading texts before it goes on in slices: the key
/// answers within a frame or two whatever the list holds.
constexpr qint64 kKeyReadMs = 15;
/// One slice of reading while the list is idle.
constexpr qint64 kSliceMs = 8;
/// Rows read between looks at the clock.
constexpr int kReadsPerLook = 64;

}  // namespace

bool ObjectListCtrl::columnShown(int column) const
{
    return column >= 0 && column < m_columns.size() && m_columns.at(column).visible;
}

// The order of choice matters: the current cell's column comes before the sorted one, so moving to
// another column changes where typed keys look.
int ObjectListCtrl::typedColumn() const
{
    const QModelIndex current = currentIndex();
    if (current.isValid() && columnShown(current.column()))
        return current.column();
    if (columnShown(m_sortColumn))
        return m_sortColumn;
    return DisplayedColumns().value(0, -1);
}

QModelIndex ObjectListCtrl::cellInCurrentColumn(int row, int column) const
{
    // Tries the column asked for, then the current cell's, then the first shown. With no column
    // shown at all it ends at 0, so the index has a column in any case.
    if (!columnShown(column))
        column = currentIndex().isValid() ? currentIndex().column() : -1;
    if (!columnShown(column))
        column = std::max(0, DisplayedColumns().value(0));
    return m_model->index(row, column);
}

bool ObjectListCtrl::TypedTextsMissing() const
{
    // Another column than the one the model keeps counts as missing, even if the kept one is read
    // completely.
    return m_model->TypedColumn() != typedColumn() || m_model->TypedMissing() > 0;
}

void ObjectListCtrl::followTypedColumn()
{
    const int column = typedColumn();
    // A waiting search belongs to the old column's texts and is dropped with them.
    if (column != m_model->TypedColumn()) {
        m_model->SetTypedColumn(column);
        m_search.pending = false;
    }
    if (column < 0 || (m_model->TypedMissing() == 0 && !m_search.pending))
        return;
    // Read while nothing else waits: the keys find the texts there.
    if (!m_typedReader) {
        m_typedReader = new QTimer(this);
        // A zero interval fires on each turn of the event loop, so slices of reading alternate
        // with input and painting until readTypedSlice stops the timer.
        m_typedReader->setInterval(0);
        connect(m_typedReader, &QTimer::timeout, this, &ObjectListCtrl::readTypedSlice);
    }
    if (!m_typedReader->isActive())
        m_typedReader->start();
}

void ObjectListCtrl::readTypedText(int row)
{
    QStringList cell;
    // Reads the one column past the row cache, which would load every column of the row. The
    // answer has one text per column asked for, hence value(0).
    loadCellTexts(m_model->KeyAt(row), {m_model->TypedColumn()}, cell);
    // Folded once here, so that comparing with the folded search text needs no further conversion.
    m_model->SetTypedText(row, cell.value(0).toCaseFolded());
    ++m_typedReads;
}

// One turn of the reader timer. A waiting key search goes before the plain reading of unread rows,
// and returning without stopping the timer means that another slice follows.
void ObjectListCtrl::readTypedSlice()
{
    // Columns may have been hidden or moved since the slices began.
    const int column = typedColumn();
    if (column != m_model->TypedColumn()) {
        m_model->SetTypedColumn(column);
        m_search.pending = false;
    }
    if (column < 0) {
        m_typedReader->stop();
        return;
    }
    if (m_search.pending) {
        bool finished = false;
        const int row = walkTyped(kSliceMs, finished);
        if (!finished)
            return;
        m_search.pending = false;
        // Found for a key typed earlier: it applies while the user stayed.
        const QModelIndex current = currentIndex();
        // The current row is compared by key, not by number, because a sort may have moved it
        // since. If the user went to another row, the find is dropped.
        if (row >= 0 && current.isValid() && m_model->KeyAt(current.row()) == m_search.currentKey)
            setCurrentIndex(m_model->index(row, current.column()));
        // The timer keeps running: the next turn reads the rows still missing, or stops when there
        // are none.
        return;
    }
    QElapsedTimer clock;
    clock.start();
    int row = 0;
    for (int reads = 0; m_model->TypedMissing() > 0; ++reads) {
        // The clock is looked at before the 64th, 128th and so on read, so a slice gets through at
        // least 63 rows, if so many are unread.
        if (reads % kReadsPerLook == kReadsPerLook - 1 && clock.elapsed() >= kSliceMs)
            return;
        // Goes on from the last row read, so one slice does not look through the rows already done
        // again.
        row = m_model->NextUnreadTyped(row);
        if (row >= m_model->rowCount())
            break;
        readTypedText(row);
    }
    m_typedReader->stop();
}

// The place reached is kept in m_search.step, so that a later call goes on where this one stopped.
// A result of -1 means no match only when finished is true.
int ObjectListCtrl::walkTyped(qint64 budgetMs, bool& finished)
{
    finished = true;
    const int n = m_model->rowCount();
    if (n == 0 || m_search.folded.isEmpty())
        return -1;
    QElapsedTimer clock;
    clock.start();
    int reads = 0;
    for (; m_search.step < n; ++m_search.step) {
        // Goes round the end: with 10 rows and a start at 8 the order is 8, 9, 0 and on to 7, each
        // row once.
        const int row = (m_search.from + m_search.step) % n;
        if (!m_model->TypedRead(row)) {
            // Only rows that must be read count against the budget. On running out, step stays at
            // this unread row and the next call begins with it.
            if (++reads % kReadsPerLook == 0 && clock.elapsed() >= budgetMs) {
                finished = false;
                return -1;
            }
            readTypedText(row);
        }
        if (TypedTextMatches(m_model->TypedText(row), m_search.folded))
            return row;
    }
    return -1;
}

// Looks for as long as kKeyReadMs allows. If unread rows use that up, the search is left pending
// and readTypedSlice finishes it.
void ObjectListCtrl::keyboardSearch(const QString& search)
{
    // An empty text is the call to forget what was typed so far.
    if (search.isEmpty()) {
        m_typed.Clear();
        m_search.pending = false;
        return;
    }
    const int n = m_model->rowCount();
    const int column = typedColumn();
    if (column < 0 || n == 0)
        return;
    if (column != m_model->TypedColumn())
        m_model->SetTypedColumn(column);
    bool skipCurrent = false;
    const QString text = m_typed.Add(search, QApplication::keyboardInputInterval(), skipCurrent);
    const QModelIndex current = currentIndex();
    // The rows as they stand, from the current one on (after it for a new
    // text or a repeated key), going round: what the user reads.
    m_search.folded = text.toCaseFolded();
    // With 10 rows, row 9 current and the current one to be skipped, the walk starts at (9 + 1) %
    // 10 = 0 and comes to row 9 last.
    m_search.from = current.isValid() ? (current.row() + (skipCurrent ? 1 : 0)) % n : 0;
    m_search.step = 0;
    // Lets a later slice tell whether the user still is on the row where the key was typed.
    m_search.currentKey = current.isValid() ? m_model->KeyAt(current.row()) : 0;
    // A new key replaces a search still waiting, whose text is out of date now.
    m_search.pending = false;
    bool finished = false;
    const int row = walkTyped(kKeyReadMs, finished);
    if (!finished) {
        // Goes on in slices and selects what it finds then.
        m_search.pending = true;
        followTypedColumn();
        return;
    }
    if (row >= 0)
        setCurrentIndex(m_model->index(row, current.isValid() ? current.column() : column));
}

// Searches downwards from start, that row included, and does not go round. Callers wanting the
// next match pass the row after the last one. An empty text or an empty cell matches nothing.
int ObjectListCtrl::FindRow(int start, int column, const QString& text) const
{
    if (text.isEmpty() || column < 0 || column >= m_columns.size())
        return -1;
    for (int row = std::max(start, 0); row < m_model->rowCount(); ++row) {
        const QString cell = m_model->RowTexts(m_model->KeyAt(row)).value(column);
        if (!cell.isEmpty() && RowMatches(cell, text))
            return row;
    }
    return -1;
}

void ObjectListCtrl::ShowFoundRow(int row, int previous)
{
    Q_UNUSED(previous);
    if (row < 0 || row >= m_model->rowCount())
        return;
    const QModelIndex index = cellInCurrentColumn(row);
    selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index, QAbstractItemView::PositionAtTop);
    // One row stays visible above the match.
    verticalScrollBar()->setValue(std::max(0, verticalScrollBar()->value() - 1));
}

int ObjectListCtrl::SelectMatches(int column, const QString& text)
{
    m_lastSearchText = text;
    QList<qint32> matches;
    // All keys are gathered before anything is selected, because SelectIds moves rows and row
    // numbers would no longer hold.
    for (int row = FindRow(0, column, text); row >= 0; row = FindRow(row + 1, column, text))
        matches.append(m_model->KeyAt(row));
    // Done without matches too, so that a search that finds nothing leaves nothing selected.
    selectionModel()->clearSelection();
    if (!matches.isEmpty()) {
        SelectIds(matches);   // sorts them to the top and leaves the list unsorted
        m_keyArray.clear();
        scrollToTop();
        horizontalScrollBar()->setValue(0);
    }
    return int(matches.size());
}

void ObjectListCtrl::FindAndSelect(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    CRichTextInputDlg2 dialog(this);
    dialog.SetTitle(QStringLiteral("%1 [%2]").arg(LoadString(ListText::FindInColumn), m_columns.at(column).name));
    dialog.SetText(m_lastSearchText);
    // On cancel the last search text and the selection stay as they are.
    if (dialog.exec() != QDialog::Accepted)
        return;
    SelectMatches(column, dialog.Text());
}

void ObjectListCtrl::OnHeaderFilterClick(int column)
{
    if (column < 0 || column >= m_columns.size() || !m_columns.at(column).visible)
        return;
    // The direction is set before the call, as a programmatic sort keeps it, whereas a click would
    // flip it.
    if (m_sortColumn != column || !m_ascending) {
        m_ascending = true;
        SortByColumn(column, true);
    }
    scrollToTop();
    // Brings the column into view before its place in the header is read for the popup.
    scrollTo(m_model->index(0, column));
    if (m_popup)
        m_popup->close();
    const int left = m_header->sectionViewportPosition(column);
    const QPoint bottomLeft = m_header->mapToGlobal(QPoint(left, m_header->height()));
    const int width = m_header->sectionSize(column);
    auto* popup = new ListSearchPopup(this, column, -1, bottomLeft.x(), bottomLeft.y() + 30, width, this);
    // The popup deletes itself on closing, and m_popup, a guarded pointer, turns null by itself.
    popup->setAttribute(Qt::WA_DeleteOnClose);
    m_popup = popup;
    popup->show();
    popup->Combo()->setFocus();
}

// ---------------------------------------------------------------- columns

void ObjectListCtrl::ShowColumn(int column, bool show, bool restartMeasuring)
{
    if (column < 0 || column >= m_columns.size())
        return;
    ColumnRecord& record = m_columns[column];
    // Callers may pass every column with its wanted state: those that have it already cost nothing
    // and send nothing.
    if (record.visible == show)
        return;
    // The open editor's text is written before its column can move or vanish.
    CloseCellEditor(true);
    if (show) {
        // A field the owner cannot describe stays hidden, and nothing has been changed yet at this
        // point.
        if (!describeColumn(record))
            return;
        // The measuring worker must have ended before columns change.
        StopMeasuring();
        record.visible = true;
        // Left set, the mark would have the column's stored state deleted on the next save.
        record.removed = false;
        applyColumnGeometry(column);
        // A column shown again comes at the end.
        m_header->moveSection(m_header->visualIndex(column), m_header->count() - 1);
        WidenForCell(column, record.name);
        m_model->Invalidate(0);
    } else {
        StopMeasuring();
        // A sort indicator on a hidden column could not be seen, so the list counts as unsorted.
        if (m_sortColumn == column)
            ClearSort();
        // Read before hiding, since a hidden section has size 0. If the size is 0 already, the
        // width noted earlier is kept for when the column is shown again.
        record.width = m_header->sectionSize(column) > 0 ? m_header->sectionSize(column) : record.width;
        record.visible = false;
        m_header->setSectionHidden(column, true);
    }
    if (restartMeasuring)
        RestartMeasuring();
    // Where the topic has a variables list, the variable's shown flag there follows the column.
    // The field id is the key of the variable's row.
    if (const qint32 list = VariableListOf(m_topic)) {
        FieldValueNotifyInfo info;
        info.topic = list;
        info.itemId = record.fieldId;
        info.fieldId = VariableListField::Shown;
        info.text = show ? QStringLiteral("1") : QStringLiteral("0");
        send(info);
    }
}

void ObjectListCtrl::ShowFieldColumn(qint32 fieldId, bool show)
{
    // An unknown field gives column -1, which ShowColumn passes over.
    ShowColumn(ColumnOfField(fieldId), show, true);
}

void ObjectListCtrl::RevealFieldColumn(qint32 fieldId)
{
    const int column = ColumnOfField(fieldId);
    if (column < 0)
        return;
    ShowColumn(column, true, true);
    // Showing may have failed because the field has no description; there is nothing to sort or
    // scroll to then.
    if (!m_columns.at(column).visible)
        return;
    SortByColumn(column, true);
    // A list without rows has no cell to scroll to, so the place of the header section is used.
    if (m_model->rowCount() > 0)
        scrollTo(m_model->index(0, column));
    else
        horizontalScrollBar()->setValue(m_header->sectionPosition(column));
}

void ObjectListCtrl::HideColumn(int column)
{
    // The first column cannot be hidden from the menu, which does not offer it there either.
    if (column <= 0 || column >= m_columns.size())
        return;
    ShowColumn(column, false, true);
}

void ObjectListCtrl::ToggleCategorial(int column)
{
    if (column < 0 || column >= m_columns.size())
        return;
    // Takes effect when the next editor opens: openEditor chooses between the combo box and the
    // line edit by this mark.
    m_columns[column].categorial = !m_columns.at(column).categorial;
}

void ObjectListCtrl::ChooseColumns()
{
    CloseCellEditor(true);
    // The tick list of the typology, without help or extra option; a
    // column whose field is fixed keeps what it shows.
    CTypologyTableDlg dialog(this, false, false, false);
    dialog.setWindowTitle(LoadString(ListText::ColumnChooserTitle));
    // Starts at 1, so the first column is not offered for hiding.
    for (int i = 1; i < m_columns.size(); ++i) {
        const ColumnRecord& record = m_columns.at(i);
        if (record.removed)
            continue;
        typology::TickRow row;
        // The id is the index of the column record, which ShowColumn gets back below.
        row.id = i;
        row.ticked = record.visible;
        row.fixed = (record.state & kFixedColumn) != 0;
        row.text = record.described && !record.name.isEmpty() ? record.name
                   : record.described                         ? LoadString(ListText::NoColumnName)
                                                              : QStringLiteral("?");
        dialog.m_rows.append(row);
    }
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Measuring is held back for each column and started once after the loop.
    for (const typology::TickRow& row : std::as_const(dialog.m_rows))
        ShowColumn(row.id, row.ticked, false);
    RestartMeasuring();
}

CellWrite ObjectListCtrl::RenameField(qint32 fieldId, const QString& text, int mode)
{
    const QString trimmed = text.trimmed();
    const int column = ColumnOfField(fieldId);
    if (trimmed.isEmpty() || column < 0)
        return CellWrite::NotTaken;
    FieldPropertyNotifyInfo info;
    info.topic = m_topic;
    info.fieldId = fieldId;
    info.value = trimmed;
    info.property = FieldProperty(mode);
    send(info);
    // Mode 0 changes the name shown in the header, and this only after the owner has stored it.
    // Other modes leave the column record alone.
    if (info.result && mode == 0) {
        m_columns[column].name = trimmed;
        m_model->headerDataChanged(Qt::Horizontal, column, column);
        m_header->viewport()->update();
    }
    return info.result ? CellWrite::Stored : info.refused ? CellWrite::Refused : CellWrite::NotTaken;
}

bool ObjectListCtrl::IsFieldLocked(qint32 fieldId) const
{
    const int column = ColumnOfField(fieldId);
    // A field without a column in this list counts as not locked.
    return column >= 0 && !m_columns.at(column).IsUserField();
}

bool ObjectListCtrl::ChangeFieldType(qint32 fieldId, qint32 newType)
{
    const int column = ColumnOfField(fieldId);
    if (column < 0 || !m_columns.at(column).IsUserField())
        return false;
    FieldTypeNotifyInfo info;
    info.topic = m_topic;
    info.fieldId = fieldId;
    info.newType = newType;
    send(info);
    // The kept texts were made for the old type and must be read again.
    if (info.result) {
        m_columns[column].type = newType;
        InvalidateTexts();
        m_header->viewport()->update();
    }
    return info.result;
}

// Also notes the column as the right-clicked one. A column of -1 or 0 gets the column chooser
// alone.
QMenu* ObjectListCtrl::BuildColumnMenu(int column)
{
    CloseCellEditor(true);
    if (!m_headerMenu)
        return nullptr;
    m_rightClickedColumn = column;
    auto* menu = new QMenu(this);
    const auto add = [&](int id) {
        QAction* action = menu->addAction(LoadString(id));
        // The command id travels in the action, and onHeaderMenu picks the command from it.
        action->setData(id);
        return action;
    };
    const bool objectColumn = column > 0 && column < m_columns.size();
    if (objectColumn) {
        add(ListCommand::ValuePopup);
        add(ListCommand::FindAndSelect);
        add(ListCommand::HideColumn);
        const ColumnRecord& record = m_columns.at(column);
        // Offered under the same conditions in which openEditor can use the mark, as booleans and
        // fixed cells open no combo box.
        if (m_editingEnabled && m_categorialCombo && record.IsEditable() && record.type != FieldType::Boolean) {
            QAction* categorial = add(ListCommand::ToggleCategorial);
            categorial->setCheckable(true);
            categorial->setChecked(record.categorial);
        }
        menu->addSeparator();
    }
    add(ListCommand::ChooseColumns);
    return menu;
}

void ObjectListCtrl::onHeaderMenu(const QPoint& point)
{
    const int column = m_header->logicalIndexAt(point);
    // Owned here and deleted at the end of this call, so menus do not pile up as children of the
    // list.
    std::unique_ptr<QMenu> menu(BuildColumnMenu(column));
    if (!menu)
        return;
    QAction* chosen = menu->exec(m_header->mapToGlobal(point));
    if (!chosen)
        return;
    switch (chosen->data().toInt()) {
    case ListCommand::ValuePopup:
        // Queued, so that the popup opens and takes the focus after this call has ended and the
        // menu is gone.
        QMetaObject::invokeMethod(this, [this, column] { OnHeaderFilterClick(column); }, Qt::QueuedConnection);
        break;
    case ListCommand::FindAndSelect: FindAndSelect(column); break;
    case ListCommand::HideColumn: HideColumn(column); break;
    case ListCommand::ToggleCategorial: ToggleCategorial(column); break;
    case ListCommand::ChooseColumns: ChooseColumns(); break;
    default: break;
    }
}
