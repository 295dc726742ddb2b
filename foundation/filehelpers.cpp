/*
 * Free functions for path strings, unique names, file copies, id and string lists, lower-casing
 * and media times. Both "/" and "\" count as separators on every platform, because stored paths
 * may come from Windows, and LastSeparator is the base of the name and folder splitting. The
 * numbered-name functions build candidates from a split stem and probe until one is free. Nothing
 * here is shared between calls: results go back through return values or through reference
 * arguments, several of which are shortened or cleared on the way.
 */
#include "foundation/filehelpers.h"

#include "platform/files/completesavefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr int kMaxUniqueTries = 999;
constexpr qint64 kCopyChunkBytes = 1 << 20;

bool IsSeparator(QChar ch)
{
    return ch == u'/' || ch == u'\\';
}

/// Splits at the last dot of the file name part: a dot inside a folder name
/// does not start an extension. The extension keeps its dot.
void SplitExtension(const QString& path, QString& stem, QString& extension)
{
    // "a.b/c" has its dot at 1 and its separator at 3, so the whole path becomes the stem and the
    // extension stays empty.
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot < 0 || dot < LastSeparator(path)) {
        stem = path;
        extension.clear();
        return;
    }
    stem = path.left(dot);
    extension = path.mid(dot);
}

}  // namespace

// Gives -1 when there is no separator, so adding 1 yields the start of the file name in either
// case.
qsizetype LastSeparator(const QString& path)
{
    return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
}

// Reads like atoi but saturates: text without leading digits gives 0, and "-3000000000" gives the
// smallest qint32.
qint32 ReadLeadingInt(QStringView text)
{
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    qint64 value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        // Checked after each digit, so the 64-bit value cannot overflow however long the digit run
        // is. "-2147483648" also ends here and still gets its exact value.
        if (value > std::numeric_limits<qint32>::max())
            return negative ? std::numeric_limits<qint32>::min() : std::numeric_limits<qint32>::max();
    }
    return qint32(negative ? -value : value);
}

std::optional<qint32> ReadWholeInt(QStringView text)
{
    bool ok = false;
    const qint32 value = text.toInt(&ok, 10);
    // toInt tolerates surrounding white space, so the ends are tested separately: "12" is
    // accepted, "12 " is not.
    if (!ok || text.isEmpty() || text.front().isSpace() || text.back().isSpace())
        return std::nullopt;
    return value;
}

// A bare name without a separator gives an empty result and leaves path alone, unlike
// GetFileTitle. With cut, "C:\a\b.txt" returns "b.txt" and path becomes "C:\a".
QString GetFileName(QString& path, bool cut)
{
    const qsizetype sep = LastSeparator(path);
    if (sep < 0)
        return QString();
    QString name = path.mid(sep + 1);
    if (cut)
        path.truncate(sep);
    return name;
}

QString GetFileTitle(const QString& path)
{
    QString title = path.mid(LastSeparator(path) + 1);
    const qsizetype dot = title.lastIndexOf(u'.');
    if (dot >= 0)
        title.truncate(dot);
    return title;
}

QString GetFolderPart(const QString& path)
{
    const qsizetype sep = LastSeparator(path);
    return sep < 0 ? QString() : path.left(sep);
}

QString ShortenPathForDisplay(const QString& path)
{
    const qsizetype sep = LastSeparator(path);
    if (sep < 1)
        return path;
    return QStringLiteral("..") + path.mid(sep + 1);
}

QString WithoutTrailingSeparators(QString path)
{
    while (path.size() > 1 && IsSeparator(path.back()))
        path.chop(1);
    return path;
}

