/*
 * Edits a property list as a two-column tree of names and values. The visible records are copied
 * into the cells of a store, the tree's rows carry the index of their cell, and editors, check
 * boxes and the colour picker change only the cells. The list itself changes when Apply walks the
 * records again, finds the cells by category and name and writes the values back. Since rows point
 * into the store, the tree has to let go of it before it is rebuilt or freed. The outer control
 * keeps that order, and commits an open editor before it applies.
 */
#include "ui/propertygrid.h"

#include "foundation/propertylist.h"
#include "ui/colorpicdlg.h"
#include "ui/lineeditlimit.h"

#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr int kCellRole = Qt::UserRole + 1;   // index of the row's cell; -1 for a category
constexpr int kSampleWidth = 20;
constexpr int kSampleHeight = 13;

// Kept inside a function so that it exists at the first call, whatever the order of static
// initialisation. It is empty until SetPropertyImageSource fills it, and BuildGrid then leaves the
// combos without images.
PropertyImageSource& ImageSource()
{
    static PropertyImageSource source;
    return source;
}

QColor ToQColor(COLORREF c)
{
    return QColor(RedOf(c), GreenOf(c), BlueOf(c));
}

/// A path typed or chosen through the browse button.
class PathEdit : public QWidget {
public:
    PathEdit(QWidget* parent, bool folder) : QWidget(parent), m_folder(folder)
    {
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        m_edit = new QLineEdit(this);
        auto* browse = new QToolButton(this);
        browse->setText(QStringLiteral("..."));
        layout->addWidget(m_edit, 1);
        layout->addWidget(browse);
        // The view gives the focus to the editor it opened; the proxy passes it on to the line, so
        // typing goes there.
        setFocusProxy(m_edit);
        // The editor lies over the painted cell, and a plain child widget has no background of its
        // own: without this the old text would show through.
        setAutoFillBackground(true);
        connect(browse, &QToolButton::clicked, this, [this] {
            const QString chosen = m_folder ? QFileDialog::getExistingDirectory(this, QString(), m_edit->text())
                                            : QFileDialog::getOpenFileName(this, QString(), m_edit->text());
            // An empty path means the dialog was cancelled, and the line keeps what it had.
            if (!chosen.isEmpty())
                m_edit->setText(chosen);
        });
    }
    QLineEdit* Edit() const { return m_edit; }

private:
    QLineEdit* m_edit = nullptr;
    bool m_folder;
};

/// One editor per cell kind; colours and check boxes are edited by the grid.
class PropertyDelegate : public QStyledItemDelegate {
public:
    explicit PropertyDelegate(CPropertyGridWnd* grid) : QStyledItemDelegate(grid), m_grid(grid) {}

