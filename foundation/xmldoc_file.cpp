/*
 * Carries XML text between disk and memory for CXmlDoc, either a whole document at once or a
 * window that moves along the file. XmlFileState owns the open file and settles its encoding once
 * through SetEncoding. After that, ReadBlock turns bytes into UTF-16 text and WriteText does the
 * reverse, with XmlTextConverter in between for encodings not made of 16-bit units. In windowed
 * reading the tokens come from m_doc at readPos, and a stack of open element names stands in for
 * the tree. In windowed writing the tree is real, but its finished front part is written out and
 * cut off. Failures are logged, and a failed write also sets a flag that Finish looks at.
 */
#include "foundation/xmldoc.h"

#include "foundation/xmlfilestate.h"
#include "foundation/xmlinternal.h"
#include "platform/codepage/codepage.h"
#include "platform/files/completesavefile.h"

#include <QFile>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstring>

// Files of CXmlDoc: encodings (through iconv), byte order marks and
// declarations, whole-file reading, element-by-element reading through a
// moving window, and element-by-element writing.

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "QString units are handed to iconv as UTF-16LE");

namespace {

constexpr const char* kUtf16 = "UTF-16LE";
constexpr int kWriteWindow = 65536;          // document text kept while writing, in UTF-16 units
constexpr int kMaxBlockBytes = 64 << 20;     // largest block of element-by-element reading

// In these encodings zero bytes are part of ordinary characters, so ReadBlock must not strip them
// as it does for the other byte encodings.
bool IsUtf32(int codePage)
{
    return codePage == 12000 || codePage == 12001 || codePage == 65005;
}

// Resizing may move the buffer, so the write position is carried over as an offset and both out
// and left are set again. With a full 64-byte buffer and need 64, the new size is max(128, 64 + 64
// + 64) = 192, which leaves 128 bytes free.
void EnsureRoom(QByteArray& buffer, char*& out, size_t& left, size_t need)
{
    if (left >= need)
        return;
    const qsizetype used = out - buffer.data();
    buffer.resize(std::max<qsizetype>(buffer.size() * 2, used + qsizetype(need) + 64));
    out = buffer.data() + used;
    left = size_t(buffer.size() - used);
}

}  // namespace

// ---- XmlTextConverter ----

bool XmlTextConverter::OpenDecoder(const char* encoding)
{
    // An earlier descriptor has to be released before m_cd is overwritten, because SetEncoding may
    // open a converter more than once.
    Close();
    m_cd = iconv_open(kUtf16, encoding);
    return IsOpen();
}

bool XmlTextConverter::OpenEncoder(const char* encoding)
{
    Close();
    m_cd = iconv_open(encoding, kUtf16);
    return IsOpen();
}

void XmlTextConverter::Close()
{
    if (IsOpen())
        iconv_close(m_cd);
    // This is the value iconv_open returns on failure, so a failed open leaves m_cd just as a
    // Close does.
    m_cd = iconv_t(-1);
}

// Runs iconv until the input is used up, repairing each stop and resuming where it left off. Bytes
// of a character cut by the block end go to rest, which the caller must put in front of the next
// block. The text is appended to out, so earlier content stays.
void XmlTextConverter::Decode(const QByteArray& bytes, bool last, QString& out, QByteArray& rest, bool& lost,
                              bool& truncated)
{
    const char* in = bytes.constData();
    size_t inLeft = size_t(bytes.size());
    // Two output bytes for each input byte are enough for single-byte encodings and for UTF-8,
    // where a 4-byte sequence becomes a 4-byte surrogate pair. Other cases grow the buffer through
    // E2BIG.
    QByteArray buffer(bytes.size() * 2 + 64, Qt::Uninitialized);
    char* outp = buffer.data();
    size_t outLeft = size_t(buffer.size());
    const char16_t replacement = 0xFFFD;
    while (inLeft > 0) {
        if (codepage::IconvFromConst(m_cd, &in, &inLeft, &outp, &outLeft) != size_t(-1))
            break;
        // iconv has already moved the pointers past what it converted, so after growing the buffer
        // the loop goes on without repeating output.
        if (errno == E2BIG) {
            EnsureRoom(buffer, outp, outLeft, outLeft + 64);
        } else if (errno == EINVAL && !last) {
            rest = QByteArray(in, qsizetype(inLeft));   // an incomplete character waits for the next block
            break;
        } else {
            // Undecodable byte, or a character cut off by the end of the file.
            EnsureRoom(buffer, outp, outLeft, 2);
            std::memcpy(outp, &replacement, 2);
            outp += 2;
            outLeft -= 2;
            // The cut-off character gets one replacement for all its bytes. A UTF-8 file ending in
            // E2 82 yields a single U+FFFD and is reported as truncated, not as lost.
            if (errno == EINVAL) {
                truncated = true;
                break;
            }
            // Stepping over one byte lets decoding pick up again at the next. The UTF-8 bytes 41
            // FF 42 come out as "A", U+FFFD, "B".
            lost = true;
            ++in;
            --inLeft;
        }
    }
    // A null input makes iconv put out anything it still holds and return to its initial state.
    // Doing this before the last block would break a character or shift state that continues in
    // the next one.
    if (last) {
        EnsureRoom(buffer, outp, outLeft, 64);
        iconv(m_cd, nullptr, nullptr, &outp, &outLeft);
    }
    out.append(reinterpret_cast<const QChar*>(buffer.constData()), (outp - buffer.data()) / 2);
}

