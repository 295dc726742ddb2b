/*
 * Turns a saved setting string into tickable rows, and the ticked rows back into such a string.
 * BuildRows parses the setting and ticks each row whose ItemOf text is among the parsed items;
 * TakeTicked writes the same texts out again. Both directions rely on one escaped form, so a
 * change to it can stop items in saved settings from matching.
 */
#include "retrieval/typologyrows.h"

#include "document/projectqueries.h"
#include "foundation/texthelpers.h"
#include "store/fielddescriptor.h"
#include "store/storeids.h"

namespace typology {

namespace {

// Keeps a value from ending its item early: a;b becomes a\;b, which ParseSetting does not split.
QString Escaped(const QString& value)
{
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == QLatin1Char(';') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

}  // namespace

QSet<QString> ParseSetting(const QString& setting)
{
    QSet<QString> items;
    QString item;
    for (qsizetype i = 0; i < setting.size(); ++i) {
        const QChar c = setting.at(i);
        // A backslash at the very end has nothing to escape and is kept as an ordinary character
        // below.
        if (c == QLatin1Char('\\') && i + 1 < setting.size()) {
            // Kept escaped: items are compared in their written form.
            item += c;
            item += setting.at(++i);
        } else if (c == QLatin1Char(';')) {
            if (!item.isEmpty())
                items.insert(item);
            item.clear();
        } else {
            item += c;
        }
    }
    if (!item.isEmpty())
        items.insert(item);
    return items;
}

QString ItemOf(const TickRow& row)
{
    if (row.marked)
        return QString::number(row.id);
    return QString::number(row.id) + QLatin1Char('_') + Escaped(row.value);
}

QList<TickRow> BuildRows(const ProjectQueries& queries, const QString& setting, bool& extraOption)
{
    const QSet<QString> items = ParseSetting(setting);
    // Item "0" cannot clash with a row, since ids up to 2 are skipped below.
    extraOption = items.contains(QStringLiteral("0"));
    QList<TickRow> rows;
    for (const qint32 id : queries.FieldIds(ObjectKind::Documents, false)) {
        FieldDescriptor field;
        if (id <= 2 || !queries.Field(ObjectKind::Documents, id, field))
            continue;
        const qint32 type = field.Type;
        if (type < FieldType::Integer || type > FieldType::LongText || type == FieldType::DateTime ||
            type == FieldType::Memo || type == FieldType::Blob)
            continue;
        const bool byValue = field.Categorial != 0 || type == FieldType::ShortText || type == FieldType::Text ||
                             type == FieldType::Boolean || type == FieldType::LongText;
        if (!byValue) {
            TickRow row;
            row.id = field.ID;
            // Set before ItemOf is called, which otherwise would append "_" and the empty value.
            row.marked = true;
            row.text = CutToUnits(field.Name, kTextUnits);
            row.ticked = items.contains(ItemOf(row));
            rows.append(row);
            continue;
        }
        const QStringList values = queries.DistinctValues(ObjectKind::Documents, field.ID);
        for (const QString& value : values) {
            TickRow row;
            row.id = field.ID;
            // Cut before ItemOf, so the item compared here is the one TakeTicked writes.
            row.value = CutToUnits(value, kValueUnits);
            row.text = CutToUnits(QStringLiteral("%1: %2").arg(field.Name, value), kTextUnits);
            row.ticked = items.contains(ItemOf(row));
            rows.append(row);
        }
    }
    return rows;
}

QString TakeTicked(QList<TickRow>& rows, bool extraOption)
{
    QString setting;
    if (extraOption)
        setting = QStringLiteral(";0;");
    // Runs backwards so that removeAt shifts only rows already visited. Ticked rows 5 (marked) and
    // 7 with value a give ";7_a;;5;".
    for (qsizetype i = rows.size() - 1; i >= 0; --i) {
        if (rows.at(i).ticked)
            setting += QLatin1Char(';') + ItemOf(rows.at(i)) + QLatin1Char(';');
        else
            rows.removeAt(i);
    }
    return setting;
}

}  // namespace typology