    // A null result means that no editor opens. The rows are flagged editable as a whole, so the
    // column test here is what keeps the names read-only; category rows have no cell and fall out
    // as well.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        PropertyCell* cell = CellAt(index);
        if (!cell || index.column() != 1)
            return nullptr;
        switch (cell->kind) {
        case PropertyCellKind::Text: return limited(new QLineEdit(parent), *cell);
        case PropertyCellKind::Folder: return limited(new PathEdit(parent, true), *cell);
        case PropertyCellKind::File: return limited(new PathEdit(parent, false), *cell);
        case PropertyCellKind::Number:
            if (cell->number.IsInteger()) {
                auto* spin = new QSpinBox(parent);
                const CExtUpDown& n = cell->number;
                // Without a range the box needs the whole of int: a spin box starts out with 0 to
                // 99 and would clamp the value put into it.
                spin->setRange(n.HasRange() ? int(n.Minimum()) : std::numeric_limits<int>::min(),
                               n.HasRange() ? int(n.Maximum()) : std::numeric_limits<int>::max());
                return spin;
            } else {
                auto* spin = new QDoubleSpinBox(parent);
                // Set wide for the same reason, as the default ends at 99.99. The box keeps two
                // decimals, so 1.234 committed from it becomes 1.23.
                spin->setRange(-1e12, 1e12);
                spin->setDecimals(2);
                spin->setSingleStep(0.1);
                return spin;
            }
        case PropertyCellKind::Combo: {
            auto* combo = new QComboBox(parent);
            // Rows are added in the order of the entries because the cell's selection is a row
            // index, not the row's data. An image index outside the cell's images gives a row of
            // text alone.
            for (const PropertyComboEntry& e : cell->entries) {
                if (e.image >= 0 && e.image < cell->images.size())
                    combo->addItem(QIcon(cell->images.at(e.image)), e.text, e.data);
                else
                    combo->addItem(e.text, e.data);
            }
            return combo;
        }
        case PropertyCellKind::DateTime: {
            if (cell->dateMode == 4)
                return new QDateEdit(parent);
            auto* edit = new QDateTimeEdit(parent);
            edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            return edit;
        }
        case PropertyCellKind::Colour:
        case PropertyCellKind::Check:
            return nullptr;
        }
        return nullptr;
    }

    // Fills the editor from the cell, telling the editors apart by casts. A QDateEdit is also a
    // QDateTimeEdit, so the last branch serves both date modes. An invalid date opens at the
    // current time, and a commit then stores that.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        PropertyCell* cell = CellAt(index);
        if (!cell)
            return;
        // PathEdit has no Q_OBJECT, so qobject_cast could not tell it from a plain widget; hence
        // the dynamic_cast.
        if (auto* path = dynamic_cast<PathEdit*>(editor))
            path->Edit()->setText(cell->text);
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            line->setText(cell->text);
        else if (auto* spin = qobject_cast<QSpinBox*>(editor))
            spin->setValue(int(cell->number.Integer()));
        else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(editor))
            dspin->setValue(cell->number.Double());
        else if (auto* combo = qobject_cast<QComboBox*>(editor))
            combo->setCurrentIndex(cell->selection);
        else if (auto* date = qobject_cast<QDateTimeEdit*>(editor))
            date->setDateTime(cell->dateTime.isValid() ? cell->dateTime : QDateTime::currentDateTime());
    }

    // Takes the editor's value into the cell only; the property list waits for
    // CPropertyValue::Apply. Whole numbers go through SetFromText and so through its range test. A
    // date alone is stored at midnight, whatever time the editor holds.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        PropertyCell* cell = CellAt(index);
        if (!cell)
            return;
        if (auto* path = dynamic_cast<PathEdit*>(editor))
            cell->text = path->Edit()->text();
        else if (auto* line = qobject_cast<QLineEdit*>(editor))
            cell->text = line->text();
        else if (auto* spin = qobject_cast<QSpinBox*>(editor))
            cell->number.SetFromText(QString::number(spin->value()));
        else if (auto* dspin = qobject_cast<QDoubleSpinBox*>(editor))
            cell->number.SetDouble(dspin->value());
        else if (auto* combo = qobject_cast<QComboBox*>(editor))
            cell->selection = combo->currentIndex();
        else if (auto* date = qobject_cast<QDateTimeEdit*>(editor))
            cell->dateTime = cell->dateMode == 4 ? QDateTime(date->date(), QTime(0, 0)) : date->dateTime();
        // The row's text comes from the cell and not from the editor, so it shows the value as it
        // was stored.
        model->setData(index, cell->DisplayText(), Qt::DisplayRole);
    }

    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option, const QModelIndex&) const override
    {
        editor->setGeometry(option.rect);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        PropertyCell* cell = CellAt(index);
        if (cell && index.column() == 1 && cell->IsMarked())
            opt.font.setBold(true);
        if (!cell || index.column() != 1 || cell->kind != PropertyCellKind::Colour) {
            QStyledItemDelegate::paint(painter, opt, index);
            return;
        }
        // The colour sample before the value text.
        initStyleOption(&opt, index);
        // With the text cleared the style draws just the item's background and state; the text
        // follows below, moved right to make room for the sample.
        opt.text.clear();
        const QWidget* widget = opt.widget;
        (widget ? widget->style() : QApplication::style())->drawControl(QStyle::CE_ItemViewItem, &opt, painter, widget);
        // Centred on the row: with the middle at 50 the 13 pixels run from 44 to 56.
        const QRect sample(opt.rect.left() + 2, opt.rect.center().y() - kSampleHeight / 2, kSampleWidth,
                           kSampleHeight);
        painter->save();
        painter->fillRect(sample, ToQColor(cell->colour));
        painter->setPen(opt.palette.color(QPalette::Text));
        // An outline drawn with a one-pixel pen reaches one pixel past the rectangle at the right
        // and bottom; made smaller by one, it stays on the filled sample.
        painter->drawRect(sample.adjusted(0, 0, -1, -1));
        painter->setFont(opt.font);
        // The sample covers left + 2 to left + 21 and the text starts at left + 26, which leaves a
        // gap of four pixels.
        const QRect text = opt.rect.adjusted(kSampleWidth + 6, 0, 0, 0);
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft, cell->DisplayText());
        painter->restore();
    }

