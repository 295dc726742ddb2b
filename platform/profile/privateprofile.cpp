/*
 * Reads and edits an INI file as a list of text lines, with no parsed copy kept between calls: the
 * only state is the path. A lookup walks the lines while tracking whether the latest section
 * header matches. An edit loads the lines, changes just those concerned and writes the whole list
 * back, so comments, blank lines and order survive a key write. Reading and writing share one line
 * parser, which is what makes a stored value read back as given.
 */
#include "platform/profile/privateprofile.h"

#include "platform/codepage/codepage.h"
#include "platform/files/completesavefile.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <climits>

namespace {

// The section name of a "[name]" line, or a null string for other lines.
QString SectionOf(const QString& line)
{
    // Text after the first ']' is ignored and a missing ']' is tolerated: "[ Main ] x" and "[Main"
    // both give "Main".
    const QString t = line.trimmed();
    if (!t.startsWith(u'['))
        return {};
    const qsizetype close = t.indexOf(u']');
    return (close < 0 ? t.mid(1) : t.mid(1, close - 1)).trimmed();
}

// Key and value of a "key=value" line; false for other lines.
bool SplitEntry(const QString& line, QString& key, QString& value)
{
    const QString t = line.trimmed();
    // The first '=' splits, so a value may hold more of them: `a = "b=c"` gives a and b=c. A line
    // with nothing before the '=' is no entry.
    const qsizetype equals = t.indexOf(u'=');
    if (t.startsWith(u';') || equals <= 0)
        return false;
    key = t.left(equals).trimmed();
    value = t.mid(equals + 1).trimmed();
    // Quotes come off after the trim, so blanks inside them survive. The size check keeps a value
    // that is a single quote character whole.
    if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
        value = value.mid(1, value.size() - 2);
    return true;
}

bool Same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool HoldsLineEnd(const QString& text)
{
    return text.contains(u'\n') || text.contains(u'\r');
}

// The value as a line holds it: the reader trims a value and takes one pair
// of enclosing quotes off, so a value that would lose either is quoted.
QString StoredValue(const QString& value)
{
    // Asks the reader itself by a trial parse under a dummy key: `"a"` would come back as a, so it
    // is stored as `""a""`, which loses only the outer pair.
    QString key;
    QString read;
    if (SplitEntry(QStringLiteral("k=") + value, key, read) && read == value)
        return value;
    return u'"' + value + u'"';
}

}  // namespace