void SanitizeFileName(QString& name, bool alsoSpace)
{
    static const QString kForbidden = QStringLiteral("\\/:*?\"<>|");
    for (QChar& ch : name) {
        if (kForbidden.contains(ch) || ch.unicode() < 0x20 || ch.unicode() == 0x7F
            || (alsoSpace && ch == u' '))
            ch = u'_';
    }
    // One pass can leave new pairs behind, so it repeats: four underscores become two, then one.
    // Doubled underscores already in the name shrink too.
    while (name.contains(QStringLiteral("__")))
        name.replace(QStringLiteral("__"), QStringLiteral("_"));
    // Catches "." and "..", which would name a folder instead of a file.
    if (!name.isEmpty() && std::all_of(name.cbegin(), name.cend(), [](QChar ch) { return ch == u'.'; }))
        name = QStringLiteral("_");
}

bool WriteUtf16Bom(QIODevice& file)
{
    return file.write("\xFF\xFE", 2) == 2;
}

bool FileExists(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

bool IsExistingFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

bool IsFolderPath(const QString& path)
{
    // The size test keeps a lone "/" intact; chopping it would leave an empty path, which counts
    // as no folder.
    if (path.size() > 1 && IsSeparator(path.back()))
        return IsExistingFolder(path.chopped(1));
    return IsExistingFolder(path);
}

bool EnsureFolder(const QString& path)
{
    if (path.isEmpty())
        return false;
    return IsExistingFolder(path) || QDir().mkpath(path);
}

// Copies in chunks, so memory use stays small for large files. CommitComplete is reached only
// after the whole source was read and written without error.
bool ReplaceFileByCopy(const QString& source, const QString& target, QString* error, bool* refused)
{
    QFile in(source);
    CompleteSaveFile out(target);
    const auto fail = [error](const QFileDevice& file) {
        if (error)
            *error = file.errorString();
        return false;
    };
    // Reset before the source is opened, so a failure to read the source is not reported as a
    // refused target.
    if (refused)
        *refused = false;
    if (!in.open(QIODevice::ReadOnly))
        return fail(in);
    if (!out.open(QIODevice::WriteOnly)) {
        if (refused)
            *refused = out.TargetRefused();
        return fail(out);
    }
    for (QByteArray chunk; !(chunk = in.read(kCopyChunkBytes)).isEmpty();) {
        if (out.write(chunk) != chunk.size())
            return fail(out);
    }
    // read returns an empty array both at the end and on an error; only this test keeps a
    // half-read source from being committed.
    if (in.error() != QFileDevice::NoError)
        return fail(in);
    return out.CommitComplete() || fail(out);
}

// Both paths must lie on the same file system, since rename cannot move a file across two.
bool RenameReplacing(const QString& finished, const QString& target, QString* error)
{
    // rename(2), unlike QFile::rename, replaces the target atomically.
    if (std::rename(QFile::encodeName(finished).constData(), QFile::encodeName(target).constData()) == 0)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
}

// Appends without clearing paths, so several folders can be gathered into one list. Subfolders are
// not entered.
void ListFilesInFolder(const QString& folder, QStringList& paths)
{
    const QDir dir(folder);
    const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
    for (const QString& name : names)
        paths.append(dir.filePath(name));
}

bool MakeUniqueFileName(QString& path)
{
    return MakeUniqueFileName(path, FileExists);
}

// "a.txt" becomes "a(1).txt", then "a(2).txt" and so on. When all tries are taken, path keeps its
// old value and the result is false.
bool MakeUniqueFileName(QString& path, const std::function<bool(const QString&)>& taken)
{
    if (!taken(path))
        return true;
    QString stem, extension;
    SplitExtension(path, stem, extension);
    for (int i = 1; i <= kMaxUniqueTries; ++i) {
        // The three-argument arg fills all places at once, so a "%2" inside the file name is not
        // mistaken for a placeholder.
        const QString candidate = QStringLiteral("%1(%2)%3").arg(stem, QString::number(i), extension);
        if (!taken(candidate)) {
            path = candidate;
            return true;
        }
    }
    return false;
}

// The number goes after the whole name, since a dot in a folder name starts no extension: "v1.2"
// becomes "v1.2(1)". The chosen folder is also created, and path already holds the new name if
// creating it fails.
bool MakeUniqueFolderName(QString& path)
{
    if (path.isEmpty())
        return false;
    if (IsFolderPath(path)) {
        QString base = path;
        if (base.size() > 1 && IsSeparator(base.back()))
            base.chop(1);
        bool found = false;
        for (int i = 1; i <= kMaxUniqueTries && !found; ++i) {
            const QString candidate = QStringLiteral("%1(%2)").arg(base, QString::number(i));
            if (!IsFolderPath(candidate)) {
                path = candidate;
                found = true;
            }
        }
        if (!found)
            return false;
    }
    return EnsureFolder(path);
}

// With counter at 3, "clip.mp4" gives "clip(03).mp4" and counter moves to 4. No disk check is
// made, and an empty name uses up no number.
QString MakeNumberedName(const QString& name, int& counter)
{
    if (name.isEmpty())
        return QString();
    QString stem, extension;
    SplitExtension(name, stem, extension);
    return QStringLiteral("%1(%2)%3").arg(stem, QStringLiteral("%1").arg(counter++, 2, 10, QChar(u'0')), extension);
}

// The list ends up with exactly two entries: "a=b=c" split at "=" gives "a" and "b=c". Without a
// separator the text lands in the second entry, after an empty first one.
void SplitFirst(QString& text, QStringList& list, const QString& separator)
{
    list.clear();
    const qsizetype at = separator.isEmpty() ? -1 : text.indexOf(separator);
    if (at < 0) {
        list << QString() << text;
    } else {
        list << text.left(at) << text.mid(at + separator.size());
    }
    text.clear();
}

// Drops one separator at each end but keeps empty entries between: "|a||b|" gives "a", "" and "b".
void SplitList(QString& text, QStringList& list, QChar separator)
{
    list.clear();
    if (text.startsWith(separator))
        text.remove(0, 1);
    if (!text.isEmpty()) {
        list = text.split(separator);
        if (list.back().isEmpty())
            list.removeLast();
    }
    text.clear();
}

QString FormatIdList(const QList<qint32>& ids)
{
    QString text;
    for (qint32 id : ids)
        text += QString::number(id) + u'|';
    return text;
}

// Each id must be closed by a bar, as FormatIdList writes it; text after the last bar is ignored.
// Zero and unreadable entries are dropped: "3|x|7|9" gives 3 and 7. The text is trimmed but,
// unlike in SplitList, not cleared.
void ParseIdList(QString& text, QList<qint32>& ids)
{
    ids.clear();
    text = text.trimmed();
    qsizetype start = 0;
    for (qsizetype bar = text.indexOf(u'|'); bar >= 0; bar = text.indexOf(u'|', start)) {
        const qint32 id = ReadLeadingInt(QStringView(text).sliced(start, bar - start));
        if (id != 0)
            ids.append(id);
        start = bar + 1;
    }
}

bool FindInIntArray(qint32 value, const QList<qint32>& values)
{
    return values.contains(value);
}

void ReplaceWithTilde(QString& text)
{
    text.replace(u'\r', QStringLiteral("~~~~"));
}

// Turns the markers that ReplaceWithTilde puts in place of carriage returns into HTML line breaks.
void ReplaceLineMarkers(QString& text)
{
    text.replace(QStringLiteral("~~~~"), QStringLiteral("<BR>"));
    text.replace(u'^', u'&');
}

bool StringEquals(const QString& text, const char* literal)
{
    return text == QLatin1StringView(literal);
}

// Works in place, one unit for one unit, so the length stays the same. Letters stored as surrogate
// pairs remain as they are.
QString& LowerCase(QString& text)
{
    if (text.isEmpty())
        return text;
    QChar* data = text.data();
    const qsizetype size = text.size();
    const auto lower = [data](qsizetype i) {
        const char16_t c = data[i].unicode();
        if (c >= 0x80)
            data[i] = data[i].toLower();
        else if (c >= u'A' && c <= u'Z')
            data[i] = QChar(char16_t(c + 32));
    };
    // ASCII, most of any text, without the Unicode tables: eight units at
    // a time where the processor allows.
    qsizetype i = 0;
#ifdef __SSE2__
    // A unit with any of these bits set is 0x80 or above, so a zero result in all eight lanes
    // means pure ASCII.
    const __m128i wideBits = _mm_set1_epi16(qint16(0xFF80));
    const __m128i beforeA = _mm_set1_epi16('A' - 1), afterZ = _mm_set1_epi16('Z' + 1), caseBit = _mm_set1_epi16(32);
    for (; i + 8 <= size; i += 8) {
        __m128i* at = reinterpret_cast<__m128i*>(data + i);
        const __m128i units = _mm_loadu_si128(at);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(units, wideBits), _mm_setzero_si128())) != 0xFFFF) {
            // One non-ASCII unit sends its whole block through the scalar path; the loop then goes
            // on with the next eight.
            for (qsizetype j = i; j < i + 8; ++j)
                lower(j);
            continue;
        }
        // The compares are signed, which is harmless here because the units are known to be below
        // 0x80. The mask is all ones for A to Z, so the next step adds 32 to capitals and 0 to the
        // rest.
        const __m128i upper = _mm_and_si128(_mm_cmpgt_epi16(units, beforeA), _mm_cmplt_epi16(units, afterZ));
        _mm_storeu_si128(at, _mm_add_epi16(units, _mm_and_si128(upper, caseBit)));
    }