// Leaves the descriptor's shift state as it is at the end, so that successive calls form one
// continuous byte stream. Finish must be called once after the last text to close that stream.
QByteArray XmlTextConverter::Encode(QStringView text, bool& lost)
{
    const char* in = reinterpret_cast<const char*>(text.utf16());
    size_t inLeft = size_t(text.size()) * 2;
    QByteArray buffer(text.size() * 2 + 64, Qt::Uninitialized);
    char* outp = buffer.data();
    size_t outLeft = size_t(buffer.size());
    while (inLeft > 0) {
        if (codepage::IconvFromConst(m_cd, &in, &inLeft, &outp, &outLeft) != size_t(-1))
            break;
        if (errno == E2BIG) {
            EnsureRoom(buffer, outp, outLeft, outLeft + 64);
            continue;
        }
        // A character the encoding lacks, or a lone surrogate: "?" instead.
        lost = true;
        const auto* unit = reinterpret_cast<const char16_t*>(in);
        // A surrogate pair is skipped as one character, so D83D DE00 becomes one "?" in an
        // encoding that lacks it, while a lone surrogate skips just its own 2 bytes.
        const size_t skip = (inLeft >= 4 && QChar::isHighSurrogate(unit[0]) && QChar::isLowSurrogate(unit[1])) ? 4 : 2;
        in += std::min(skip, inLeft);
        inLeft -= std::min(skip, inLeft);
        char16_t question = u'?';
        char* q = reinterpret_cast<char*>(&question);
        size_t qLeft = 2;
        EnsureRoom(buffer, outp, outLeft, 32);
        // The "?" goes through the same descriptor so that it arrives in the target encoding and
        // in its current shift state, which a plain byte would not.
        iconv(m_cd, &q, &qLeft, &outp, &outLeft);
    }
    buffer.truncate(outp - buffer.data());
    return buffer;
}

// Returns the bytes that bring a stateful encoding back to its initial state. For encodings
// without shift states, such as UTF-8, the result is empty.
QByteArray XmlTextConverter::Finish()
{
    QByteArray buffer(64, Qt::Uninitialized);
    char* outp = buffer.data();
    size_t outLeft = size_t(buffer.size());
    iconv(m_cd, nullptr, nullptr, &outp, &outLeft);
    buffer.truncate(outp - buffer.data());
    return buffer;
}

// ---- declared encodings ----

QString DeclaredXmlEncoding(QStringView text)
{
    // The XML declaration counts only as the very first token. When it is missing or names no
    // encoding, the search goes on to the meta tags of an HTML head.
    XmlToken token = NextXmlToken(text, 0);
    QStringView value;
    if (token.type == XmlNodeType::ProcessingInstruction && XmlNamesEqual(XmlNameAt(text, 0), u"xml", true)
        && FindXmlAttribute(text.mid(0, token.length), u"encoding", true, &value) && !value.isEmpty())
        return value.toString();
    bool inHtml = false;
    for (int offset = 0; offset < text.size(); offset = token.start + token.length) {
        token = NextXmlToken(text, offset);
        const QStringView name = XmlNameAt(text, token.start);
        // Nothing after the head is searched, which keeps a "charset" in the body from being taken
        // for the declaration.
        if (token.type == XmlNodeType::EndTag && inHtml && XmlNamesEqual(name, u"head", true))
            break;
        if (token.type != XmlNodeType::Element)
            continue;
        if (!inHtml) {
            // A first element other than html ends the search, so an ordinary XML document is
            // scanned no further than its root start tag.
            if (!XmlNamesEqual(name, u"html", true))
                break;
            inHtml = true;
            continue;
        }
        const QStringView tag = text.mid(token.start, token.length);
        QStringView content;
        if (!XmlNamesEqual(name, u"meta", true) || !FindXmlAttribute(tag, u"http-equiv", true, &value)
            || value.compare(u"Content-Type", Qt::CaseInsensitive) != 0
            || !FindXmlAttribute(tag, u"content", true, &content))
            continue;
        const qsizetype at = content.indexOf(u"charset", 0, Qt::CaseInsensitive);
        if (at < 0)
            continue;
        // Seven is the length of "charset". From "text/html; charset = iso-8859-1; x" the spaces
        // around "=" are skipped and the value runs up to the ";", giving "iso-8859-1".
        qsizetype i = at + 7;
        while (i < content.size() && IsXmlSpace(content[i]))
            ++i;
        if (i >= content.size() || content[i] != u'=')
            continue;
        ++i;
        while (i < content.size() && IsXmlSpace(content[i]))
            ++i;
        const qsizetype begin = i;
        while (i < content.size() && content[i] != u';' && !IsXmlSpace(content[i]))
            ++i;
        return content.mid(begin, i - begin).toString();
    }
    return {};
}

// ---- XmlFileState ----

void XmlFileState::FileError(QString& log)
{
    // Without a file object the entry is still written, with an empty message and code 0. Only the
    // first line of the message is kept.
    const QString message = file ? file->errorString() : QString();
    AppendXmlLog(log, "file_error",
                 {{"msg", message.section(u'\n', 0, 0)}, {"n", QString::number(file ? int(file->error()) : 0)}});
}