QStringList PrivateProfile::ReadLines() const
{
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = codepage::DecodeTextFile(file.readAll());
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList lines = text.split(u'\n');
    // The final line end leaves an empty last piece. WriteLines adds that line end again, so
    // keeping the piece would grow the file by a blank line on each write.
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

bool PrivateProfile::WriteLines(const QStringList& lines) const
{
    CompleteSaveFile file(m_path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // Output is UTF-8 with bare line feeds, whatever encoding or line ends were read.
    file.write((lines.join(u'\n') + u'\n').toUtf8());
    return file.CommitComplete();
}

QString PrivateProfile::GetString(const QString& section, const QString& key, const QString& defaultValue) const
{
    bool inSection = false;
    for (const QString& line : ReadLines()) {
        const QString name = SectionOf(line);
        if (!name.isNull()) {
            // A later header of the same name switches the search on again, so repeated sections
            // are read as one.
            inSection = Same(name, section);
            continue;
        }
        QString k;
        QString v;
        if (inSection && SplitEntry(line, k, v) && Same(k, key))
            return v;
    }
    return defaultValue;
}

int PrivateProfile::GetInt(const QString& section, const QString& key, int defaultValue) const
{
    const QString value = GetString(section, key, QString());
    // Null means the key is missing. A value without leading digits, such as "abc", gives 0
    // instead of the default.
    if (value.isNull())
        return defaultValue;
    qsizetype end = 0;
    if (end < value.size() && (value[end] == u'-' || value[end] == u'+'))
        ++end;
    // Stopping at 12 characters, sign included, keeps the number within 64 bits before the clamp:
    // "-12px" gives -12, and fourteen nines give INT_MAX.
    while (end < value.size() && end < 12 && value[end] >= u'0' && value[end] <= u'9')
        ++end;
    return int(std::clamp<qint64>(value.left(end).toLongLong(), INT_MIN, INT_MAX));
}

bool PrivateProfile::WriteString(const QString& section, const QString& key, const QString& value)
{
    return WriteStrings(section, {{key, value}});
}

bool PrivateProfile::WriteStrings(const QString& section, const QList<std::pair<QString, QString>>& entries)
{
    // A line end in a value would end its line and start others.
    if (HoldsLineEnd(section))
        return false;
    for (const auto& [key, value] : entries) {
        if (HoldsLineEnd(key) || HoldsLineEnd(value))
            return false;
    }
    QStringList lines = ReadLines();
    int sectionStart = -1;
    int insertAt = -1;   // after the last entry of the section
    QHash<QString, int> lineOfKey;   // the first of repeated keys counts
    for (int i = 0; i < lines.size(); ++i) {
        const QString name = SectionOf(lines[i]);
        if (!name.isNull()) {
            // Only the first section of that name is edited; the reader meets it first, so what is
            // written there wins.
            if (sectionStart >= 0)
                break;
            if (Same(name, section))
                sectionStart = insertAt = i;
            continue;
        }
        if (sectionStart < 0)
            continue;
        QString k;
        QString v;
        if (SplitEntry(lines[i], k, v)) {
            // The reader takes the first of repeated keys: so does the writer.
            const QString folded = k.toCaseFolded();
            if (!lineOfKey.contains(folded))
                lineOfKey.insert(folded, i);
            insertAt = i;
        }
    }
    // New lines wait here until all entries are handled, since inserting them at once would shift
    // the indexes in lineOfKey.
    QStringList added;
    QHash<QString, qsizetype> addedOfKey;
    for (const auto& [key, value] : entries) {
        const QString folded = key.toCaseFolded();
        if (const auto found = lineOfKey.constFind(folded); found != lineOfKey.constEnd()) {
            QString k;
            QString v;
            // Parsed again for the key alone, so the file's spelling of it stays.
            SplitEntry(lines[*found], k, v);
            lines[*found] = k + u'=' + StoredValue(value);
        } else if (const auto before = addedOfKey.constFind(folded); before != addedOfKey.constEnd()) {
            // Written earlier in this batch: its first spelling stays.
            QString& line = added[*before];
            line = line.left(line.indexOf(u'=') + 1) + StoredValue(value);
        } else {
            addedOfKey.insert(folded, added.size());
            added << key + u'=' + StoredValue(value);
        }
    }
    if (sectionStart < 0) {
        // Without the section no key was found in place, so nothing added means the batch was
        // empty and the file is left alone.
        if (added.isEmpty())
            return true;
        lines << u'[' + section + u']' << added;
    } else {
        // New keys follow the last entry, ahead of any blank lines or comments that close the
        // section.
        lines = lines.mid(0, insertAt + 1) + added + lines.mid(insertAt + 1);
    }
    return WriteLines(lines);
}

bool PrivateProfile::KeepOnlySection(const QString& section)
{
    QStringList kept;
    // Starts false, so lines ahead of the first header are dropped too.
    bool keep = false;
    for (const QString& line : ReadLines()) {
        const QString name = SectionOf(line);
        if (!name.isNull())
            keep = Same(name, section);
        if (keep)
            kept << line;
    }
    return WriteLines(kept);
}

bool PrivateProfile::DeleteKey(const QString& section, const QString& key)
{
    QStringList lines = ReadLines();
    // Carried from line to line by the predicate below, which therefore has to see the lines in
    // file order.
    bool inSection = false;
    const qsizetype count = lines.size();
    // Every line of the key goes: the reader would find the next one.
    lines.removeIf([&](const QString& line) {
        const QString name = SectionOf(line);
        if (!name.isNull()) {
            inSection = Same(name, section);
            return false;
        }
        QString k;
        QString v;
        return inSection && SplitEntry(line, k, v) && Same(k, key);
    });
    // An unchanged count means no line matched, and the file is not rewritten.
    return lines.size() == count || WriteLines(lines);
}