private:
    /// The editor of a text takes no more than the field its value goes to.
    static QWidget* limited(QLineEdit* edit, const PropertyCell& cell)
    {
        // A size of 0 leaves the editor without a limit.
        if (cell.textUnits > 0)
            LimitLineEdit(edit, cell.textUnits);
        return edit;
    }
    static QWidget* limited(PathEdit* path, const PropertyCell& cell)
    {
        limited(path->Edit(), cell);
        return path;
    }

    // The cell behind an index of either column; the cell number is kept in column 0. Null for a
    // category row (-1) or without a store. An invalid index would read as 0, the first cell, so
    // its validity is tested too. The pointer leads into the store's vector and must not outlive
    // it.
    PropertyCell* CellAt(const QModelIndex& index) const
    {
        const int i = index.siblingAtColumn(0).data(kCellRole).toInt();
        CPropertyStore* store = m_grid->Store();
        if (!store || !index.isValid() || i < 0 || size_t(i) >= store->cells.size())
            return nullptr;
        return &store->cells[size_t(i)];
    }

    CPropertyGridWnd* m_grid;
};

}  // namespace

// ---- CExtUpDown ---------------------------------------------------------------

void CExtUpDown::SetRange(double minimum, double maximum)
{
    // Equal limits, such as 0 and 0, set no range; one set earlier stays in force.
    if (minimum == maximum)
        return;
    m_minimum = minimum;
    m_maximum = maximum;
    m_rangeSet = true;
}

bool CExtUpDown::Increment()
{
    // Tested before the step: in a range of 0 to 10, 9 becomes 10, while 10 stays and the answer
    // is false.
    if (m_rangeSet && m_value >= m_maximum)
        return false;
    m_value += m_integer ? 1.0 : 0.1;
    return true;
}

bool CExtUpDown::Decrement()
{
    // The same at the lower end: 1 becomes 0, and 0 stays with false as the answer.
    if (m_rangeSet && m_value <= m_minimum)
        return false;
    m_value -= m_integer ? 1.0 : 0.1;
    return true;
}

// Parses and tests first and stores last, so a refused text leaves the old value. Blanks around
// the number are ignored.
bool CExtUpDown::SetFromText(const QString& text)
{
    bool ok = false;
    if (m_integer) {
        const qint64 value = text.trimmed().toLongLong(&ok);
        // A value outside the range is refused and not cut to the limit: 12 in a range of 0 to 10
        // changes nothing.
        if (!ok || (m_rangeSet && (double(value) < m_minimum || double(value) > m_maximum)))
            return false;
        m_value = double(value);
        return true;
    }
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return false;
    m_value = value;
    return true;
}

QString CExtUpDown::Text() const
{
    // A real is shown with two decimals and a point in any locale: 1.5 gives "1.50".
    return m_integer ? QString::number(Integer()) : QString::number(m_value, 'f', 2);
}

// ---- Cells and store ---------------------------------------------------------

QString PropertyCell::DisplayText() const
{
    switch (kind) {
    case PropertyCellKind::Text:
    case PropertyCellKind::Folder:
    case PropertyCellKind::File:
        return text;
    case PropertyCellKind::Number:
        return number.Text();
    case PropertyCellKind::Combo:
        // A selection without an entry, such as the -1 of a combo box with nothing chosen, shows
        // as empty text.
        return selection >= 0 && selection < entries.size() ? entries.at(selection).text : QString();
    case PropertyCellKind::Colour:
        return QStringLiteral("%1, %2, %3").arg(RedOf(colour)).arg(GreenOf(colour)).arg(BlueOf(colour));
    case PropertyCellKind::DateTime:
        if (!dateTime.isValid())
            return {};
        return dateMode == 4 ? dateTime.date().toString(Qt::ISODate)
                             : dateTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    // A check cell has no text, since its state is drawn as a box.
    case PropertyCellKind::Check:
        return {};
    }
    return {};
}

PropertyCell* CPropertyStore::Find(const QString& category, const QString& name, bool categorised)
{
    // The first match wins, so a name has to be unique within its category, or in the whole store
    // when there are no categories; otherwise a later record would be given the earlier one's
    // cell.
    for (PropertyCell& cell : cells)
        if (cell.name == name && (!categorised || cell.category == category))
            return &cell;
    return nullptr;
}

