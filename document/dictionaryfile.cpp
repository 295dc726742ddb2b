/*
 * Turns the bytes of a dictionary file into text, tests whether that text is plausible, and splits
 * it into categories and entries. The parser makes one pass and carries the current category
 * number from line to line, which is how an entry gets its category. Malformed input raises no
 * error: bad numbers become 0 and unusable lines are skipped.
 */
#include "document/dictionaryfile.h"

#include "platform/codepage/codepage.h"

#include <QStringList>

namespace {

/// Leading digits of a field as a number; what follows them is ignored.
qint32 NumberOf(const QList<QStringView>& fields, qsizetype index)
{
    // Short lines are normal, so a missing field reads as 0 and callers need not check the count
    // first.
    if (index >= fields.size())
        return 0;
    const QStringView field = fields.at(index).trimmed();
    qsizetype end = 0;
    if (end < field.size() && (field[end] == u'-' || field[end] == u'+'))
        ++end;
    // Only ASCII digits count, as isDigit alone also accepts those of other scripts. "12abc" gives
    // 12.
    while (end < field.size() && field[end].isDigit() && field[end].unicode() < 128)
        ++end;
    bool ok = false;
    const qint32 value = field.left(end).toInt(&ok);
    // A lone sign, an empty field or a number too large for 32 bits ends up as 0.
    return ok ? value : 0;
}

}  // namespace

QString DecodeDictionaryBytes(QByteArrayView bytes)
{
    return codepage::DecodeTextFile(bytes);
}

bool IsDictionaryText(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // A valid pair is judged as one code point and its second half skipped; otherwise the test
        // below would reject it as a lone surrogate.
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            if (QChar::isNonCharacter(QChar::surrogateToUcs4(c, text[i + 1])))
                return false;
            ++i;
            continue;
        }
        if (c.isSurrogate() || c.isNonCharacter())
            return false;
        if (c.category() == QChar::Other_Control && c != u'\t' && c != u'\r' && c != u'\n')
            return false;
    }
    return true;
}

DictionaryFileContent ParseDictionaryText(const QString& text)
{
    DictionaryFileContent content;
    // Outlives each line: after a four-field line numbered 7, a three-field line becomes 8 and a
    // two-field line stays 8.
    qint32 number = 0;
    bool haveCategory = false;
    qsizetype start = 0;
    const qsizetype size = text.size();
    while (start < size) {
        qsizetype end = start;
        while (end < size && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        if (end == size) {
            content.endsEarly = true;
            break;
        }
        const QStringView line = QStringView(text).mid(start, end - start);
        // CR LF counts as one line end.
        start = end + ((end + 1 < size && text[end] == u'\r' && text[end + 1] == u'\n') ? 2 : 1);
        if (line.isEmpty())
            continue;
        const QList<QStringView> fields = line.split(u'\t');
        const QStringView first = fields.first().trimmed();
        // Text before the first tab marks a category line; an entry line starts with a tab, so its
        // first field is empty.
        if (!first.isEmpty()) {
            DictionaryFileCategory category;
            category.name = first.toString();
            if (fields.size() >= 4) {
                category.type = NumberOf(fields, 1);
                number = NumberOf(fields, 2);
                category.fileParent = NumberOf(fields, 3);
                // With exactly four fields there is no index 4, and the state reads as 0.
                category.state = NumberOf(fields, 4);
            } else if (fields.size() == 3) {
                category.type = NumberOf(fields, 1);
                ++number;
            }
            category.fileId = number;
            content.categories.append(category);
            haveCategory = true;
            continue;
        }
        if (!haveCategory || fields.size() < 2)
            continue;
        DictionaryFileEntry entry;
        entry.fileCategory = number;
        entry.word = fields.at(1).trimmed().toString();
        if (entry.word.isEmpty())
            continue;
        qint32* values[4] = {&entry.column, &entry.flag1, &entry.flag2, &entry.flag3};
        for (int i = 0; i < 4; ++i) {
            // Fields 0 and 1 are the empty lead and the word. For the fields "", "word", 5, 1, 2
            // the column is 5, flag1 is 1 and flag2 keeps its 2, having no field after it.
            const qsizetype index = 2 + i;
            if (index >= fields.size())
                break;
            *values[i] = NumberOf(fields, index);
            // A flag with a field after it, and the last flag always, is 0
            // or 1. The column is taken as written: it is no flag, and
            // forcing it would lose every value this program writes.
            const bool forced = i == 3 || index + 1 < fields.size();
            if (i > 0 && forced && *values[i] != 0 && *values[i] != 1)
                *values[i] = 0;
        }
        content.entries.append(entry);
    }
    return content;
}