// Fixes how the rest of the file is converted: unitSize 2 means units are copied directly,
// unitSize 1 means bytes pass through the converter. A name that iconv cannot serve falls back to
// Windows-1252, so a byte encoding still has a converter to try.
void XmlFileState::SetEncoding(const QString& name, QString& log)
{
    encoding = name;
    codePage = std::max(FindXmlEncoding(name), 0);   // names not in the table count as the ANSI code page
    encodingSettled = true;
    converter.Close();
    // UTF-16 needs at most a byte swap, done by ReadBlock and WriteText themselves, so the
    // converter stays closed.
    if (codePage == 1200 || codePage == 1201) {
        unitSize = 2;
        return;
    }
    unitSize = 1;
    // The direction of the converter is picked from flags, so OpenRead and OpenWrite must set
    // flags before they get here.
    const bool writing = flags & (XmlDocFlag::WriteFile | XmlDocFlag::AppendFile);
    const char* iconvName = XmlIconvName(codePage);
    if (iconvName && (writing ? converter.OpenEncoder(iconvName) : converter.OpenDecoder(iconvName)))
        return;
    AppendXmlLog(log, "unsupported_encoding", {{"encoding", name}, {"used", QStringLiteral("Windows-1252")}});
    // The encoding member keeps the name that was asked for, while codePage tells what is really
    // used.
    codePage = 1252;
    if (writing)
        converter.OpenEncoder("CP1252");
    else
        converter.OpenDecoder("CP1252");
}

// Returns true even if nothing in the first bytes tells the encoding. encodingSettled then stays
// unset, and ReadBlock decides from the first bytes it decodes.
bool XmlFileState::OpenRead(const QString& path, const QString& givenEncoding, QString& log)
{
    flags = XmlDocFlag::ReadFile;
    file = std::make_unique<QFile>(path);
    if (!file->open(QIODevice::ReadOnly)) {
        FileError(log);
        return false;
    }
    fileLength = file->size();
    done = 0;
    // Peeking leaves the file position at 0, so a file without a mark is still read from its first
    // byte. An encoding declared beyond these 1024 bytes is not seen here.
    const QByteArray head = file->peek(1024);
    struct Mark {
        const char* bytes;
        int length;
        int flag;
        const char* name;
    };
    // UTF-32 first: its little-endian mark begins with the UTF-16 one.
    static const Mark kMarks[] = {{"\xEF\xBB\xBF", 3, XmlDocFlag::Utf8Bom, "UTF-8"},
                                  {"\xFF\xFE\0\0", 4, 0, "UTF-32LE"},
                                  {"\0\0\xFE\xFF", 4, 0, "UTF-32BE"},
                                  {"\xFF\xFE", 2, XmlDocFlag::Utf16LE, "UTF-16LE"},
                                  {"\xFE\xFF", 2, XmlDocFlag::Utf16BE, "UTF-16BE"}};
    // Without a mark, a UTF-32 file shows its byte order in the "<" that
    // starts it.
    static const Mark kUnmarked[] = {{"\0\0\0<", 4, 0, "UTF-32BE"}, {"<\0\0\0", 4, 0, "UTF-32LE"}};
    const Mark* mark = nullptr;
    for (const Mark& m : kMarks)
        if (head.startsWith(QByteArray::fromRawData(m.bytes, m.length))) {
            mark = &m;
            break;
        }
    if (mark) {
        flags |= mark->flag;
        AppendXmlLog(log, "bom", {});
        file->skip(mark->length);
        // The mark counts as read, which keeps fileLength - done equal to what is left. A 10-byte
        // file with a UTF-8 mark has 7 bytes to go.
        done = mark->length;
    }
    const Mark* unmarked = nullptr;
    for (const Mark& m : kUnmarked)
        if (!mark && head.startsWith(QByteArray::fromRawData(m.bytes, m.length)))
            unmarked = &m;
    // Only a UTF-8 mark leaves room for a given encoding.
    const bool wideMark = mark && mark->length != 3;
    // The order of the tests is the order of trust: a given name, then the mark, then the UTF-32
    // pattern, then a declaration, and last a leading "<", which is taken as UTF-8.
    if (!givenEncoding.isEmpty() && !wideMark && !unmarked)
        SetEncoding(givenEncoding, log);
    else if (mark)
        SetEncoding(QLatin1String(mark->name), log);
    else if (unmarked)
        SetEncoding(QLatin1String(unmarked->name), log);
    else if (const QString declared = DeclaredXmlEncoding(QString::fromUtf8(head)); !declared.isEmpty())
        SetEncoding(declared, log);
    else if (head.startsWith('<'))
        SetEncoding(QStringLiteral("UTF-8"), log);
    return true;
}