void SetPropertyImageSource(PropertyImageSource source)
{
    ImageSource() = std::move(source);
}

// ---- CPropertyValue ----------------------------------------------------------

CPropertyStore* CPropertyValue::BuildGrid()
{
    if (!m_list)
        return nullptr;
    // Frees the store built before, so no row or cell pointer may still refer to it;
    // SetPropertyList empties the tree first.
    m_store = std::make_unique<CPropertyStore>();
    m_categorised = false;
    QString category;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        CPropertyRecord r;
        m_list->GetAt(i, r);
        if (!r.IsVisible())
            continue;
        // A group makes no cell: it names the category of the records that follow, up to the next
        // visible group. Records before the first one keep an empty category. A hidden group is
        // skipped above, so its records join the group before it.
        if (r.GetType() == PropertyType::Group) {
            category = r.GetName();
            m_store->categories.append(category);
            m_categorised = true;
            continue;
        }
        PropertyCell cell;
        cell.category = category;
        cell.name = r.GetName();
        const bool mark = r.GetFlag2();
        switch (r.GetType()) {
        case PropertyType::Text:
        case PropertyType::Folder:
        case PropertyType::File:
            cell.kind = r.GetType() == PropertyType::Text     ? PropertyCellKind::Text
                        : r.GetType() == PropertyType::Folder ? PropertyCellKind::Folder
                                                              : PropertyCellKind::File;
            cell.text = r.GetValue();
            cell.textUnits = r.GetTextUnits();
            break;
        case PropertyType::Number:
        case PropertyType::Integer:
            cell.kind = PropertyCellKind::Number;
            cell.number.SetInteger(0);
            // A record whose two limits are equal leaves the number without a range, as SetRange
            // ignores them.
            cell.number.SetRange(r.GetMinimum(), r.GetMaximum());
            cell.number.SetInteger(r.GetIntValue());
            break;
        case PropertyType::IntegerList: {
            cell.kind = PropertyCellKind::Combo;
            qint32 width = 0;
            qint32 height = 0;
            // For this type the record's range holds the width and height asked of the image
            // source.
            r.GetRange(width, height);
            if (ImageSource())
                cell.images = ImageSource()(r.GetRangeKind(), width, height);
            const QStringList texts = r.GetStringItems();
            QString previous;
            for (int e = 0; e < r.GetItemCount(); ++e) {
                // The texts "A", "" and "" become "A", "A " and "A  ", each one blank longer. A
                // text list shorter than the items counts as empty from its end on.
                const QString text = texts.value(e);
                // An unnamed entry repeats the one before it, told apart by a blank.
                previous = text.isEmpty() ? previous + u' ' : text;
                cell.entries.append({previous, int(r.GetIntItem(e)), e});
            }
            // The record's number is the position of the entry, not the integer stored with it;
            // Apply compares and writes the same position.
            cell.selection = r.GetIntValue();
            break;
        }
        case PropertyType::Choice:
            cell.kind = PropertyCellKind::Combo;
            for (int e = 0; e < r.GetItemCount(); ++e)
                cell.entries.append({r.GetStringItem(e), -1, 0});
            cell.selection = r.GetIntValue();
            break;
        case PropertyType::Color:
            cell.kind = PropertyCellKind::Colour;
            cell.colour = COLORREF(r.GetIntValue());
            break;
        case PropertyType::Real:
            cell.kind = PropertyCellKind::Number;
            cell.number.SetDouble(r.GetDoubleValue());
            break;
        case PropertyType::DateTime:
        case PropertyType::Date:
            cell.kind = PropertyCellKind::DateTime;
            // 4 is a date alone, 6 a date with its time; the editor, the shown text and the commit
            // all test for 4.
            cell.dateMode = r.GetType() == PropertyType::Date ? 4 : 6;
            // An empty value becomes an invalid date, which shows as blank. Apply reads the old
            // value the same way, so an empty date nobody edited compares equal and is not
            // written.
            cell.dateTime = r.GetValue().isEmpty() ? QDateTime() : r.GetDateTimeValue();
            break;
        case PropertyType::Boolean:
            cell.kind = PropertyCellKind::Check;
            cell.check = r.GetBoolValue();
            break;
        case PropertyType::Group:
            break;
        }
        if (cell.kind == PropertyCellKind::Combo)
            cell.style |= kCellStyleCombo;
        // A record with this flag set starts out marked, and the delegate draws its value in bold.
        if (mark)
            cell.style |= kCellStyleMarked;
        m_store->cells.push_back(std::move(cell));
    }
    return m_store.get();
}