#endif
    // Handles the last units, at most seven after the SSE2 loop, or the whole text without it.
    for (; i < size; ++i)
        lower(i);
    return text;
}

bool HasFileAndTimeArgs(const QString& text)
{
    return text.contains(QStringLiteral("file=")) && text.contains(QStringLiteral("time="));
}

// 3723004 gives "01:02:03.004". Negative times show as zero, and the hours grow beyond two digits
// when needed.
QString FormatMediaTime(qint32 milliseconds)
{
    const quint32 value = quint32(std::max(milliseconds, 0));
    const quint32 seconds = value / 1000;
    return QString::asprintf("%02u:%02u:%02u.%03u", seconds / 3600, seconds / 60 % 60, seconds % 60,
                             value % 1000);
}

// Reads a time such as FormatMediaTime writes; leading parts may be absent. "2:03.250" gives
// 123250 and "90" gives 90000, since parts are not limited to 59.
qint32 ParseVersionSuffix(const QString& text)
{
    QStringView rest = QStringView(text).trimmed();
    if (rest.isEmpty())
        return 0;
    qint64 milliseconds = 0;
    const qsizetype dot = rest.lastIndexOf(u'.');
    if (dot >= 0) {
        milliseconds = ReadLeadingInt(rest.sliced(dot + 1));
        rest.truncate(dot);
    }
    // Parts from the right: seconds, then minutes, then the rest as hours.
    qint64 parts[3] = {0, 0, 0};
    for (int i = 0; i < 3 && !rest.isEmpty(); ++i) {
        // The third part takes all that is left, and colon at -1 makes the slice start at 0 and
        // the truncation end the loop.
        const qsizetype colon = i < 2 ? rest.lastIndexOf(u':') : -1;
        parts[i] = ReadLeadingInt(rest.sliced(colon + 1));
        rest.truncate(std::max<qsizetype>(colon, 0));
    }
    // Computed in 64 bits, where even three parts at the qint32 limit fit, then clamped to the
    // result's range.
    const qint64 total = ((parts[2] * 60 + parts[1]) * 60 + parts[0]) * 1000 + milliseconds;
    return qint32(std::clamp<qint64>(total, 0, std::numeric_limits<qint32>::max()));
}