// Appends up to maxBytes of the file, converted, to out; a negative maxBytes reads the rest. Bytes
// that end in the middle of a character wait in pending and open the next call's input. A short
// read returns false, but what did arrive is still converted and appended.
bool XmlFileState::ReadBlock(qint64 maxBytes, QString& out, QString& log)
{
    const qint64 left = fileLength - done;
    const qint64 want = maxBytes < 0 ? left : std::min(maxBytes, left);
    QByteArray bytes = pending;
    pending.clear();
    bool ok = true;
    if (want > 0) {
        const QByteArray got = file->read(want);
        if (got.size() != want) {
            FileError(log);
            // Moving the end to where reading stopped makes "last" true below, so leftover bytes
            // are finished off instead of waiting for a block that won't come.
            fileLength = done + got.size();   // read no further
            ok = false;
        }
        done += got.size();
        AppendXmlLog(log, "read", {{"encoding", encoding}, {"length", QString::number(got.size() / unitSize)}});
        bytes += got;
    }
    const bool last = done >= fileLength;

    if (unitSize == 2) {
        // Half a unit can't be converted: at the end of the file it is dropped and logged,
        // otherwise it waits in pending.
        if (bytes.size() % 2) {
            if (last) {
                AppendXmlLog(log, "truncation_error", {{"encoding", encoding}});
                bytes.chop(1);
            } else {
                pending = bytes.right(1);
                bytes.chop(1);
            }
        }
        qsizetype units = bytes.size() / 2;
        // A surrogate pair cut by the block end waits for the next block.
        if (!last && units) {
            char16_t tail = 0;
            std::memcpy(&tail, bytes.constData() + bytes.size() - 2, 2);
            // The tail was loaded as little-endian, so big-endian bytes D8 3D read as 3DD8 and
            // must be swapped to D83D before the surrogate test.
            if (codePage == 1201)
                tail = qbswap(tail);
            if (QChar::isHighSurrogate(tail)) {
                // Prepending keeps file order when an odd byte is already waiting. With the
                // little-endian bytes 3D D8 00, the 00 is held first, then 3D D8 goes in front of
                // it, and pending again holds 3D D8 00.
                pending.prepend(bytes.right(2));
                bytes.chop(2);
                --units;
            }
        }
        QString text(units, Qt::Uninitialized);
        std::memcpy(text.data(), bytes.constData(), size_t(units) * 2);
        if (codePage == 1201) {
            for (QChar& c : text)
                c = QChar(qbswap(c.unicode()));
            AppendXmlLog(log, "endian_swap", {});
        }
        const qsizetype before = text.size();
        text.remove(QChar(0));
        if (text.size() != before)
            AppendXmlLog(log, "nulls_removed", {{"count", QString::number(before - text.size())}});
        out += text;
        return ok;
    }

    // Zero bytes are dropped before decoding, so "<", 0, "a", 0 is read as "<a".
    if (!IsUtf32(codePage) && bytes.contains('\0')) {
        const qsizetype before = bytes.size();
        bytes.truncate(std::remove(bytes.begin(), bytes.end(), '\0') - bytes.begin());
        AppendXmlLog(log, "nulls_removed", {{"count", QString::number(before - bytes.size())}});
    }
    if (bytes.isEmpty())
        return ok;
    // The guess is made on the first block that has bytes and then holds for the whole file, since
    // SetEncoding marks the encoding as settled.
    if (!encodingSettled) {
        AppendXmlLog(log, "utf8_detection", {});
        SetEncoding(codepage::IsUtf8(bytes, last) ? QStringLiteral("UTF-8") : QString(), log);
    }
    QString text;
    bool lost = false;
    bool truncated = false;
    converter.Decode(bytes, last, text, pending, lost, truncated);
    if (truncated)
        AppendXmlLog(log, "truncation_error",
                     {{"encoding", encoding.isEmpty() ? QStringLiteral("ANSI") : encoding}});
    AppendXmlLog(log, "converted_to", {{"encoding", QStringLiteral("UTF-16")}, {"length", QString::number(text.size())}});
    if (lost)
        AppendXmlLog(log, "conversion_loss", {});
    out += text;
    return ok;
}

// WriteFile wins when both write modes are set. With neither a mark flag nor a given name the
// encoding stays open, and WriteText takes it from the first text.
bool XmlFileState::OpenWrite(const QString& path, int mode, const QString& givenEncoding, QString& log)
{
    flags = mode & (XmlDocFlag::EncodingBits | XmlDocFlag::WriteFile | XmlDocFlag::AppendFile);
    if (flags & XmlDocFlag::WriteFile) {
        flags &= ~XmlDocFlag::AppendFile;
        file = std::make_unique<CompleteSaveFile>(path);
        if (!file->open(QIODevice::WriteOnly)) {
            FileError(log);
            return false;
        }
    } else {
        auto appended = std::make_unique<QFile>(path);
        // The size is taken before anything is written, because it decides below whether a mark
        // may be added.
        fileLength = appended->exists() ? appended->size() : 0;
        file = std::move(appended);
        if (!file->open(QIODevice::WriteOnly | QIODevice::Append)) {
            FileError(log);
            return false;
        }
    }
    QByteArray mark;
    // A mark flag outranks the given name, so the mark and the bytes that follow it agree.
    if (flags & XmlDocFlag::Utf8Bom) {
        SetEncoding(QStringLiteral("UTF-8"), log);
        mark = "\xEF\xBB\xBF";
    } else if (flags & XmlDocFlag::Utf16LE) {
        SetEncoding(QStringLiteral("UTF-16LE"), log);
        mark = "\xFF\xFE";
    } else if (flags & XmlDocFlag::Utf16BE) {
        SetEncoding(QStringLiteral("UTF-16BE"), log);
        mark = "\xFE\xFF";
    } else if (!givenEncoding.isEmpty()) {
        SetEncoding(givenEncoding, log);
    }
    // A mark belongs at the very start of a file. Appending one to existing content would put it
    // in the middle of the text.
    if (!mark.isEmpty() && fileLength == 0) {
        if (!WriteBytes(mark, log))
            return false;
        AppendXmlLog(log, "bom", {});
    }
    return true;
}

bool XmlFileState::WriteBytes(const QByteArray& bytes, QString& log)
{
    if (file->write(bytes) != bytes.size()) {
        FileError(log);
        // The flag stays set after one failed write, so Finish can report it even when the caller
        // ignored the result.
        failed = true;
        return false;
    }
    done += bytes.size();
    return true;
}

namespace {

constexpr int kUtf8CodePage = 65001;

/// True when every surrogate in the text is part of a pair.
bool IsWellFormedUtf16(QStringView text)
{
    const char16_t* const units = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t unit = units[i];
        if (unit < 0xD800 || unit > 0xDFFF)
            continue;
        // Here the unit is a surrogate. One above DBFF is a low half without its high half;
        // otherwise a low half must follow. D83D DE00 passes and is stepped over as a pair, while
        // DE00 D83D fails at its first unit.
        if (unit > 0xDBFF || i + 1 >= n || units[i + 1] < 0xDC00 || units[i + 1] > 0xDFFF)
            return false;
        ++i;
    }
    return true;
}

}  // namespace