CPropertyList* CPropertyValue::Apply()
{
    // Before BuildGrid has run there are no cells to read, so the list goes back untouched.
    if (!m_list || !m_store)
        return m_list;
    // Follows the records as BuildGrid did, with the same skips and the same running category,
    // because cells are found by name and not by position. Records must not be renamed or made
    // visible in between: one without a cell would read as 0 or empty and be written back as that.
    QString category;
    for (int i = 0; i < m_list->GetCount(); ++i) {
        CPropertyRecord r;
        m_list->GetAt(i, r);
        if (!r.IsVisible())
            continue;
        const qint32 id = r.GetId();
        const QString name = r.GetName();
        // A value is written only when it differs from the record's as its
        // type reads it: "1" and "1.00" are the same real.
        switch (r.GetType()) {
        case PropertyType::Group:
            category = name;
            break;
        case PropertyType::Text:
        case PropertyType::Folder:
        case PropertyType::File:
            // Handed over without a comparison here, unlike the other types, which are first
            // tested against the record.
            m_list->SetString(id, GetText(category, name));
            break;
        case PropertyType::Number:
        case PropertyType::Integer:
            if (const qint32 value = qint32(GetInteger(category, name)); value != r.GetIntValue())
                m_list->SetInt(id, value);
            break;
        case PropertyType::Color:
            if (const qint32 value = qint32(GetColour(category, name)); value != r.GetIntValue())
                m_list->SetInt(id, value);
            break;
        case PropertyType::Real:
            if (const double value = GetDouble(category, name); value != r.GetDoubleValue())
                m_list->SetDouble(id, value);
            break;
        case PropertyType::DateTime:
        case PropertyType::Date: {
            const QDateTime value = GetDateTime(category, name);
            // Built just as BuildGrid builds it, so that empty stands against empty and not
            // against some parsed date.
            const QDateTime old = r.GetValue().isEmpty() ? QDateTime() : r.GetDateTimeValue();
            if (value != old)
                m_list->SetDateTime(id, value);
            break;
        }
        case PropertyType::Boolean:
            if (const bool value = GetCheck(category, name); value != r.GetBoolValue())
                m_list->SetBool(id, value);
            break;
        case PropertyType::IntegerList:
        case PropertyType::Choice:
            if (const int value = GetSelection(category, name); value != r.GetIntValue())
                m_list->SetInt(id, value);
            break;
        }
    }
    return m_list;
}

// Finds a cell by name and lets it through only when it has the kind the caller works with. On
// null the getters answer 0, false, an empty text or an invalid date, and the setters do nothing.
PropertyCell* CPropertyValue::Cell(const QString& category, const QString& name, PropertyCellKind kind)
{
    if (!m_store)
        return nullptr;
    PropertyCell* cell = m_store->Find(category, name, m_categorised);
    if (!cell)
        return nullptr;
    // Text, folder and file cells all keep their value in the text field, so asking for Text
    // accepts the three of them. Other kinds have to match exactly: GetDouble on a combo cell
    // gives 0.0.
    const bool text = kind == PropertyCellKind::Text;
    const bool isText = cell->kind == PropertyCellKind::Text || cell->kind == PropertyCellKind::Folder
                        || cell->kind == PropertyCellKind::File;
    if (text ? !isText : cell->kind != kind)
        return nullptr;
    return cell;
}

QString CPropertyValue::GetText(const QString& category, const QString& name)
{
    PropertyCell* c = Cell(category, name, PropertyCellKind::Text);
    return c ? c->text : QString();
}

qint64 CPropertyValue::GetInteger(const QString& category, const QString& name)
{
    PropertyCell* c = Cell(category, name, PropertyCellKind::Number);
    return c ? c->number.Integer() : 0;
}

double CPropertyValue::GetDouble(const QString& category, const QString& name)
{
    PropertyCell* c = Cell(category, name, PropertyCellKind::Number);
    return c ? c->number.Double() : 0.0;
}

QDateTime CPropertyValue::GetDateTime(const QString& category, const QString& name)
{
    PropertyCell* c = Cell(category, name, PropertyCellKind::DateTime);
    return c ? c->dateTime : QDateTime();
}

bool CPropertyValue::GetCheck(const QString& category, const QString& name)
{
    PropertyCell* c = Cell(category, name, PropertyCellKind::Check);
    return c && c->check;
}