// The first text written settles the encoding, so a declaration has to be in that first piece to
// have effect; without one UTF-8 is used.
bool XmlFileState::WriteText(QStringView text, QString& log)
{
    if (!encodingSettled) {
        const QString declared = DeclaredXmlEncoding(text);
        SetEncoding(declared.isEmpty() ? QStringLiteral("UTF-8") : declared, log);
    }
    if (unitSize == 2) {
        // This constructor copies the units, so the swap below changes the copy and not the
        // document the view points into.
        QByteArray bytes(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
        if (codePage == 1201) {
            auto* units = reinterpret_cast<char16_t*>(bytes.data());
            for (qsizetype i = 0; i < text.size(); ++i)
                units[i] = qbswap(units[i]);
            AppendXmlLog(log, "endian_swap", {});
        }
        if (!WriteBytes(bytes, log))
            return false;
        // Length is logged in units here and in bytes for the other encodings, as ReadBlock does
        // by dividing by unitSize.
        AppendXmlLog(log, "write", {{"encoding", encoding}, {"length", QString::number(text.size())}});
        return true;
    }
    bool lost = false;
    // UTF-8 of well-formed text, nearly every text written: Qt's encoder
    // gives the bytes iconv would, several times faster. A lone surrogate
    // goes through iconv, which makes it "?".
    const QByteArray bytes = codePage == kUtf8CodePage && IsWellFormedUtf16(text) ? text.toUtf8()
                                                                                : converter.Encode(text, lost);
    AppendXmlLog(log, "converted_from", {{"encoding", QStringLiteral("UTF-16")}, {"length", QString::number(text.size())}});
    if (lost)
        AppendXmlLog(log, "conversion_loss", {});
    if (!WriteBytes(bytes, log))
        return false;
    AppendXmlLog(log, "write", {{"encoding", encoding}, {"length", QString::number(bytes.size())}});
    return true;
}

// Writes the converter's closing bytes first, since they may fail too and must count before the
// file is committed. A replaced file takes effect only through the commit below, while text
// already appended to a file stays there after a failure.
bool XmlFileState::Finish(QString& log)
{
    if (unitSize == 1 && converter.IsOpen())
        WriteBytes(converter.Finish(), log);
    if (auto* save = dynamic_cast<CompleteSaveFile*>(file.get())) {
        if (failed) {
            save->cancelWriting();   // the old file stays as it was
            static_cast<void>(save->CommitComplete());
            return false;
        }
        if (!save->CommitComplete()) {
            FileError(log);
            return false;
        }
        return true;
    }
    // Buffered data may fail only when it reaches the disk, so the flush result is taken before
    // the file is closed.
    if (!file->flush())
        failed = true;
    file->close();
    if (failed)
        FileError(log);
    return !failed;
}

// ---- CXmlDoc files ----

int CXmlDoc::FindEncoding(QStringView name)
{
    return FindXmlEncoding(name);
}

// Flags and encoding work both ways. Only the encoding bits of flags are replaced, and the rest
// pass through. After a short read the result is false, yet text holds what was read.
bool CXmlDoc::ReadTextFile(const QString& path, QString& text, QString* log, int* flags, QString* encoding)
{
    QString ownLog;
    QString& target = log ? *log : ownLog;
    XmlFileState file;
    text.clear();
    if (!file.OpenRead(path, encoding ? *encoding : QString(), target))
        return false;
    // Checked before reading, so an oversized file is turned down without loading it.
    if (file.fileLength > kMaxDocLength) {
        AppendXmlLog(target, "file_error", {{"msg", QStringLiteral("file too large")}, {"n", QStringLiteral("0")}});
        return false;
    }
    const bool ok = file.ReadBlock(-1, text, target);
    if (flags)
        *flags = (*flags & ~XmlDocFlag::EncodingBits) | (file.flags & XmlDocFlag::EncodingBits);
    // A name given by the caller is kept, except for UTF-16, where the caller must learn what the
    // file really uses.
    if (encoding && (encoding->isEmpty() || file.unitSize == 2))
        *encoding = file.encoding;
    return ok;
}

bool CXmlDoc::Load(const QString& path)
{
    if (m_file)
        return false;
    m_log.clear();
    QString text;
    // Work on a copy, so a failed read leaves m_flags as it was while the document and its tree
    // are emptied.
    int flags = m_flags;
    if (!ReadTextFile(path, text, &m_log, &flags)) {
        m_doc.clear();
        ResetTree();
        return false;
    }
    m_doc = std::move(text);
    m_flags = flags;
    return Parse();
}

// Closes a file that is still open, then starts from an empty document. ReadFile wins over the
// writing modes, and a mode with none of the three fails.
bool CXmlDoc::Open(const QString& path, int mode, QString* encoding)
{
    if (m_file)
        Close();
    m_doc.clear();
    m_log.clear();
    ResetTree();
    m_flags &= ~(XmlDocFlag::FileBits | XmlDocFlag::Modified);
    const QString given = encoding ? *encoding : QString();
    auto file = std::make_unique<XmlFileState>();
    if (mode & XmlDocFlag::ReadFile) {
        if (!file->OpenRead(path, given, m_log))
            return false;
        m_file = std::move(file);
        m_flags = (m_flags & ~XmlDocFlag::EncodingBits) | m_file->flags;
        m_elements.emplace_back().flags = XmlElementFlag::Free;   // slot 1: the element being visited
        m_file->ReadBlock(m_file->blockBytes, m_doc, m_log);
        // Must come after the first ReadBlock, which may be where the encoding gets settled.
        if (encoding && (encoding->isEmpty() || m_file->unitSize == 2))
            *encoding = m_file->encoding;
        return true;
    }
    if (!(mode & (XmlDocFlag::WriteFile | XmlDocFlag::AppendFile)))
        return false;
    // The document's own encoding bits are added to the mode, so the byte order mark kind found by
    // an earlier Load is used for writing too.
    if (!file->OpenWrite(path, mode | (m_flags & XmlDocFlag::EncodingBits), given, m_log))
        return false;
    m_file = std::move(file);
    m_flags = (m_flags & ~XmlDocFlag::EncodingBits) | m_file->flags;
    return true;
}

bool CXmlDoc::Close()
{
    if (!m_file)
        return false;
    bool ok = true;
    if (m_flags & (XmlDocFlag::WriteFile | XmlDocFlag::AppendFile)) {
        // Order matters: the current element gets its end tag, then the entered ones from the
        // innermost outwards, then the remaining text is written, and only then is the file
        // finished.
        if (IsElement(m_pos) && (E(m_pos).flags & XmlElementFlag::Open))
            CloseOpenElement(m_pos, true);
        while (!m_file->stack.empty())
            WriteLeaveElement();
        FlushWrittenText(true);
        ok = m_file->Finish(m_log) && !m_file->failed;
    } else {
        m_file->file->close();
    }
    m_file.reset();
    m_doc.clear();
    ResetTree();
    m_flags &= ~XmlDocFlag::FileBits;
    return ok;
}

// ---- element-by-element reading ----

bool CXmlDoc::ReadMore()
{
    // Drops the used front of the window and appends another block. Positions into m_doc shift, so
    // readPos and the start of the visited element are moved by the same amount. With readPos 900
    // and start 700, 700 units go, leaving readPos 200 and start 0.
    XmlFileState& f = *m_file;
    if (f.AtEnd())
        return false;
    // Text before the element being visited and the next unread node is done with.
    int keep = f.readPos;
    // The visited element's start tag must stay in the window as long as m_pos is set, because
    // matching and attribute access read it from there.
    if (m_pos)
        keep = std::min(keep, E(m_pos).start);
    if (keep > 0) {
        m_doc.remove(0, keep);
        f.readPos -= keep;
        if (m_pos)
            E(m_pos).start -= keep;
    }
    // Blocks double once the kept text fills more than half of one, so a long token is rescanned
    // only a few times. With blockBytes at 65536, keeping 32769 units raises it to 131072.
    if (qint64(m_doc.size()) * 2 > f.blockBytes && f.blockBytes < kMaxBlockBytes)
        f.blockBytes *= 2;
    if (m_doc.size() + qint64(f.blockBytes) > kMaxDocLength) {
        AppendXmlLog(m_log, "file_error", {{"msg", QStringLiteral("element too large")}, {"n", QStringLiteral("0")}});
        f.fileLength = f.done;
        f.pending.clear();
        return false;
    }
    return f.ReadBlock(f.blockBytes, m_doc, m_log) || !f.AtEnd();
}

// Returns the token at readPos without moving past it; that is up to the caller. A token that
// touches the end of the window may be incomplete, so it is read again after more text has come
// in. The token's offsets hold only until the next call, which may shift m_doc.
XmlToken CXmlDoc::NextFileToken()
{
    XmlFileState& f = *m_file;
    for (;;) {
        const XmlToken token = NextXmlToken(m_doc, f.readPos);
        if ((token.reachedEnd || token.type == XmlNodeType::EndOfDocument) && !f.AtEnd() && ReadMore())
            continue;
        if (token.type == XmlNodeType::Malformed) {
            // Slot 0 is the document itself, so the mark outlasts slot 1, which is reused for one
            // visited element after another.
            E(0).flags |= XmlElementFlag::NotWellFormed;
            if (token.error)
                AddLog(token.error, {{"offset", QString::number(token.start)}});
            else if (token.unterminated)
                AddLog("unterminated_tag_syntax",
                       {{"type", QLatin1String(token.unterminated)}, {"offset", QString::number(token.start)}});
        }
        return token;
    }
}

int CXmlDoc::FileStackFind(QStringView name) const
{
    const auto& stack = m_file->stack;
    // Searching from the top finds the innermost open element of that name: with a, b, a open, "a"
    // gives 2.
    for (int i = int(stack.size()) - 1; i >= 0; --i)
        if (NamesEqual(stack[size_t(i)].name, name))
            return i;
    return -1;
}

// Applies an end tag to the stack and returns true when the element at index floor has ended. With
// r, a, b open and floor 1, </a> leaves only r and returns true; </b> pops b and returns false;
// </x> is passed over. </r> also returns true but stays unread.
bool CXmlDoc::PopFileEndTag(const XmlToken& token, int floor)
{
    XmlFileState& f = *m_file;
    const int position = FileStackFind(TagNameAt(token.start));
    if (position < 0) {   // lone end tag
        E(0).flags |= XmlElementFlag::NotWellFormed;
        // The stray tag must be stepped over, or the caller's loop would get it again without end.
        f.readPos = token.start + token.length;
        return false;
    }
    if (position < floor) {
        // It closes an element outside the one being read: that one was
        // never ended. The end tag stays for the reader of the outer element.
        E(0).flags |= XmlElementFlag::NotWellFormed;
        f.stack.resize(size_t(floor));
        return true;
    }
    if (size_t(position) + 1 != f.stack.size())
        E(0).flags |= XmlElementFlag::NotWellFormed;
    f.stack.resize(size_t(position));
    f.readPos = token.start + token.length;
    return position == floor;
}

// Reads forward to the next element that fits the path, keeping the stack in step with the tags it
// passes. The search stays within the entered element, and there is no way back to elements
// already passed. A match is placed in slot 1 with m_pos set to 1.
bool CXmlDoc::FindFileElement(const XmlPath& path)
{
    XmlFileState& f = *m_file;
    m_pos = 0;
    E(1).flags = XmlElementFlag::Free;
    // One step at a time: "[name]" would need children not read yet.
    if (!path.valid || path.steps.size() > 1 || (path.kind == 2 && f.enterDepth))
        return false;
    if (path.kind)
        for (const XmlPathStep::Predicate& predicate : path.steps[0].predicates)
            if (predicate.test == XmlPathStep::Test::HasChild)
                return false;
    const bool ignoreCase = m_flags & XmlDocFlag::IgnoreCase;
    for (;;) {
        const XmlToken token = NextFileToken();
        switch (token.type) {
        case XmlNodeType::EndOfDocument:
            return false;
        case XmlNodeType::Element: {
            const int depth = int(f.stack.size());
            // The name is copied because it must outlive the window it was read from.
            QString name = TagNameAt(token.start).toString();
            const QString key = ignoreCase ? FoldXmlName(name) : name;
            QHash<QString, int>& counts = depth ? f.stack.back().childCounts : f.topCounts;
            // Elements that don't match are counted too, so among a, item, a, item the second item
            // gets ordinal 2. The count is taken before the push below, which may move the stack
            // and leave the counts reference dangling.
            const int ordinal = ++counts[key];
            f.readPos = token.start + token.length;
            // Depth is the number of elements open around this one. Paths of kind 3 accept deeper
            // levels too; the others need exactly the entered level.
            const bool atLevel = path.kind == 3 ? depth >= f.enterDepth : depth == f.enterDepth;
            // Pushed even when it turns out not to match, so that its end tag finds its entry and
            // deeper elements get the right depth.
            if (!token.emptyElement)
                f.stack.push_back({std::move(name), {}});
            if (!atLevel)
                break;
            XmlElement& e = E(1);
            e = XmlElement();
            e.start = token.start;
            e.length = e.startTagLength = token.length;
            m_pos = 1;   // StepMatches reads the start tag through the slot
            if (path.kind && !(StepMatches(path, 0, 1) && (!path.steps[0].index || ordinal == path.steps[0].index))) {
                m_pos = 0;
                e.flags = XmlElementFlag::Free;
                break;
            }
            f.currentDepth = depth;
            f.currentEmpty = token.emptyElement;
            // An empty element has no content to read, so EnterFileElement and ReadFileElementData
            // treat it as done from the start.
            f.currentContentRead = token.emptyElement;
            f.currentData.clear();
            m_parent = m_child = 0;
            return true;
        }
        case XmlNodeType::EndTag: {
            const int position = FileStackFind(TagNameAt(token.start));
            if (position >= 0 && position < f.enterDepth)
                return false;   // the end of the entered element: LeaveElement reads it
            PopFileEndTag(token, f.enterDepth);
            break;
        }
        default:
            f.readPos = token.start + token.length;
        }
    }
}

bool CXmlDoc::EnterFileElement()
{
    XmlFileState& f = *m_file;
    // Once ReadFileElementData has consumed the content, there is nothing left to enter.
    if (f.currentEmpty || f.currentContentRead)
        return false;
    // Nothing is read here; only the level of the next search changes. For a root element at depth
    // 0 it becomes 1, the depth of its children.
    f.enterDepth = f.currentDepth + 1;
    m_pos = m_parent = m_child = 0;
    E(1).flags = XmlElementFlag::Free;
    return true;
}

// Reads past the rest of the entered element, through its end tag, so the next search continues
// with what follows it. At the end of the document, unclosed elements are dropped and the document
// is marked as not well-formed.
bool CXmlDoc::LeaveFileElement()
{
    XmlFileState& f = *m_file;
    if (!f.enterDepth)
        return false;
    const int entered = f.enterDepth - 1;   // stack index of the entered element
    // Without a visited element ReadMore may discard the passed text, so skipping a long element
    // does not make the window grow.
    m_pos = 0;
    E(1).flags = XmlElementFlag::Free;
    for (bool done = false; !done;) {
        const XmlToken token = NextFileToken();
        switch (token.type) {
        case XmlNodeType::EndOfDocument:
            if (f.stack.size() > size_t(entered)) {
                E(0).flags |= XmlElementFlag::NotWellFormed;
                f.stack.resize(size_t(entered));
            }
            done = true;
            break;
        case XmlNodeType::Element:
            if (!token.emptyElement)
                f.stack.push_back({TagNameAt(token.start).toString(), {}});
            f.readPos = token.start + token.length;
            break;
        case XmlNodeType::EndTag:
            done = PopFileEndTag(token, entered);
            break;
        default:
            f.readPos = token.start + token.length;
        }
    }
    f.enterDepth = entered;
    return true;
}

// Reads the element's content up to its end tag and returns its text, or an empty string if it has
// a child element. The result is kept, because the content can be read only once; later calls
// return the stored text.
QString CXmlDoc::ReadFileElementData()
{
    XmlFileState& f = *m_file;
    if (f.currentEmpty || f.currentContentRead)
        return f.currentData;
    const int depth = f.currentDepth;
    const int decodeFlags = m_flags & (XmlDocFlag::Trim | XmlDocFlag::Collapse);
    QString data;
    bool child = false;
    for (bool done = false; !done;) {
        const XmlToken token = NextFileToken();
        // True while no child element is open, so text of nested elements is passed over without
        // being decoded.
        const bool direct = f.stack.size() == size_t(depth) + 1;
        switch (token.type) {
        case XmlNodeType::EndOfDocument:
            E(0).flags |= XmlElementFlag::NotWellFormed;
            f.stack.resize(size_t(depth));
            done = true;
            break;
        case XmlNodeType::Element:
            child = true;
            if (!token.emptyElement)
                f.stack.push_back({TagNameAt(token.start).toString(), {}});
            f.readPos = token.start + token.length;
            break;
        case XmlNodeType::EndTag:
            done = PopFileEndTag(token, depth);
            break;
        case XmlNodeType::Text:
        case XmlNodeType::Whitespace:
            if (direct)
                data += DecodeEntity(QStringView(m_doc).mid(token.start, token.length), decodeFlags);
            f.readPos = token.start + token.length;
            break;
        case XmlNodeType::CData:
            // "<![CDATA[" has 9 units and "]]>" has 3. For "<![CDATA[ab]]>", 14 units long, this
            // takes 2 units from offset 9. The content is added as it stands, without entity
            // decoding.
            if (direct)
                data += QStringView(m_doc).mid(token.start + 9, token.length - 12);
            f.readPos = token.start + token.length;
            break;
        default:
            f.readPos = token.start + token.length;
        }
    }
    f.currentContentRead = true;
    f.currentData = child ? QString() : data;
    return f.currentData;
}

// ---- element-by-element writing ----

bool CXmlDoc::WriteLeaveElement()
{
    // Ends the innermost entered element. m_parent tells whether it is still in the tree or was
    // cut from it by FlushWrittenText, which sets m_parent to 0 in that case; its name then comes
    // from the stack.
    XmlFileState& f = *m_file;
    if (f.stack.empty())
        return false;
    if (m_parent) {
        // The entered element is still in the tree: give it its end tag.
        CloseOpenElement(m_parent, true);
        m_child = m_pos;
        m_pos = m_parent;
        m_parent = E(m_pos).parent;
    } else {
        // Its start tag was written out already; its content runs to the end.
        Splice(int(m_doc.size()), 0, QStringLiteral("</") + f.stack.back().name + QStringLiteral(">\r\n"), 0);
        // With no current element, the flush below may write out the whole document text once it
        // exceeds the window.
        m_pos = m_child = 0;
    }
    f.stack.pop_back();
    FlushWrittenText(false);
    return true;
}

// Puts ready-made UTF-8 bytes into the file behind the text made so far. The pending text is
// flushed first, both to keep the order and because the first text may settle the encoding tested
// afterwards. If that test fails, the earlier text has been written but the bytes have not.
bool CXmlDoc::WriteMadeUtf8(const QByteArray& bytes)
{
    if (!(m_flags & (XmlDocFlag::WriteFile | XmlDocFlag::AppendFile)) || !m_file || m_file->failed)
        return false;
    if (m_pos && (E(m_pos).flags & XmlElementFlag::Open))
        CloseOpenElement(m_pos, true);
    FlushWrittenText(true);
    if (m_file->failed || m_file->unitSize != 1 || m_file->codePage != kUtf8CodePage)
        return false;
    return bytes.isEmpty() || m_file->WriteEncoded(bytes, m_log);
}

// Writes out the finished front of the document, removes it, and rebuilds the element table for
// what remains. Element indexes held from before a cut are no longer valid; m_pos, m_parent and
// m_child are translated here.
void CXmlDoc::FlushWrittenText(bool all)
{
    if (!all && m_doc.size() <= kWriteWindow)
        return;
    // Everything before the element being worked on is finished.
    const int keep = (all || !IsElement(m_pos)) ? int(m_doc.size()) : E(m_pos).start;
    if (keep <= 0)
        return;
    // The result is not needed here: a failed write is remembered in the file state and comes out
    // through Finish.
    m_file->WriteText(QStringView(m_doc).left(keep), m_log);
    m_doc.remove(0, keep);

    // Keep the elements that start after the cut, renumbered in document
    // order; one whose parent was cut becomes a child of the root.
    std::vector<XmlElement> kept(1);
    std::vector<int> renumber(m_elements.size(), 0);
    // Parents are visited before their children, so a kept parent already has its new number when
    // a child looks it up. With keep 100, an element starting at 140 now starts at 40.
    for (int node = E(0).firstChild; node; node = NextInOrder(node, 0)) {
        if (E(node).start < keep)
            continue;
        XmlElement copy = E(node);
        copy.start -= keep;
        copy.parent = renumber[size_t(copy.parent)];
        // Old links point into the old table, so they are cleared and LinkLastChild builds them
        // anew below.
        copy.firstChild = copy.nextSibling = copy.prevSibling = 0;
        renumber[size_t(node)] = int(kept.size());
        kept.push_back(copy);
    }
    kept[0].length = int(m_doc.size());
    m_elements.swap(kept);
    // The new table holds just the root and the kept elements, so there are no free slots to
    // chain.
    m_freeHead = 0;
    // Document order puts every parent before its children and siblings in order.
    for (int index = 1; index < int(m_elements.size()); ++index)
        LinkLastChild(E(index).parent, index);
    // A position whose element was cut becomes 0. WriteLeaveElement depends on this for m_parent.
    m_pos = renumber[size_t(m_pos)];
    m_parent = renumber[size_t(m_parent)];
    m_child = renumber[size_t(m_child)];
}