COLORREF CPropertyValue::GetColour(const QString& category, const QString& name)
{
    PropertyCell* c = Cell(category, name, PropertyCellKind::Colour);
    // The 0 for a missing cell is also the value of black, so the answer alone does not tell the
    // two apart.
    return c ? c->colour : 0;
}

int CPropertyValue::GetSelection(const QString& category, const QString& name)
{
    PropertyCell* c = Cell(category, name, PropertyCellKind::Combo);
    // Likewise 0 is both the first entry and the answer for a missing cell.
    return c ? c->selection : 0;
}

namespace {
// Only adds the mark: passing false leaves a mark set earlier in place.
void Mark(PropertyCell* cell, bool mark)
{
    if (cell && mark)
        cell->style |= kCellStyleMarked;
}
}  // namespace

// Like the setters below, this changes the cell alone. The row shows the value after
// RefreshValues, and the list receives it with Apply.
void CPropertyValue::SetText(const QString& category, const QString& name, const QString& text, bool mark)
{
    if (PropertyCell* c = Cell(category, name, PropertyCellKind::Text)) {
        c->text = text;
        Mark(c, mark);
    }
}

void CPropertyValue::SetInteger(const QString& category, const QString& name, qint64 value, bool mark)
{
    if (PropertyCell* c = Cell(category, name, PropertyCellKind::Number)) {
        c->number.SetInteger(value);
        Mark(c, mark);
    }
}

void CPropertyValue::SetDouble(const QString& category, const QString& name, double value, bool mark)
{
    if (PropertyCell* c = Cell(category, name, PropertyCellKind::Number)) {
        c->number.SetDouble(value);
        Mark(c, mark);
    }
}

void CPropertyValue::SetDateTime(const QString& category, const QString& name, const QDateTime& value, bool mark)
{
    if (PropertyCell* c = Cell(category, name, PropertyCellKind::DateTime)) {
        c->dateTime = value;
        Mark(c, mark);
    }
}

void CPropertyValue::SetDateTimeMode(const QString& category, const QString& name, int mode)
{
    // Only two modes are kept: anything but 4 becomes 6.
    if (PropertyCell* c = Cell(category, name, PropertyCellKind::DateTime))
        c->dateMode = mode == 4 ? 4 : 6;
}

void CPropertyValue::SetCheck(const QString& category, const QString& name, bool check, bool mark)
{
    if (PropertyCell* c = Cell(category, name, PropertyCellKind::Check)) {
        c->check = check;
        Mark(c, mark);
    }
}

void CPropertyValue::SetColour(const QString& category, const QString& name, COLORREF colour, bool mark)
{
    if (PropertyCell* c = Cell(category, name, PropertyCellKind::Colour)) {
        c->colour = colour;
        Mark(c, mark);
    }
}

void CPropertyValue::SetIntegerRange(const QString& category, const QString& name, qint64 minimum, qint64 maximum)
{
    // The value in the cell stays as it is; the limits count for later steps and typed numbers.
    // Equal limits change nothing.
    if (PropertyCell* c = Cell(category, name, PropertyCellKind::Number))
        c->number.SetRange(double(minimum), double(maximum));
}

// ---- CPropertyGridWnd ----------------------------------------------------------

CPropertyGridWnd::CPropertyGridWnd(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(true);
    setAlternatingRowColors(false);
    setUniformRowHeights(true);
    setFrameShape(QFrame::NoFrame);
    // The view does not take ownership of a delegate; the grid is its parent and frees it.
    setItemDelegate(new PropertyDelegate(this));
    // Typing on a row opens its editor straight away. The delegate still decides which cells have
    // one.
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                    | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    header()->setSectionResizeMode(0, QHeaderView::Interactive);
    header()->setStretchLastSection(true);
    header()->resizeSection(0, 220);
    // Check boxes write through at once.
    connect(this, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        // The signal comes for changed texts as well, so kind and column are tested before the
        // cell is written.
        PropertyCell* cell = CellOf(item);
        if (cell && column == 1 && cell->kind == PropertyCellKind::Check)
            cell->check = item->checkState(1) == Qt::Checked;
    });
    // Colours have no editor, so the double click opens the picker instead, on either column. The
    // cell is changed by reference and the row's text is then made from it.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* item, int) {
        PropertyCell* cell = CellOf(item);
        if (cell && cell->kind == PropertyCellKind::Colour && ChooseColour(cell->colour))
            item->setText(1, cell->DisplayText());
    });
}

void CPropertyGridWnd::SetStore(CPropertyStore* store)
{
    // The rows go while the store they refer to is still set; only then is it replaced. With null
    // the tree stays empty.
    clear();
    m_store = store;
    if (!store)
        return;
    // Filling the rows sets texts and check states, which would call the itemChanged handler above
    // for values that have just come from the cells.
    QSignalBlocker block(this);
    QTreeWidgetItem* parent = nullptr;
    QString category;
    bool inCategory = false;
    QFont bold = font();
    bold.setBold(true);
    for (size_t i = 0; i < store->cells.size(); ++i) {
        PropertyCell& cell = store->cells[i];
        // A heading opens when the category changes from one cell to the next, so cells of A, A,
        // B, A give the headings A, B and A again. Headings come from cells, and a group without
        // visible records therefore shows none.
        if (!cell.category.isEmpty() && (!inCategory || cell.category != category)) {
            parent = new QTreeWidgetItem(this, {cell.category});
            // Needed because an item without this role reads as 0, which is the first cell.
            parent->setData(0, kCellRole, -1);
            parent->setFont(0, bold);
            parent->setFirstColumnSpanned(true);
            // Enabled but neither selectable nor editable: a heading can be folded and nothing
            // more.
            parent->setFlags(Qt::ItemIsEnabled);
            parent->setExpanded(true);
            category = cell.category;
            inCategory = true;
        }
        auto* item = cell.category.isEmpty() ? new QTreeWidgetItem(this) : new QTreeWidgetItem(parent);
        item->setText(0, cell.name);
        // The row knows its cell by position, so cells must not be added, removed or reordered
        // while the tree shows them.
        item->setData(0, kCellRole, int(i));
        Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
        // The flag lets the user click the box; the box itself appears because a check state is
        // set below, which other kinds do not get.
        if (cell.kind == PropertyCellKind::Check)
            flags |= Qt::ItemIsUserCheckable;
        item->setFlags(flags);
        if (cell.kind == PropertyCellKind::Check)
            item->setCheckState(1, cell.check ? Qt::Checked : Qt::Unchecked);
        else
            item->setText(1, cell.DisplayText());
    }
    expandAll();
    FitNameColumn();
}

void CPropertyGridWnd::FitNameColumn()
{
    // Names are read whole where the window allows it; values keep the rest.
    const int fit = sizeHintForColumn(0) + 4;
    // At a viewport of 400 the limit is 240: a fit of 300 is cut to 240 and one of 150 stays. At
    // 80 the limit would be 48, below the minimum of 60; the inner max keeps the bounds in the
    // order clamp requires.
    setColumnWidth(0, std::clamp(fit, 60, std::max(60, viewport()->width() * 3 / 5)));
}

void CPropertyGridWnd::resizeEvent(QResizeEvent* event)
{
    QTreeWidget::resizeEvent(event);
    // The width is worked out anew, so one the user dragged lasts until the next resize.
    FitNameColumn();
}

PropertyCell* CPropertyGridWnd::CellOf(const QTreeWidgetItem* item) const
{
    if (!item || !m_store)
        return nullptr;
    // The same rule as in the delegate's CellAt: -1 and positions past the end have no cell.
    const int i = item->data(0, kCellRole).toInt();
    return i >= 0 && size_t(i) < m_store->cells.size() ? &m_store->cells[size_t(i)] : nullptr;
}

QTreeWidgetItem* CPropertyGridWnd::FindItem(const QString& category, const QString& name) const
{
    // Depth first, in the order the rows show, hidden ones too.
    QList<QTreeWidgetItem*> pending;
    // Pushed last to first, because takeLast then hands out the first row. Children are pushed the
    // same way and so come before their parent's next sibling.
    for (int i = topLevelItemCount() - 1; i >= 0; --i)
        pending.append(topLevelItem(i));
    while (!pending.isEmpty()) {
        QTreeWidgetItem* item = pending.takeLast();
        // Headings have no cell and never match, but their children are still searched. An empty
        // category accepts the name in any category, and the topmost row wins.
        if (PropertyCell* cell = CellOf(item))
            if (cell->name == name && (category.isEmpty() || cell->category == category))
                return item;
        for (int i = item->childCount() - 1; i >= 0; --i)
            pending.append(item->child(i));
    }
    return nullptr;
}

void CPropertyGridWnd::RefreshValues()
{
    // Values go from the cells to the rows here; the blocker keeps itemChanged from sending them
    // back.
    QSignalBlocker block(this);
    for (QTreeWidgetItemIterator it(this); *it; ++it)
        if (PropertyCell* cell = CellOf(*it)) {
            if (cell->kind == PropertyCellKind::Check)
                (*it)->setCheckState(1, cell->check ? Qt::Checked : Qt::Unchecked);
            else
                (*it)->setText(1, cell->DisplayText());
        }
}

// Writes the choice into the reference and answers whether there was one. The callers pass the
// cell's own colour, so the store must stay alive while the picker is open. An installed
// m_chooseColour takes the picker's place.
bool CPropertyGridWnd::ChooseColour(COLORREF& colour)
{
    if (m_chooseColour)
        return m_chooseColour(this, colour);
    ColorPicDlg picker(this);
    picker.m_color = colour;
    // On cancel the colour is not written, and the cell keeps its value.
    if (picker.exec() != QDialog::Accepted)
        return false;
    colour = picker.m_color;
    return true;
}

void CPropertyGridWnd::ToggleCheck(QTreeWidgetItem* item)
{
    // The cell is not written here: the changed state emits itemChanged, and the handler from the
    // constructor stores it. With signals blocked the box would change and the cell would not.
    item->setCheckState(1, item->checkState(1) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
}

void CPropertyGridWnd::keyPressEvent(QKeyEvent* event)
{
    QTreeWidgetItem* item = currentItem();
    PropertyCell* cell = CellOf(item);
    if (cell) {
        // Keys act on the value column.
        if (currentColumn() != 1)
            setCurrentItem(item, 1);
        // The key ends here; passed on, it would also reach the view's own handling of the space
        // key.
        if (cell->kind == PropertyCellKind::Check && event->key() == Qt::Key_Space) {
            ToggleCheck(item);
            return;
        }
        // These keys do for a colour what they would do to open an editor elsewhere. The event
        // ends here even after a cancel, as the delegate has no editor to offer.
        if (cell->kind == PropertyCellKind::Colour
            && (event->key() == Qt::Key_F2 || event->key() == Qt::Key_Return || event->key() == Qt::Key_Space)) {
            if (ChooseColour(cell->colour))
                item->setText(1, cell->DisplayText());
            return;
        }
    }
    QTreeWidget::keyPressEvent(event);
}

void CPropertyGridWnd::CommitOpenEditor()
{
    // An open editor holds its value until it is committed, and its cell is still the old one.
    // Only the current cell is looked at; without an editor there nothing happens.
    const QModelIndex index = currentIndex();
    if (QWidget* editor = index.isValid() ? indexWidget(index) : nullptr) {
        // Runs the delegate's setModelData, which stores the value in the cell; the editor is
        // closed afterwards without moving to another row.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

// ---- CPropertyGridCtrl -------------------------------------------------------

CPropertyGridCtrl::CPropertyGridCtrl(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    // The margin of one pixel leaves room for the frame that paintEvent draws around the grid.
    layout->setContentsMargins(1, 1, 1, 1);
    m_grid = new CPropertyGridWnd(this);
    m_grid->setObjectName(QString::number(kGridId));
    m_sorted = new CPropertyGridWnd(this);
    m_sorted->setObjectName(QString::number(kSortedGridId));
    m_sorted->setSortingEnabled(true);
    m_sorted->hide();
    layout->addWidget(m_grid);
    layout->addWidget(m_sorted);
    setFocusProxy(m_grid);
}

CPropertyGridCtrl::~CPropertyGridCtrl()
{
    // The windows show the binding's store: they let go of it first.
    m_grid->SetStore(nullptr);
    m_sorted->SetStore(nullptr);
}

void CPropertyGridCtrl::SetPropertyList(CPropertyList* list)
{
    // The tree drops the old store first, since BuildGrid frees it. A null list builds no store,
    // and the tree stays empty.
    m_grid->SetStore(nullptr);
    m_binding.SetList(list);
    m_grid->SetStore(m_binding.BuildGrid());
}

CPropertyList* CPropertyGridCtrl::Apply()
{
    // Has to come first: the binding reads the cells, and a value still being typed would be
    // missed.
    m_grid->CommitOpenEditor();
    return m_binding.Apply();
}

void CPropertyGridCtrl::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // Without the border the frame is still drawn, in white. The rectangle is one pixel smaller
    // because the outline would otherwise fall outside at the right and bottom.
    painter.setPen(m_border ? palette().color(QPalette::Mid) : QColor(Qt::white));
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}
