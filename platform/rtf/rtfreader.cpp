#include "platform/codepage/codepage.h"
#include "platform/rtf/rtfreader.h"

#include "platform/rtf/richtextmap.h"
#include "platform/rtf/rtfformat.h"
#include "platform/rtf/rtfruns.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QImageReader>
#include <QPointer>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace rtf {

namespace {

// Groups deeper than this share the state of this depth, so a file of
// nothing but "{" costs no memory beyond a counter.
constexpr int kMaxDepth = 1024;
// Numeric parameters beyond this are clamped; RTF's own limit is 32 bits.
constexpr qint64 kParameterLimit = 1'000'000'000;
constexpr int kMaxKeywordLength = 32;
constexpr int kMaxUnicodeSkip = 16;
// Pictures are never laid out larger than this (pixels) whatever the file says.
constexpr double kMaxPicturePixels = 16384.0;
constexpr int kDefaultHalfPoints = 24;

enum class Dest : quint8 {
    Text,
    Skip,
    FontTable,
    ColorTable,
    Picture,
    Field,
    FieldInstruction,
    Object,
    ListTable,
    List,
    ListLevel,
    ListOverrideTable,
    ListOverride,
    Numbering,  // the old \pn paragraph numbering
};

enum class ListKind : quint8 { None, Bullet, Decimal, UpperRoman, LowerRoman, UpperAlpha, LowerAlpha };

struct CharState {
    qint32 font = -1;  // font number; -1: the default font
    qint32 halfPoints = kDefaultHalfPoints;
    qint32 foreground = 0;  // colour table index; 0 automatic
    qint32 background = 0;  // colour table index; 0 none
    qint32 link = 0;        // 1-based index of the hyperlink target
    quint8 bold = 0, italic = 0, strike = 0, hidden = 0, instruction = 0, caps = 0, smallCaps = 0;
    quint8 underline = 0;  // QTextCharFormat::UnderlineStyle
    quint8 vertical = 0;   // 0 normal, 1 superscript, 2 subscript
    bool operator==(const CharState&) const = default;
};

struct CharStateHash {
    size_t operator()(const CharState& s) const
    {
        size_t h = size_t(s.font) * 31 + size_t(s.halfPoints);
        h = h * 31 + size_t(s.foreground);
        h = h * 31 + size_t(s.background);
        h = h * 31 + size_t(s.link);
        h = h * 31 + (s.bold | s.italic << 1 | s.strike << 2 | s.hidden << 3 | s.instruction << 4 | s.caps << 5 |
                      s.smallCaps << 6);
        return h * 31 + size_t(s.underline << 8 | s.vertical);
    }
};

struct ParaState {
    qint32 left = 0, right = 0, first = 0, before = 0, after = 0, line = 0;  // twips
    qint32 tabs = 0;      // index into the tab sets; 0 none
    qint32 listOverride = 0;  // \ls number; 0 none
    qint32 listLevel = 0;
    quint8 lineMultiple = 0;
    quint8 align = 0;  // 0 left, 1 right, 2 centre, 3 justified
    quint8 rtl = 0;
    quint8 inTable = 0;
    ListKind numbering = ListKind::None;  // from \pn
    bool operator==(const ParaState&) const = default;
};

struct Group {
    Dest dest = Dest::Text;
    CharState chr;
    ParaState para;
    qint32 unicodeSkip = 1;
    qint32 field = -1;  // index of the innermost field
    bool pictureRoot = false;
    bool objectRoot = false;
    bool numberingRoot = false;
    bool fieldRoot = false;
    bool uprRoot = false;
};

struct FontEntry {
    QString name;
    int charset = 0;
    int codePage = 0;  // \cpg; 0 none
};

struct Run {
    qint32 start, length;
    qint32 format;  // index into the char states
    qint32 image = -1;
};

enum class ParaEnd : quint8 { None, Par, Cell };

struct Item {
    bool row = false;  // a \row; else a paragraph
    ParaEnd end = ParaEnd::None;
    qint32 firstRun = 0, runCount = 0;
    qint32 para = 0;    // index into the para states
    qint32 rowDef = 0;  // index into the row definitions
    qint32 markFormat = 0;  // char state at the paragraph mark: an empty paragraph's format
};

struct Picture {
    QByteArray data;
    PictureKind kind = PictureKind::Png;
    bool known = false;
    bool dib = false;
    qint32 picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    int hexHigh = -1;
};

struct Image {
    QByteArray data;        // what the document shows (PNG, JPEG, or a placeholder)
    QByteArray original;    // what the file held, written back unchanged
    PictureKind kind = PictureKind::Png;
    double width = 0, height = 0;  // pixels
};

struct Field {
    QString instruction;
    qint32 link = 0;
    bool emitted = false;
};

struct ListDef {
    qint32 id = 0;
    std::vector<int> levelFormats;  // \levelnfc per level
};

struct ListOverride {
    qint32 listId = 0, ls = 0;
};

enum class Kw : quint16 {
    // destinations
    Rtf, FontTable, ColorTable, StyleSheet, Info, Pict, Field, FldInst, FldRslt, Object, Result, ShpPict,
    NonShpPict, ShpInst, ListTable, List, ListLevel, ListOverrideTable, ListOverride, Pn, SkipDest, Ud, Upr,
    // document
    Ansi, Mac, Pc, Pca, AnsiCpg, Deff, Cpg, FCharset, Uc, U,
    // characters
    Plain, F, Fs, B, I, Ul, UlNone, UlDotted, UlDash, UlWave, Strike, V, Cf, Cb, Highlight, Super, Sub,
    NoSuperSub, Up, Dn, Caps, Scaps,
    // paragraphs
    Pard, Ql, Qr, Qc, Qj, Li, Ri, Fi, Sb, Sa, Sl, SlMult, Tx, Tqr, Tqc, Tqdec, InTbl, RtlPar, LtrPar, Ls, Ilvl,
    // specials
    Par, Line, Tab, Cell, Row, NestCell, NestRow, Page, Sect, EmDash, EnDash, EmSpace, EnSpace, Bullet,
    LQuote, RQuote, LdblQuote, RdblQuote, Zwj, Zwnj, LtrMark, RtlMark,
    // tables
    Trowd, Cellx,
    // colours
    Red, Green, Blue,
    // pictures
    PngBlip, JpegBlip, DiBitmap, WBitmap, WMetafile, EmfBlip, MacPict, PmMetafile, Picw, Pich, PicwGoal,
    PichGoal, PicScaleX, PicScaleY, Bin,
    // lists
    ListId, LevelNfc, PnLvlBlt, PnLvlBody, PnLvlCont, PnDec, PnUcLtr, PnLcLtr, PnUcRm, PnLcRm, PnIndent,
};

const std::unordered_map<std::string_view, Kw>& Keywords()
{
    static const std::unordered_map<std::string_view, Kw> table = {
        {"rtf", Kw::Rtf}, {"urtf", Kw::Rtf}, {"fonttbl", Kw::FontTable}, {"colortbl", Kw::ColorTable},
        {"stylesheet", Kw::StyleSheet}, {"info", Kw::Info}, {"pict", Kw::Pict}, {"field", Kw::Field},
        {"fldinst", Kw::FldInst}, {"fldrslt", Kw::FldRslt}, {"object", Kw::Object}, {"result", Kw::Result},
        {"shppict", Kw::ShpPict}, {"nonshppict", Kw::NonShpPict}, {"shpinst", Kw::ShpInst},
        {"listtable", Kw::ListTable}, {"list", Kw::List}, {"listlevel", Kw::ListLevel},
        {"listoverridetable", Kw::ListOverrideTable}, {"listoverride", Kw::ListOverride}, {"pn", Kw::Pn},
        {"ud", Kw::Ud}, {"upr", Kw::Upr},
        // Destinations whose text is not part of the document.
        {"header", Kw::SkipDest}, {"headerl", Kw::SkipDest}, {"headerr", Kw::SkipDest},
        {"headerf", Kw::SkipDest}, {"footer", Kw::SkipDest}, {"footerl", Kw::SkipDest},
        {"footerr", Kw::SkipDest}, {"footerf", Kw::SkipDest}, {"footnote", Kw::SkipDest},
        {"pntext", Kw::SkipDest}, {"listtext", Kw::SkipDest}, {"pntxta", Kw::SkipDest},
        {"pntxtb", Kw::SkipDest}, {"author", Kw::SkipDest}, {"operator", Kw::SkipDest},
        {"title", Kw::SkipDest}, {"subject", Kw::SkipDest}, {"keywords", Kw::SkipDest},
        {"comment", Kw::SkipDest}, {"doccomm", Kw::SkipDest}, {"objdata", Kw::SkipDest},
        {"objclass", Kw::SkipDest}, {"objname", Kw::SkipDest}, {"leveltext", Kw::SkipDest},
        {"levelnumbers", Kw::SkipDest}, {"listname", Kw::SkipDest}, {"template", Kw::SkipDest},
        {"xe", Kw::SkipDest}, {"tc", Kw::SkipDest}, {"txe", Kw::SkipDest}, {"annotation", Kw::SkipDest},
        {"atnid", Kw::SkipDest}, {"atnauthor", Kw::SkipDest}, {"buptim", Kw::SkipDest},
        {"creatim", Kw::SkipDest}, {"revtim", Kw::SkipDest}, {"printim", Kw::SkipDest},
        {"pnseclvl", Kw::SkipDest}, {"private", Kw::SkipDest}, {"revtbl", Kw::SkipDest},
        {"ansi", Kw::Ansi}, {"mac", Kw::Mac}, {"pc", Kw::Pc}, {"pca", Kw::Pca}, {"ansicpg", Kw::AnsiCpg},
        {"deff", Kw::Deff}, {"cpg", Kw::Cpg}, {"fcharset", Kw::FCharset}, {"uc", Kw::Uc}, {"u", Kw::U},
        {"plain", Kw::Plain}, {"f", Kw::F}, {"fs", Kw::Fs}, {"b", Kw::B}, {"i", Kw::I}, {"ul", Kw::Ul},
        {"ulnone", Kw::UlNone}, {"uld", Kw::UlDotted}, {"uldash", Kw::UlDash}, {"uldashd", Kw::UlDash},
        {"uldashdd", Kw::UlDash}, {"uldb", Kw::Ul}, {"ulth", Kw::Ul}, {"ulw", Kw::Ul},
        {"ulwave", Kw::UlWave}, {"strike", Kw::Strike}, {"striked", Kw::Strike}, {"v", Kw::V},
        {"cf", Kw::Cf}, {"cb", Kw::Cb}, {"chcbpat", Kw::Cb}, {"highlight", Kw::Highlight},
        {"super", Kw::Super}, {"sub", Kw::Sub}, {"nosupersub", Kw::NoSuperSub}, {"up", Kw::Up},
        {"dn", Kw::Dn}, {"caps", Kw::Caps}, {"scaps", Kw::Scaps},
        {"pard", Kw::Pard}, {"ql", Kw::Ql}, {"qr", Kw::Qr}, {"qc", Kw::Qc}, {"qj", Kw::Qj}, {"li", Kw::Li},
        {"lin", Kw::Li}, {"ri", Kw::Ri}, {"rin", Kw::Ri}, {"fi", Kw::Fi}, {"sb", Kw::Sb}, {"sa", Kw::Sa},
        {"sl", Kw::Sl}, {"slmult", Kw::SlMult}, {"tx", Kw::Tx}, {"tqr", Kw::Tqr}, {"tqc", Kw::Tqc},
        {"tqdec", Kw::Tqdec}, {"intbl", Kw::InTbl}, {"rtlpar", Kw::RtlPar}, {"ltrpar", Kw::LtrPar},
        {"ls", Kw::Ls}, {"ilvl", Kw::Ilvl},
        {"par", Kw::Par}, {"line", Kw::Line}, {"tab", Kw::Tab}, {"cell", Kw::Cell}, {"row", Kw::Row},
        {"nestcell", Kw::NestCell}, {"nestrow", Kw::NestRow}, {"page", Kw::Page}, {"sect", Kw::Sect},
        {"emdash", Kw::EmDash}, {"endash", Kw::EnDash}, {"emspace", Kw::EmSpace}, {"enspace", Kw::EnSpace},
        {"bullet", Kw::Bullet}, {"lquote", Kw::LQuote}, {"rquote", Kw::RQuote},
        {"ldblquote", Kw::LdblQuote}, {"rdblquote", Kw::RdblQuote}, {"zwj", Kw::Zwj}, {"zwnj", Kw::Zwnj},
        {"ltrmark", Kw::LtrMark}, {"rtlmark", Kw::RtlMark},
        {"trowd", Kw::Trowd}, {"cellx", Kw::Cellx},
        {"red", Kw::Red}, {"green", Kw::Green}, {"blue", Kw::Blue},
        {"pngblip", Kw::PngBlip}, {"jpegblip", Kw::JpegBlip}, {"dibitmap", Kw::DiBitmap},
        {"wbitmap", Kw::WBitmap}, {"wmetafile", Kw::WMetafile}, {"emfblip", Kw::EmfBlip},
        {"macpict", Kw::MacPict}, {"pmmetafile", Kw::PmMetafile}, {"picw", Kw::Picw}, {"pich", Kw::Pich},
        {"picwgoal", Kw::PicwGoal}, {"pichgoal", Kw::PichGoal}, {"picscalex", Kw::PicScaleX},
        {"picscaley", Kw::PicScaleY}, {"bin", Kw::Bin},
        {"listid", Kw::ListId}, {"levelnfc", Kw::LevelNfc}, {"levelnfcn", Kw::LevelNfc},
        {"pnlvlblt", Kw::PnLvlBlt}, {"pnlvlbody", Kw::PnLvlBody}, {"pnlvlcont", Kw::PnLvlCont},
        {"pndec", Kw::PnDec}, {"pnucltr", Kw::PnUcLtr}, {"pnlcltr", Kw::PnLcLtr}, {"pnucrm", Kw::PnUcRm},
        {"pnlcrm", Kw::PnLcRm}, {"pnindent", Kw::PnIndent},
    };
    return table;
}

/// The keywords in an open-addressed table with a cheap hash: every
/// control word of a text is looked up, most of them two to five letters.
class KeywordTable {
public:
    KeywordTable()
    {
        for (const auto& [word, kw] : Keywords()) {
            size_t at = Hash(word) & kMask;
            while (m_slots[at].length)
                at = (at + 1) & kMask;
            m_slots[at] = {word.data(), quint8(word.size()), kw};
        }
    }
    /// Null when the word is no keyword.
    const Kw* find(std::string_view word) const
    {
        for (size_t at = Hash(word) & kMask;; at = (at + 1) & kMask) {
            const Slot& slot = m_slots[at];
            if (!slot.length)
                return nullptr;
            if (slot.length == word.size() && std::memcmp(slot.word, word.data(), word.size()) == 0)
                return &slot.kw;
        }
    }

private:
    static constexpr size_t kSize = 1024;  // over four times the keywords: short probes
    static constexpr size_t kMask = kSize - 1;
    static size_t Hash(std::string_view word)
    {
        quint32 h = 2166136261u;
        for (const char c : word)
            h = (h ^ quint8(c)) * 16777619u;
        return h ^ (h >> 15);
    }
    struct Slot {
        const char* word = nullptr;
        quint8 length = 0;
        Kw kw = Kw::Rtf;
    };
    std::array<Slot, kSize> m_slots{};
};

const KeywordTable& KeywordLookup()
{
    static const KeywordTable table;
    return table;
}

int HexValue(unsigned char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool IsLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Whether a byte ends a run of literal bytes.
bool EndsLiteral(char c)
{
    return c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n';
}

// The end of the run of literal bytes from p on (the first byte that
// EndsLiteral, or end); ascii comes back false when the run has a byte of
// 0x80 or above. Sixteen bytes at a time where the processor allows: most
// of a document's bytes are its text.
const char* EndOfLiteral(const char* p, const char* end, bool& ascii)
{
    ascii = true;
#ifdef __SSE2__
    const __m128i open = _mm_set1_epi8('{'), close = _mm_set1_epi8('}'), escape = _mm_set1_epi8('\\'),
                  cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    __m128i high = _mm_setzero_si128();
    for (; end - p >= 16; p += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i stops =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, open), _mm_cmpeq_epi8(bytes, close)),
                         _mm_or_si128(_mm_cmpeq_epi8(bytes, escape),
                                      _mm_or_si128(_mm_cmpeq_epi8(bytes, cr), _mm_cmpeq_epi8(bytes, lf))));
        if (const int mask = _mm_movemask_epi8(stops)) {
            const int stop = __builtin_ctz(unsigned(mask));
            // Only the bytes before the stop count for ascii.
            ascii = _mm_movemask_epi8(high) == 0 && (_mm_movemask_epi8(bytes) & ((1 << stop) - 1)) == 0;
            return p + stop;
        }
        high = _mm_or_si128(high, bytes);
    }
    ascii = _mm_movemask_epi8(high) == 0;
#endif
    for (; p < end && !EndsLiteral(*p); ++p)
        ascii = ascii && static_cast<unsigned char>(*p) < 0x80;
    return p;
}

ListKind ListKindOfNfc(int nfc)
{
    switch (nfc) {
    case 23: return ListKind::Bullet;
    case 1: return ListKind::UpperRoman;
    case 2: return ListKind::LowerRoman;
    case 3: return ListKind::UpperAlpha;
    case 4: return ListKind::LowerAlpha;
    case 255: return ListKind::None;
    default: return ListKind::Decimal;
    }
}

QTextListFormat::Style ListStyle(ListKind kind)
{
    switch (kind) {
    case ListKind::Bullet: return QTextListFormat::ListDisc;
    case ListKind::UpperRoman: return QTextListFormat::ListUpperRoman;
    case ListKind::LowerRoman: return QTextListFormat::ListLowerRoman;
    case ListKind::UpperAlpha: return QTextListFormat::ListUpperAlpha;
    case ListKind::LowerAlpha: return QTextListFormat::ListLowerAlpha;
    default: return QTextListFormat::ListDecimal;
    }
}

const QByteArray& PlaceholderPng()
{
    static const QByteArray png = [] {
        QImage image(16, 16, QImage::Format_RGB32);
        image.fill(QColor(224, 224, 224));
        for (int i = 0; i < 16; ++i) {
            image.setPixel(i, 0, qRgb(128, 128, 128));
            image.setPixel(i, 15, qRgb(128, 128, 128));
            image.setPixel(0, i, qRgb(128, 128, 128));
            image.setPixel(15, i, qRgb(128, 128, 128));
        }
        return PngBytes(image);
    }();
    return png;
}

// A device-independent bitmap as stored in RTF (header and bits, no file
// header) turned into PNG; empty when it is not a valid bitmap.
QByteArray DibToPng(const QByteArray& dib)
{
    if (dib.size() < 40)
        return {};
    auto u32 = [&](int at) {
        return quint32(quint8(dib[at])) | quint32(quint8(dib[at + 1])) << 8 | quint32(quint8(dib[at + 2])) << 16 |
               quint32(quint8(dib[at + 3])) << 24;
    };
    const quint32 headerSize = u32(0);
    if (headerSize < 40 || headerSize > quint32(dib.size()))
        return {};
    const int bitCount = quint8(dib[14]) | quint8(dib[15]) << 8;
    const quint32 compression = u32(16);
    quint32 colours = u32(32);
    if (colours == 0 && bitCount <= 8)
        colours = 1u << bitCount;
    if (colours > 256)
        return {};
    quint32 offset = 14 + headerSize + colours * 4;
    if (compression == 3 && headerSize == 40)
        offset += 12;
    QByteArray file;
    file.reserve(dib.size() + 14);
    const quint32 size = quint32(dib.size()) + 14;
    const char head[14] = {'B', 'M', char(size), char(size >> 8), char(size >> 16), char(size >> 24), 0, 0, 0, 0,
                           char(offset), char(offset >> 8), char(offset >> 16), char(offset >> 24)};
    file.append(head, 14);
    file.append(dib);
    QImage image;
    if (!image.loadFromData(file, "BMP"))
        return {};
    return PngBytes(image);
}

/// How much of the input is read, or how many paragraphs are built, between
/// two calls of a reading's progress.
constexpr qint64 kProgressBytes = 64 * 1024;
constexpr size_t kProgressParagraphs = 256;

class Parser {
public:
    /// textOnly: pictures count as their object character only; their
    /// data is not decoded.
    explicit Parser(const QByteArray& bytes, bool textOnly = false) : m_bytes(bytes), m_textOnly(textOnly) {}

    ReadResult parse();
    /// Called every kProgressBytes of the input while it is read.
    std::function<void()> m_progress;

    /// Lets parse stop at the end of the first paragraph whose mark lies
    /// past this position of the plain text (ReadRtfPlainText): what comes
    /// after changes nothing before it. Before parse.
    void setEnoughAt(qint32 position) { m_enoughAt = position; }

    /// Lets the text be kept in pieces of about this many units, which the
    /// builder releases as it goes, so that a long text is not held twice
    /// while the document fills. Before parse.
    void setPieceSize(qsizetype units)
    {
        m_pieceSize = units;
        m_text.reserve(units);
    }
    /// Lets the builder give back the memory of what it has read (text,
    /// runs and paragraphs), a few pages at a time, as it goes: nothing may
    /// read them after the build. Before parse.
    void releaseWhileBuilding() { m_releaseBuilt = true; }
    /// The characters of a text run.
    QStringView chars(const Run& run) const;
    /// Releases the pieces of text before a position.
    void releaseTextBefore(qint32 position);
    /// Once the builder reached a paragraph (an index of m_items): what
    /// comes before it, with releaseWhileBuilding.
    void releaseBuiltBefore(size_t item);

    // Results, read by the builder.
    QString m_text;  ///< the text, or its last piece, from m_textBase on
    std::vector<Run> m_runs;
    std::vector<Item> m_items;
    std::vector<CharState> m_charStates;
    std::vector<ParaState> m_paraStates;
    std::vector<std::vector<int>> m_rowDefs{{}};
    std::vector<QList<QTextOption::Tab>> m_tabSets{{}};
    std::vector<Image> m_images;
    std::vector<QString> m_links;
    std::map<int, FontEntry> m_fonts;
    std::vector<QColor> m_colors;
    std::vector<ListDef> m_listDefs;
    std::vector<ListOverride> m_listOverrides;
    int m_defaultFont = 0;

    ListKind listKindOf(const ParaState& para) const;

private:
    Group& top() { return m_stack.back(); }
    void pushGroup();
    void popGroup();
    void controlWord(std::string_view word, bool hasParam, qint64 param);
    void controlSymbol(char c);
    void destination(Kw kw);
    void addChar(char16_t c);
    // Views of UTF-16 or of ASCII bytes (QLatin1StringView), appended
    // without a string in between.
    template <class View>
    void addText(View text);
    template <class View>
    void addTextWith(View text, const CharState& state);
    void addImage(Image image);
    void flushBytes();
    void endParagraph(ParaEnd end);
    void endRow();
    int charStateIndex(const CharState& state);
    int paraStateIndex(const ParaState& state);
    int codePageOfFont(int font) const;
    void finishPicture();
    void startFieldResult();
    void emitFieldInstruction(Field& field, const CharState& state);
    void readBinary(qint64 count);
    bool skipping() const { return m_skipChars > 0; }
    bool definitionsAhead() const;

    struct TextPiece {
        qint32 start;
        QString text;
    };
    /// Starts a new piece of text where the next run starts.
    void newPieceIfFull();

    const QByteArray& m_bytes;
    const bool m_textOnly;
    const KeywordTable& m_keywords = KeywordLookup();
    qint32 m_enoughAt = -1;  // setEnoughAt; -1 reads all
    bool m_stopped = false;
    qsizetype m_pieceSize = 0;  // 0: the text in one piece
    bool m_releaseBuilt = false;
    // What the builder gave back: the paragraphs and runs before these
    // indexes, the text before this position.
    size_t m_builtItems = 0;
    size_t m_builtRuns = 0;
    qint32 m_builtText = 0;
    std::vector<TextPiece> m_pieces;  // the pieces before m_text
    qint32 m_textBase = 0;
    const char* m_p = nullptr;
    const char* m_end = nullptr;
    std::vector<Group> m_stack;
    int m_extraDepth = 0;  // groups beyond kMaxDepth
    bool m_ignorable = false;  // "\*" seen: the next destination is ignorable
    int m_skipChars = 0;       // fallback characters after \u still to skip
    int m_documentCodePage = codepage::kWindows1252;
    QByteArray m_pendingBytes;  // \'hh bytes not yet decoded
    codepage::CodePageDecoder m_decoder;
    CharState m_lastState;
    int m_lastStateIndex = -1;
    std::unordered_map<CharState, int, CharStateHash> m_charIndex;
    int m_paraStart = 0;  // first run of the open paragraph
    bool m_paraOpen = false;
    std::vector<int> m_rowDef;
    int m_cellsInRow = 0;
    int m_fontBeingDefined = -1;
    QByteArray m_fontName;
    int m_red = -1, m_green = -1, m_blue = -1;
    Picture m_picture;
    std::vector<Field> m_fields;
    int m_objectImages = 0;
    QTextOption::TabType m_nextTabType = QTextOption::LeftTab;
    bool m_damaged = false;
    QString m_error;
};

ReadResult Parser::parse()
{
    ReadResult result;
    if (!IsRtf(m_bytes)) {
        result.error = QStringLiteral("The data is not RTF.");
        return result;
    }
    m_p = m_bytes.constData();
    m_end = m_p + m_bytes.size();
    while (m_p < m_end && *m_p != '{')
        ++m_p;
    m_stack.reserve(64);
    m_stack.push_back(Group{});
    m_stack.back().dest = Dest::Skip;  // nothing counts before the root group opens
    m_colors.reserve(32);
    bool closed = false;
    qint64 nextProgress = m_progress ? m_p - m_bytes.constData() + kProgressBytes : m_bytes.size();
    while (m_p < m_end && !closed && !m_stopped) {
        if (m_p - m_bytes.constData() >= nextProgress) {
            m_progress();
            nextProgress = m_p - m_bytes.constData() + kProgressBytes;
        }
        const unsigned char c = static_cast<unsigned char>(*m_p);
        if (c == '{') {
            ++m_p;
            flushBytes();
            m_skipChars = 0;
            pushGroup();
            if (m_stack.size() == 2 && m_extraDepth == 0)
                top().dest = Dest::Text;
        } else if (c == '}') {
            ++m_p;
            flushBytes();
            m_skipChars = 0;
            popGroup();
            closed = m_stack.size() == 1 && m_extraDepth == 0;
        } else if (c == '\\') {
            ++m_p;
            if (m_p >= m_end)
                break;
            const unsigned char d = static_cast<unsigned char>(*m_p);
            if (IsLetter(d)) {
                const char* start = m_p;
                while (m_p < m_end && IsLetter(static_cast<unsigned char>(*m_p)) && m_p - start < kMaxKeywordLength)
                    ++m_p;
                while (m_p < m_end && IsLetter(static_cast<unsigned char>(*m_p)))
                    ++m_p;  // over-long keyword: the rest is not looked at
                const std::string_view word(start, size_t(std::min<qint64>(m_p - start, kMaxKeywordLength)));
                bool negative = false;
                bool hasParam = false;
                qint64 param = 0;
                if (m_p < m_end && *m_p == '-') {
                    negative = true;
                    ++m_p;
                }
                while (m_p < m_end && *m_p >= '0' && *m_p <= '9') {
                    hasParam = true;
                    if (param < kParameterLimit)
                        param = param * 10 + (*m_p - '0');
                    ++m_p;
                }
                param = std::min(param, kParameterLimit);
                if (negative)
                    param = -param;
                if (m_p < m_end && *m_p == ' ')
                    ++m_p;
                controlWord(word, hasParam, param);
            } else {
                ++m_p;
                controlSymbol(char(d));
            }
        } else if (c == '\r' || c == '\n') {
            ++m_p;
        } else {
            // A run of literal bytes.
            const char* start = m_p;
            bool ascii = true;
            m_p = EndOfLiteral(m_p, m_end, ascii);
            const Dest dest = top().dest;
            if (dest == Dest::Picture) {
                for (const char* q = start; q < m_p; ++q) {
                    const int v = HexValue(static_cast<unsigned char>(*q));
                    if (v < 0)
                        continue;
                    if (m_picture.hexHigh < 0) {
                        m_picture.hexHigh = v;
                    } else {
                        m_picture.data.append(char(m_picture.hexHigh << 4 | v));
                        m_picture.hexHigh = -1;
                    }
                }
                continue;
            }
            if (dest == Dest::Skip || dest == Dest::Object || dest == Dest::Field || dest == Dest::ListTable ||
                dest == Dest::List || dest == Dest::ListLevel || dest == Dest::ListOverrideTable ||
                dest == Dest::ListOverride || dest == Dest::Numbering)
                continue;
            const char* q = start;
            while (q < m_p && skipping()) {
                ++q;
                --m_skipChars;
            }
            if (dest == Dest::ColorTable) {
                for (; q < m_p; ++q) {
                    if (*q != ';')
                        continue;
                    m_colors.push_back(m_red < 0 && m_green < 0 && m_blue < 0
                                           ? QColor()
                                           : QColor(std::clamp(m_red, 0, 255), std::clamp(m_green, 0, 255),
                                                    std::clamp(m_blue, 0, 255)));
                    m_red = m_green = m_blue = -1;
                }
                continue;
            }
            if (dest == Dest::FontTable) {
                for (; q < m_p; ++q) {
                    if (*q == ';') {
                        flushBytes();
                        if (m_fontBeingDefined >= 0) {
                            FontEntry& font = m_fonts[m_fontBeingDefined];
                            font.name = font.name.trimmed();
                        }
                        m_fontBeingDefined = -1;
                    } else {
                        m_pendingBytes.append(*q);
                    }
                }
                continue;
            }
            // Text: ASCII straight in; other bytes through the code page.
            if (ascii && m_pendingBytes.isEmpty()) {
                addText(QLatin1StringView(q, m_p - q));
                continue;
            }
            while (q < m_p) {
                const char* ascii = q;
                if (m_pendingBytes.isEmpty()) {
                    while (q < m_p && static_cast<unsigned char>(*q) < 0x80)
                        ++q;
                    if (q > ascii) {
                        addText(QLatin1StringView(ascii, q - ascii));
                        continue;
                    }
                }
                m_pendingBytes.append(*q++);
                // A double-byte character may have its trail byte unescaped.
                const int cp = codePageOfFont(top().chr.font);
                if (q < m_p && codepage::IsLeadByte(cp, static_cast<unsigned char>(m_pendingBytes.back())))
                    m_pendingBytes.append(*q++);
                if (q < m_p && static_cast<unsigned char>(*q) < 0x80)
                    flushBytes();
            }
        }
    }
    flushBytes();
    if (!closed && !m_stopped) {
        m_damaged = true;
        if (m_error.isEmpty())
            m_error = QStringLiteral("The RTF data ends before its last group is closed.");
    }
    if (m_paraOpen || m_paraStart < int(m_runs.size()))
        endParagraph(ParaEnd::None);
    if (m_cellsInRow > 0)
        endRow();
    result.ok = true;
    result.damaged = m_damaged;
    result.error = m_error;
    return result;
}

void Parser::pushGroup()
{
    if (int(m_stack.size()) >= kMaxDepth) {
        ++m_extraDepth;
        return;
    }
    Group group = m_stack.back();
    group.pictureRoot = group.objectRoot = group.numberingRoot = group.fieldRoot = group.uprRoot = false;
    m_stack.push_back(group);
}

void Parser::popGroup()
{
    if (m_extraDepth > 0) {
        --m_extraDepth;
        return;
    }
    if (m_stack.size() <= 1) {
        m_damaged = true;
        m_error = QStringLiteral("The RTF data closes more groups than it opens.");
        return;
    }
    const Group closing = m_stack.back();
    m_stack.pop_back();
    if (closing.pictureRoot)
        finishPicture();
    Group& parent = top();
    if (closing.numberingRoot) {
        parent.para.numbering = closing.para.numbering;
        parent.para.listLevel = closing.para.listLevel;
    }
    if (closing.fieldRoot && closing.field >= 0) {
        Field& field = m_fields[size_t(closing.field)];
        if (field.link > 0 && !field.emitted)
            emitFieldInstruction(field, parent.chr);
    }
    if (closing.objectRoot && m_objectImages == 0 && (parent.dest == Dest::Text)) {
        Image image;
        image.data = PlaceholderPng();
        image.kind = PictureKind::Png;
        image.width = image.height = 32;
        addImage(std::move(image));
    }
    if (closing.dest == Dest::FontTable && parent.dest != Dest::FontTable) {
        flushBytes();
        m_fontBeingDefined = -1;
    }
}

int Parser::codePageOfFont(int font) const
{
    if (font < 0)
        font = m_defaultFont;
    auto it = m_fonts.find(font);
    if (it == m_fonts.end())
        return m_documentCodePage;
    if (it->second.codePage > 0)
        return it->second.codePage;
    return codepage::CodePageOfCharset(it->second.charset, m_documentCodePage);
}

void Parser::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    const Dest dest = top().dest;
    if (dest == Dest::FontTable) {
        if (m_fontBeingDefined >= 0) {
            const int cp = codePageOfFont(m_fontBeingDefined);
            m_decoder.append(m_fonts[m_fontBeingDefined].name, m_pendingBytes.constData(), m_pendingBytes.size(),
                             cp == codepage::kSymbolCodePage ? codepage::kWindows1252 : cp);
        }
        m_pendingBytes.clear();
        return;
    }
    QString text;
    m_decoder.append(text, m_pendingBytes.constData(), m_pendingBytes.size(), codePageOfFont(top().chr.font));
    m_pendingBytes.clear();
    addText(text);
}

int Parser::charStateIndex(const CharState& state)
{
    if (m_lastStateIndex >= 0 && state == m_lastState)
        return m_lastStateIndex;
    auto [it, added] = m_charIndex.try_emplace(state, int(m_charStates.size()));
    if (added)
        m_charStates.push_back(state);
    m_lastState = state;
    m_lastStateIndex = it->second;
    return it->second;
}

int Parser::paraStateIndex(const ParaState& state)
{
    for (int i = int(m_paraStates.size()) - 1; i >= 0 && i >= int(m_paraStates.size()) - 8; --i)
        if (m_paraStates[size_t(i)] == state)
            return i;
    m_paraStates.push_back(state);
    return int(m_paraStates.size()) - 1;
}

QStringView Parser::chars(const Run& run) const
{
    if (run.start >= m_textBase)
        return QStringView(m_text).mid(run.start - m_textBase, run.length);
    // The last piece that starts at or before the run holds all of it.
    const auto piece = std::upper_bound(m_pieces.begin(), m_pieces.end(), run.start,
                                        [](qint32 position, const TextPiece& p) { return position < p.start; }) -
                       1;
    return QStringView(piece->text).mid(run.start - piece->start, run.length);
}

void Parser::releaseTextBefore(qint32 position)
{
    for (TextPiece& piece : m_pieces) {
        if (piece.start + piece.text.size() > position)
            break;
        piece.text = QString();
    }
}

namespace {

/// Gives the whole pages inside [begin, end) back to the system; they read
/// as zeros if touched again. Only for memory nobody reads any more.
void ReleasePages(const void* begin, const void* end)
{
    static const quintptr page = quintptr(sysconf(_SC_PAGESIZE));
    const quintptr from = (reinterpret_cast<quintptr>(begin) + page - 1) & ~(page - 1);
    const quintptr to = reinterpret_cast<quintptr>(end) & ~(page - 1);
    if (to > from)
        madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_DONTNEED);
}

template <class T>
void ReleaseBefore(const std::vector<T>& items, size_t from, size_t to)
{
    ReleasePages(items.data() + from, items.data() + to);
}

/// Paragraphs built between two givings back: a megabyte of text or so.
constexpr size_t kReleaseParagraphs = 2048;

}  // namespace

void Parser::releaseBuiltBefore(size_t item)
{
    if (!m_releaseBuilt || item < m_builtItems + kReleaseParagraphs || item >= m_items.size())
        return;
    ReleaseBefore(m_items, m_builtItems, item);
    m_builtItems = item;
    const Item& next = m_items[item];
    if (next.runCount <= 0)
        return;
    const size_t run = size_t(next.firstRun);
    const qint32 position = m_runs[run].start;
    ReleaseBefore(m_runs, m_builtRuns, run);
    m_builtRuns = run;
    // Only the piece holding the position is partly read: the pieces before
    // went whole with releaseTextBefore.
    const QString* piece = &m_text;
    qint32 pieceStart = m_textBase;
    if (position < m_textBase) {
        const auto found = std::upper_bound(m_pieces.begin(), m_pieces.end(), position,
                                            [](qint32 at, const TextPiece& p) { return at < p.start; }) -
                           1;
        piece = &found->text;
        pieceStart = found->start;
    }
    if (!piece->isEmpty())
        ReleasePages(piece->constData() + std::max<qint32>(0, m_builtText - pieceStart),
                     piece->constData() + (position - pieceStart));
    m_builtText = position;
}

void Parser::newPieceIfFull()
{
    if (m_pieceSize <= 0 || m_text.size() < m_pieceSize)
        return;
    const qint32 size = qint32(m_text.size());
    m_pieces.push_back({m_textBase, std::move(m_text)});
    m_text = QString();
    m_text.reserve(m_pieceSize);
    m_textBase += size;
}

template <class View>
void Parser::addText(View text)
{
    addTextWith(text, top().chr);
}

template <class View>
void Parser::addTextWith(View text, const CharState& state)
{
    if (text.isEmpty())
        return;
    const Dest dest = top().dest;
    if (dest == Dest::FieldInstruction) {
        if (top().field >= 0)
            m_fields[size_t(top().field)].instruction += text;
        return;
    }
    if (dest != Dest::Text)
        return;
    const int format = charStateIndex(state);
    const int start = m_textBase + int(m_text.size());
    m_paraOpen = true;
    if (int(m_runs.size()) > m_paraStart) {
        Run& last = m_runs.back();
        if (last.image < 0 && last.format == format && last.start + last.length == start) {
            m_text += text;
            last.length += int(text.size());
            return;
        }
    }
    // A run lies in one piece.
    newPieceIfFull();
    m_text += text;
    m_runs.push_back({start, int(text.size()), format, -1});
}

void Parser::addChar(char16_t c)
{
    flushBytes();
    addText(QStringView(&c, 1));
}

void Parser::addImage(Image image)
{
    if (top().dest != Dest::Text)
        return;
    const int format = charStateIndex(top().chr);
    newPieceIfFull();
    const int start = m_textBase + int(m_text.size());
    m_text += QChar(kObject);
    m_runs.push_back({start, 1, format, int(m_images.size())});
    m_images.push_back(std::move(image));
    m_paraOpen = true;
    ++m_objectImages;
}

void Parser::endParagraph(ParaEnd end)
{
    flushBytes();
    Item item;
    item.end = end;
    item.firstRun = m_paraStart;
    item.runCount = int(m_runs.size()) - m_paraStart;
    ParaState para = top().para;
    if (end == ParaEnd::Cell || m_cellsInRow > 0)
        para.inTable = 1;
    item.para = paraStateIndex(para);
    item.markFormat = charStateIndex(top().chr);
    m_items.push_back(item);
    m_paraStart = int(m_runs.size());
    m_paraOpen = false;
    if (end == ParaEnd::Cell)
        ++m_cellsInRow;
    if (m_enoughAt >= 0 && end == ParaEnd::Par && !para.inTable) {
        // Its mark, in the plain text: every character so far and the mark
        // of each item before (all of them end a paragraph, or the plain
        // reading refuses the text anyway).
        const qint64 mark = qint64(m_textBase) + m_text.size() + qint64(m_items.size()) - 1;
        if (mark > m_enoughAt) {
            if (definitionsAhead())
                m_enoughAt = -1;  // the formats so far may still change
            else
                m_stopped = true;
        }
    }
}

// Whether the RTF still to be read defines fonts or colours, or the default
// font: the formats of text already read take them from the last
// definition. A loose scan; a false alarm only means reading on.
bool Parser::definitionsAhead() const
{
    static constexpr std::string_view kWords[] = {"fonttbl", "colortbl", "deff"};
    for (const char* p = m_p; (p = static_cast<const char*>(std::memchr(p, '\\', size_t(m_end - p))));) {
        ++p;
        const std::string_view rest(p, size_t(std::min<qint64>(m_end - p, 8)));
        for (const std::string_view word : kWords)
            if (rest.starts_with(word))
                return true;
    }
    return false;
}

void Parser::endRow()
{
    if (m_paraOpen || m_paraStart < int(m_runs.size()))
        endParagraph(ParaEnd::Cell);
    Item item;
    item.row = true;
    m_rowDefs.push_back(m_rowDef);
    item.rowDef = int(m_rowDefs.size()) - 1;
    m_items.push_back(item);
    m_cellsInRow = 0;
}

void Parser::emitFieldInstruction(Field& field, const CharState& state)
{
    CharState hidden = state;
    hidden.hidden = 1;
    hidden.instruction = 1;
    hidden.link = field.link;
    const QString text = HyperlinkInstruction(m_links[size_t(field.link - 1)]);
    addTextWith(text, hidden);
    field.emitted = true;
}

// The target of a HYPERLINK instruction: its first argument, quoted or not.
// Empty when the instruction is another kind of field.
QString HyperlinkTarget(const QString& instruction)
{
    const QString text = instruction.trimmed();
    if (!text.startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive))
        return {};
    qsizetype i = 9;
    if (i < text.size() && !text[i].isSpace() && text[i] != u'"')
        return {};
    while (i < text.size()) {
        while (i < text.size() && text[i].isSpace())
            ++i;
        if (i >= text.size())
            break;
        if (text[i] == u'\\') {
            // A switch; \l "anchor" names a place in the document itself.
            const bool local = i + 1 < text.size() && text[i + 1] == u'l';
            i += 2;
            while (i < text.size() && text[i].isSpace())
                ++i;
            if (!local) {
                if (i < text.size() && text[i] == u'"') {
                    const qsizetype close = text.indexOf(u'"', i + 1);
                    i = close < 0 ? text.size() : close + 1;
                }
                continue;
            }
            if (i < text.size() && text[i] == u'"') {
                const qsizetype close = text.indexOf(u'"', i + 1);
                return u'#' + text.mid(i + 1, (close < 0 ? text.size() : close) - i - 1);
            }
            continue;
        }
        if (text[i] == u'"') {
            const qsizetype close = text.indexOf(u'"', i + 1);
            return text.mid(i + 1, (close < 0 ? text.size() : close) - i - 1);
        }
        // An unquoted target ends at a blank or a quote: the instruction
        // made of it quotes it, and must read back as the same target.
        qsizetype end = i;
        while (end < text.size() && !text[end].isSpace() && text[end] != u'"')
            ++end;
        return text.mid(i, end - i);
    }
    return {};
}

void Parser::startFieldResult()
{
    Group& group = top();
    group.dest = Dest::Text;
    if (group.field < 0)
        return;
    Field& field = m_fields[size_t(group.field)];
    if (field.emitted)
        return;
    const QString target = HyperlinkTarget(field.instruction);
    const bool isLink = field.instruction.trimmed().startsWith(QLatin1String("HYPERLINK"), Qt::CaseInsensitive);
    if (!isLink)
        return;
    m_links.push_back(target);
    field.link = int(m_links.size());
    emitFieldInstruction(field, group.chr);
    group.chr.link = field.link;
}

void Parser::finishPicture()
{
    Picture picture = std::move(m_picture);
    m_picture = Picture{};
    if (!picture.known || picture.data.isEmpty())
        return;
    if (m_textOnly) {
        addImage(Image{});
        return;
    }
    Image image;
    image.original = picture.data;
    image.kind = picture.kind;
    QSize natural;
    if (picture.dib) {
        image.data = DibToPng(picture.data);
        image.original = image.data;
        image.kind = PictureKind::Png;
        if (image.data.isEmpty()) {
            image.data = PlaceholderPng();
            image.original.clear();
        }
    } else if (picture.kind == PictureKind::Png || picture.kind == PictureKind::Jpeg) {
        image.data = picture.data;
        if (picture.goalw <= 0 && picture.picw <= 0) {
            QBuffer buffer(&picture.data);
            buffer.open(QIODevice::ReadOnly);
            natural = QImageReader(&buffer).size();
        }
    } else {
        image.data = PlaceholderPng();
    }
    auto extent = [](qint32 goal, qint32 pic, int natural, qint32 scale, bool pixels) {
        double px = goal > 0 ? goal / kTwipsPerPixel : (pixels && pic > 0 ? pic : natural > 0 ? natural : 32);
        px = px * std::clamp(scale, 1, 1000) / 100.0;
        return std::clamp(px, 1.0, kMaxPicturePixels);
    };
    const bool pixels = picture.kind == PictureKind::Png || picture.kind == PictureKind::Jpeg || picture.dib;
    image.width = extent(picture.goalw, picture.picw, natural.width(), picture.scalex, pixels);
    image.height = extent(picture.goalh, picture.pich, natural.height(), picture.scaley, pixels);
    addImage(std::move(image));
}

void Parser::readBinary(qint64 count)
{
    const qint64 left = m_end - m_p;
    if (count > left) {
        m_damaged = true;
        m_error = QStringLiteral("A binary block of the RTF data is longer than the data.");
        count = left;
    }
    if (count < 0)
        count = 0;
    if (top().dest == Dest::Picture)
        m_picture.data.append(m_p, qsizetype(count));
    m_p += count;
}

void Parser::destination(Kw kw)
{
    Group& group = top();
    switch (kw) {
    case Kw::Rtf: break;
    case Kw::Upr:
        group.dest = Dest::Skip;
        group.uprRoot = true;
        break;
    case Kw::FontTable: group.dest = Dest::FontTable; break;
    case Kw::ColorTable:
        group.dest = Dest::ColorTable;
        m_colors.clear();
        m_red = m_green = m_blue = -1;
        break;
    case Kw::Pict:
        group.dest = Dest::Picture;
        group.pictureRoot = true;
        m_picture = Picture{};
        break;
    case Kw::Field:
        m_fields.push_back(Field{});
        group.field = int(m_fields.size()) - 1;
        group.fieldRoot = true;
        group.dest = Dest::Field;
        break;
    case Kw::FldInst:
        group.dest = group.field >= 0 ? Dest::FieldInstruction : Dest::Skip;
        break;
    case Kw::FldRslt:
        if (group.field >= 0)
            startFieldResult();
        else
            group.dest = Dest::Skip;
        break;
    case Kw::Object:
        group.dest = Dest::Object;
        group.objectRoot = true;
        m_objectImages = 0;
        break;
    case Kw::Result:
        if (group.dest == Dest::Object)
            group.dest = Dest::Text;
        break;
    case Kw::ShpPict: break;  // their content is read as it stands
    case Kw::ListTable: group.dest = Dest::ListTable; break;
    case Kw::List:
        if (group.dest == Dest::ListTable) {
            group.dest = Dest::List;
            m_listDefs.push_back({});
        }
        break;
    case Kw::ListLevel:
        if (group.dest == Dest::List && !m_listDefs.empty()) {
            group.dest = Dest::ListLevel;
            m_listDefs.back().levelFormats.push_back(0);
        }
        break;
    case Kw::ListOverrideTable: group.dest = Dest::ListOverrideTable; break;
    case Kw::ListOverride:
        if (group.dest == Dest::ListOverrideTable) {
            group.dest = Dest::ListOverride;
            m_listOverrides.push_back({});
        }
        break;
    case Kw::Pn:
        if (group.dest == Dest::Text) {
            group.dest = Dest::Numbering;
            group.numberingRoot = true;
            group.para.numbering = ListKind::Decimal;
        }
        break;
    default:  // stylesheet, info, nonshppict, shpinst, \upr's ANSI text, ...
        group.dest = Dest::Skip;
        break;
    }
}

void Parser::controlSymbol(char c)
{
    switch (c) {
    case '\'': {
        if (m_end - m_p < 2) {
            m_p = m_end;
            return;
        }
        const int hi = HexValue(static_cast<unsigned char>(m_p[0]));
        const int lo = HexValue(static_cast<unsigned char>(m_p[1]));
        m_p += 2;
        if (hi < 0 || lo < 0)
            return;
        if (skipping()) {
            --m_skipChars;
            return;
        }
        const Dest dest = top().dest;
        if (dest == Dest::Text || dest == Dest::FieldInstruction || dest == Dest::FontTable)
            m_pendingBytes.append(char(hi << 4 | lo));
        return;
    }
    case '*': m_ignorable = true; return;
    case '\\':
    case '{':
    case '}':
        if (skipping()) {
            --m_skipChars;
            return;
        }
        if (top().dest == Dest::Picture)
            return;
        addChar(char16_t(c));
        return;
    case '\r':
    case '\n':
        controlWord("par", false, 0);
        return;
    default:
        break;
    }
    if (skipping()) {
        --m_skipChars;
        return;
    }
    switch (c) {
    case '~': addChar(0x00A0); break;
    case '-': addChar(0x00AD); break;
    case '_': addChar(0x2011); break;
    case '\t': addChar(u'\t'); break;
    default: break;  // \| \: and unknown symbols mean nothing here
    }
}

void Parser::controlWord(std::string_view word, bool hasParam, qint64 param)
{
    const Kw* found = m_keywords.find(word);
    const bool ignorable = m_ignorable;
    m_ignorable = false;
    if (!found) {
        if (ignorable)
            top().dest = Dest::Skip;
        else if (skipping())
            --m_skipChars;
        return;
    }
    const Kw kw = *found;
    if (kw == Kw::Bin) {
        readBinary(hasParam ? param : 0);
        return;
    }
    if (kw <= Kw::Upr) {
        flushBytes();
        if (kw == Kw::Ud) {
            // {\upr{ANSI text}{\*\ud{Unicode text}}}: the Unicode text counts.
            const size_t n = m_stack.size();
            if (n >= 3 && m_stack[n - 2].uprRoot)
                top().dest = m_stack[n - 3].dest;
            return;
        }
        if (top().dest == Dest::Skip)
            return;
        destination(kw);
        return;
    }
    if (ignorable) {
        // "\*" before a word that is not a destination: skip the group.
        top().dest = Dest::Skip;
        return;
    }
    if (kw != Kw::U && skipping()) {
        --m_skipChars;
        return;
    }
    Group& g = top();
    if (g.dest == Dest::Skip)
        return;
    flushBytes();
    const int p = int(param);
    const bool on = !hasParam || param != 0;
    CharState& chr = g.chr;
    ParaState& para = g.para;
    switch (kw) {
    // document
    case Kw::Ansi: m_documentCodePage = codepage::kWindows1252; break;
    case Kw::Mac: m_documentCodePage = 10000; break;
    case Kw::Pc: m_documentCodePage = 437; break;
    case Kw::Pca: m_documentCodePage = 850; break;
    case Kw::AnsiCpg:
        if (p > 0)
            m_documentCodePage = p;
        break;
    case Kw::Deff: m_defaultFont = p; break;
    case Kw::F:
        if (g.dest == Dest::FontTable) {
            m_fontBeingDefined = p;
            m_fonts[p] = FontEntry{};
        } else {
            chr.font = p;
        }
        break;
    case Kw::FCharset:
        if (g.dest == Dest::FontTable && m_fontBeingDefined >= 0)
            m_fonts[m_fontBeingDefined].charset = p;
        break;
    case Kw::Cpg:
        if (g.dest == Dest::FontTable && m_fontBeingDefined >= 0)
            m_fonts[m_fontBeingDefined].codePage = p;
        break;
    case Kw::Uc: g.unicodeSkip = std::clamp(p, 0, kMaxUnicodeSkip); break;
    case Kw::U: {
        const char16_t c = char16_t(p < 0 ? p + 65536 : p);
        if (g.dest == Dest::FontTable) {
            if (m_fontBeingDefined >= 0)
                m_fonts[m_fontBeingDefined].name += QChar(c);
        } else {
            addChar(c);
        }
        m_skipChars = g.unicodeSkip;
        break;
    }
    // characters
    case Kw::Plain: {
        const qint32 link = chr.link;
        const quint8 instruction = chr.instruction;
        chr = CharState{};
        chr.link = link;
        chr.instruction = instruction;
        break;
    }
    case Kw::Fs: chr.halfPoints = hasParam && p > 0 ? std::min(p, 3276) : kDefaultHalfPoints; break;
    case Kw::B: chr.bold = on; break;
    case Kw::I: chr.italic = on; break;
    case Kw::Ul: chr.underline = on ? QTextCharFormat::SingleUnderline : QTextCharFormat::NoUnderline; break;
    case Kw::UlNone: chr.underline = QTextCharFormat::NoUnderline; break;
    case Kw::UlDotted: chr.underline = on ? QTextCharFormat::DotLine : QTextCharFormat::NoUnderline; break;
    case Kw::UlDash: chr.underline = on ? QTextCharFormat::DashUnderline : QTextCharFormat::NoUnderline; break;
    case Kw::UlWave: chr.underline = on ? QTextCharFormat::WaveUnderline : QTextCharFormat::NoUnderline; break;
    case Kw::Strike: chr.strike = on; break;
    case Kw::V: chr.hidden = on; break;
    case Kw::Cf: chr.foreground = std::max(p, 0); break;
    case Kw::Cb:
    case Kw::Highlight: chr.background = std::max(p, 0); break;
    case Kw::Super: chr.vertical = 1; break;
    case Kw::Sub: chr.vertical = 2; break;
    case Kw::NoSuperSub: chr.vertical = 0; break;
    case Kw::Up: chr.vertical = hasParam && p == 0 ? 0 : 1; break;
    case Kw::Dn: chr.vertical = hasParam && p == 0 ? 0 : 2; break;
    case Kw::Caps: chr.caps = on; break;
    case Kw::Scaps: chr.smallCaps = on; break;
    // paragraphs
    case Kw::Pard: para = ParaState{}; break;
    case Kw::Ql: para.align = 0; break;
    case Kw::Qr: para.align = 1; break;
    case Kw::Qc: para.align = 2; break;
    case Kw::Qj: para.align = 3; break;
    case Kw::Li: para.left = p; break;
    case Kw::Ri: para.right = p; break;
    case Kw::Fi: para.first = p; break;
    case Kw::Sb: para.before = p; break;
    case Kw::Sa: para.after = p; break;
    case Kw::Sl: para.line = p; break;
    case Kw::SlMult: para.lineMultiple = on; break;
    case Kw::Tqr: m_nextTabType = QTextOption::RightTab; break;
    case Kw::Tqc: m_nextTabType = QTextOption::CenterTab; break;
    case Kw::Tqdec: m_nextTabType = QTextOption::DelimiterTab; break;
    case Kw::Tx: {
        QList<QTextOption::Tab> tabs = m_tabSets[size_t(para.tabs)];
        if (tabs.size() < 64) {
            tabs.append(QTextOption::Tab(std::clamp(p, 0, 1'000'000) / kTwipsPerPixel, m_nextTabType,
                                         m_nextTabType == QTextOption::DelimiterTab ? QChar(u'.') : QChar()));
            m_tabSets.push_back(tabs);
            para.tabs = int(m_tabSets.size()) - 1;
        }
        m_nextTabType = QTextOption::LeftTab;
        break;
    }
    case Kw::InTbl: para.inTable = 1; break;
    case Kw::RtlPar: para.rtl = 1; break;
    case Kw::LtrPar: para.rtl = 0; break;
    case Kw::Ls:
        if (g.dest == Dest::ListOverride && !m_listOverrides.empty())
            m_listOverrides.back().ls = p;
        else
            para.listOverride = p;
        break;
    case Kw::Ilvl: para.listLevel = std::clamp(p, 0, 8); break;
    // specials
    case Kw::Par:
    case Kw::Page:
    case Kw::Sect:
    case Kw::NestRow:
        if (g.dest == Dest::Text)
            endParagraph(ParaEnd::Par);
        break;
    case Kw::Line: addChar(QChar::LineSeparator); break;
    case Kw::Tab:
    case Kw::NestCell: addChar(u'\t'); break;
    case Kw::Cell:
        if (g.dest == Dest::Text)
            endParagraph(ParaEnd::Cell);
        break;
    case Kw::Row:
        if (g.dest == Dest::Text)
            endRow();
        break;
    case Kw::EmDash: addChar(0x2014); break;
    case Kw::EnDash: addChar(0x2013); break;
    case Kw::EmSpace: addChar(0x2003); break;
    case Kw::EnSpace: addChar(0x2002); break;
    case Kw::Bullet: addChar(0x2022); break;
    case Kw::LQuote: addChar(0x2018); break;
    case Kw::RQuote: addChar(0x2019); break;
    case Kw::LdblQuote: addChar(0x201C); break;
    case Kw::RdblQuote: addChar(0x201D); break;
    case Kw::Zwj: addChar(0x200D); break;
    case Kw::Zwnj: addChar(0x200C); break;
    case Kw::LtrMark: addChar(0x200E); break;
    case Kw::RtlMark: addChar(0x200F); break;
    // tables
    case Kw::Trowd: m_rowDef.clear(); break;
    case Kw::Cellx:
        if (m_rowDef.size() < 64)
            m_rowDef.push_back(std::clamp(p, 0, 1'000'000));
        break;
    // colours
    case Kw::Red: m_red = p; break;
    case Kw::Green: m_green = p; break;
    case Kw::Blue: m_blue = p; break;
    // pictures
    case Kw::PngBlip: m_picture.kind = PictureKind::Png; m_picture.known = true; break;
    case Kw::JpegBlip: m_picture.kind = PictureKind::Jpeg; m_picture.known = true; break;
    case Kw::DiBitmap: m_picture.dib = true; m_picture.known = true; break;
    case Kw::EmfBlip: m_picture.kind = PictureKind::Emf; m_picture.known = true; break;
    case Kw::WMetafile: m_picture.kind = PictureKind::Wmf; m_picture.known = true; break;
    case Kw::MacPict: m_picture.kind = PictureKind::MacPict; m_picture.known = true; break;
    case Kw::WBitmap:
    case Kw::PmMetafile:
        // Device-dependent bitmaps and OS/2 metafiles: shown as a placeholder.
        m_picture.kind = PictureKind::Wmf;
        m_picture.known = true;
        break;
    case Kw::Picw: m_picture.picw = p; break;
    case Kw::Pich: m_picture.pich = p; break;
    case Kw::PicwGoal: m_picture.goalw = p; break;
    case Kw::PichGoal: m_picture.goalh = p; break;
    case Kw::PicScaleX: m_picture.scalex = p; break;
    case Kw::PicScaleY: m_picture.scaley = p; break;
    // lists
    case Kw::ListId:
        if (g.dest == Dest::List && !m_listDefs.empty())
            m_listDefs.back().id = p;
        else if (g.dest == Dest::ListOverride && !m_listOverrides.empty())
            m_listOverrides.back().listId = p;
        break;
    case Kw::LevelNfc:
        if (g.dest == Dest::ListLevel && !m_listDefs.empty() && !m_listDefs.back().levelFormats.empty())
            m_listDefs.back().levelFormats.back() = p;
        break;
    case Kw::PnLvlBlt: para.numbering = ListKind::Bullet; break;
    case Kw::PnLvlBody:
        if (para.numbering == ListKind::None || para.numbering == ListKind::Bullet)
            para.numbering = ListKind::Decimal;
        break;
    case Kw::PnLvlCont: para.numbering = ListKind::None; break;
    case Kw::PnDec: para.numbering = ListKind::Decimal; break;
    case Kw::PnUcLtr: para.numbering = ListKind::UpperAlpha; break;
    case Kw::PnLcLtr: para.numbering = ListKind::LowerAlpha; break;
    case Kw::PnUcRm: para.numbering = ListKind::UpperRoman; break;
    case Kw::PnLcRm: para.numbering = ListKind::LowerRoman; break;
    case Kw::PnIndent:
        if (g.dest == Dest::Numbering)
            para.listLevel = std::clamp(p / 360, 0, 8);
        break;
    default: break;
    }
}

ListKind Parser::listKindOf(const ParaState& para) const
{
    if (para.listOverride > 0) {
        for (const ListOverride& o : m_listOverrides) {
            if (o.ls != para.listOverride)
                continue;
            for (const ListDef& def : m_listDefs) {
                if (def.id != o.listId)
                    continue;
                if (para.listLevel < int(def.levelFormats.size()))
                    return ListKindOfNfc(def.levelFormats[size_t(para.listLevel)]);
                return ListKind::Decimal;
            }
        }
        return ListKind::Decimal;
    }
    return para.numbering;
}

// The document format of a character state and of a paragraph state.
QTextCharFormat CharFormatOf(const Parser& parser, const CharState& s)
{
    QTextCharFormat f;
    auto font = parser.m_fonts.find(s.font < 0 ? parser.m_defaultFont : s.font);
    if (font == parser.m_fonts.end())
        font = parser.m_fonts.find(parser.m_defaultFont);
    if (font != parser.m_fonts.end() && !font->second.name.isEmpty())
        f.setFontFamilies(QStringList{font->second.name});
    f.setFontPointSize(s.halfPoints / 2.0);
    if (s.bold)
        f.setFontWeight(QFont::Bold);
    if (s.italic)
        f.setFontItalic(true);
    if (s.underline != QTextCharFormat::NoUnderline)
        f.setUnderlineStyle(QTextCharFormat::UnderlineStyle(s.underline));
    if (s.strike)
        f.setFontStrikeOut(true);
    if (s.caps)
        f.setFontCapitalization(QFont::AllUppercase);
    else if (s.smallCaps)
        f.setFontCapitalization(QFont::SmallCaps);
    const auto& colors = parser.m_colors;
    if (s.foreground > 0 && s.foreground < int(colors.size()) && colors[size_t(s.foreground)].isValid())
        f.setForeground(colors[size_t(s.foreground)]);
    if (s.background > 0 && s.background < int(colors.size()) && colors[size_t(s.background)].isValid())
        f.setBackground(colors[size_t(s.background)]);
    if (s.vertical == 1)
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (s.vertical == 2)
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    if (s.link > 0) {
        f.setAnchor(true);
        f.setAnchorHref(parser.m_links[size_t(s.link - 1)]);
    }
    if (s.instruction)
        f.setProperty(kLinkInstructionProperty, true);
    if (s.hidden)
        SetHidden(f, true);
    return f;
}

QTextBlockFormat BlockFormatOf(const Parser& parser, const ParaState& s)
{
    QTextBlockFormat f;
    static constexpr Qt::Alignment kAlign[] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
    f.setAlignment(kAlign[s.align & 3]);
    auto px = [](qint32 twips) { return std::clamp(twips, -1'000'000, 1'000'000) / kTwipsPerPixel; };
    if (s.left)
        f.setLeftMargin(px(s.left));
    if (s.right)
        f.setRightMargin(px(s.right));
    if (s.first)
        f.setTextIndent(px(s.first));
    if (s.before)
        f.setTopMargin(px(s.before));
    if (s.after)
        f.setBottomMargin(px(s.after));
    if (s.line > 0 && s.lineMultiple)
        f.setLineHeight(std::min(s.line, 24000) * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (s.line > 0)
        f.setLineHeight(px(s.line), QTextBlockFormat::MinimumHeight);
    else if (s.line < 0)
        f.setLineHeight(px(-s.line), QTextBlockFormat::FixedHeight);
    if (s.rtl)
        f.setLayoutDirection(Qt::RightToLeft);
    if (s.tabs > 0)
        f.setTabPositions(parser.m_tabSets[size_t(s.tabs)]);
    return f;
}

/// The document's character formats of a reading's character states, made
/// as the builder first needs them: kept with a reading built more than
/// once.
using CharFormats = std::vector<std::optional<QTextCharFormat>>;

// Turns what the parser found into document content at a cursor.
class Builder {
public:
    Builder(Parser& parser, QTextCursor& cursor, bool wholeDocument, CharFormats& charFormats)
        : m_parser(parser), m_cursor(cursor), m_whole(wholeDocument), m_charFormats(charFormats)
    {
    }
    void build();
    /// Called every kProgressParagraphs paragraphs while they are built.
    std::function<void()> m_progress;

private:
    QTextCharFormat charFormat(int index);
    QTextBlockFormat blockFormat(int index) const;
    void insertRuns(const Item& item);
    void applyList(const Item& item);
    struct TableCell {
        std::vector<const Item*> paragraphs;
    };
    struct TableRow {
        std::vector<TableCell> cells;
        int rowDef = 0;
    };
    std::vector<TableRow> tableRows(size_t& i) const;
    void buildTable(size_t& i, bool afterMark);
    void flattenTable(size_t& i, bool afterMark);
    void insertParagraph(const Item& paragraph);
    /// A new block for the paragraph after the cursor's, with its formats.
    void insertParagraphBlock(const Item& paragraph);
    QString imageName(const Image& image);

    Parser& m_parser;
    QTextCursor& m_cursor;
    bool m_whole;
    CharFormats& m_charFormats;
    // (ls or -1, kind, level). Qt deletes a list whose last block leaves it
    // (a paragraph that joins the block of the one before), hence QPointer.
    std::map<std::tuple<int, int, int>, QPointer<QTextList>> m_lists;
    std::unordered_map<int, QString> m_imageNames;
};

QTextCharFormat Builder::charFormat(int index)
{
    if (m_charFormats.empty())
        m_charFormats.resize(m_parser.m_charStates.size());
    std::optional<QTextCharFormat>& format = m_charFormats[size_t(index)];
    if (!format)
        format = CharFormatOf(m_parser, m_parser.m_charStates[size_t(index)]);
    return *format;
}

QTextBlockFormat Builder::blockFormat(int index) const
{
    return BlockFormatOf(m_parser, m_parser.m_paraStates[size_t(index)]);
}

QString Builder::imageName(const Image& image)
{
    QString name = QStringLiteral("rtfimage:") +
                   QString::fromLatin1(QCryptographicHash::hash(image.data, QCryptographicHash::Md5).toHex());
    QTextDocument* document = m_cursor.document();
    const QUrl url(name);
    if (!document->resource(QTextDocument::ImageResource, url).isValid())
        document->addResource(QTextDocument::ImageResource, url, image.data);
    return name;
}

void Builder::insertRuns(const Item& item)
{
    for (int r = item.firstRun; r < item.firstRun + item.runCount; ++r) {
        const Run& run = m_parser.m_runs[size_t(r)];
        QTextCharFormat format = charFormat(run.format);
        if (run.image >= 0) {
            const Image& image = m_parser.m_images[size_t(run.image)];
            QTextImageFormat imageFormat;
            imageFormat.merge(format);
            imageFormat.setName(imageName(image));
            imageFormat.setWidth(image.width);
            imageFormat.setHeight(image.height);
            imageFormat.setProperty(kPictureKindProperty, int(image.kind));
            if (!image.original.isEmpty())
                imageFormat.setProperty(kPictureDataProperty, image.original);
            m_cursor.insertImage(imageFormat);
            continue;
        }
        m_cursor.insertText(m_parser.chars(run).toString(), format);
    }
}

void Builder::applyList(const Item& item)
{
    const ParaState& para = m_parser.m_paraStates[size_t(item.para)];
    const ListKind kind = m_parser.listKindOf(para);
    if (kind == ListKind::None || para.inTable)
        return;
    const auto key = std::make_tuple(para.listOverride > 0 ? para.listOverride : -1, int(kind), para.listLevel);
    auto it = m_lists.find(key);
    if (it != m_lists.end() && it->second) {
        it->second->add(m_cursor.block());
        return;
    }
    QTextListFormat format;
    format.setStyle(ListStyle(kind));
    format.setIndent(para.listLevel + 1);
    m_lists[key] = m_cursor.createList(format);
}

// Rows of cells of paragraph items, up to the first paragraph outside.
std::vector<Builder::TableRow> Builder::tableRows(size_t& i) const
{
    std::vector<TableRow> rows;
    TableRow row;
    TableCell cell;
    const auto& items = m_parser.m_items;
    auto isTableItem = [&](const Item& item) {
        return item.row || m_parser.m_paraStates[size_t(item.para)].inTable;
    };
    for (; i < items.size() && isTableItem(items[i]); ++i) {
        const Item& item = items[i];
        if (item.row) {
            if (!cell.paragraphs.empty())
                row.cells.push_back(std::move(cell));
            cell = TableCell{};
            row.rowDef = item.rowDef;
            if (!row.cells.empty())
                rows.push_back(std::move(row));
            row = TableRow{};
            continue;
        }
        cell.paragraphs.push_back(&item);
        if (item.end == ParaEnd::Cell) {
            // A paragraph mark right before the cell end is the cell's own.
            if (cell.paragraphs.size() > 1 && item.runCount == 0)
                cell.paragraphs.pop_back();
            row.cells.push_back(std::move(cell));
            cell = TableCell{};
        }
    }
    if (!cell.paragraphs.empty())
        row.cells.push_back(std::move(cell));
    if (!row.cells.empty())
        rows.push_back(std::move(row));
    return rows;
}

void Builder::insertParagraph(const Item& paragraph)
{
    m_cursor.setBlockFormat(blockFormat(paragraph.para));
    m_cursor.setBlockCharFormat(charFormat(paragraph.markFormat));
    insertRuns(paragraph);
}

// The block is made with the paragraph's formats rather than given them
// afterwards: the same block, in one change of the document instead of
// three, which is most of what a short paragraph costs.
void Builder::insertParagraphBlock(const Item& paragraph)
{
    m_cursor.insertBlock(blockFormat(paragraph.para), charFormat(paragraph.markFormat));
}

void Builder::buildTable(size_t& i, bool afterMark)
{
    const std::vector<TableRow> rows = tableRows(i);
    if (rows.empty())
        return;
    int columns = 1;
    for (const TableRow& r : rows)
        columns = std::max(columns, int(r.cells.size()));
    QTextTableFormat format;
    format.setBorder(1);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellSpacing(0);
    format.setCellPadding(2);
    // The widths come from the first row that bounds every column: a title
    // row of merged cells bounds fewer, and the table kept none of them.
    const auto full = std::find_if(rows.cbegin(), rows.cend(), [this, columns](const TableRow& r) {
        return int(m_parser.m_rowDefs[size_t(r.rowDef)].size()) == columns;
    });
    if (full != rows.cend()) {
        const std::vector<int>& def = m_parser.m_rowDefs[size_t(full->rowDef)];
        QList<QTextLength> widths;
        int previous = 0;
        for (int boundary : def) {
            widths.append(QTextLength(QTextLength::FixedLength, std::max(boundary - previous, 15) / kTwipsPerPixel));
            previous = boundary;
        }
        format.setColumnWidthConstraints(widths);
    }
    if (!afterMark && m_cursor.block().length() == 1) {
        // Qt keeps a block before a table; this one ends no paragraph.
        QTextBlockFormat placeholder = m_cursor.blockFormat();
        placeholder.setProperty(kNoParagraphMarkProperty, true);
        m_cursor.setBlockFormat(placeholder);
    }
    QTextTable* table = m_cursor.insertTable(int(rows.size()), columns, format);
    for (int r = 0; r < int(rows.size()); ++r) {
        const TableRow& tableRow = rows[size_t(r)];
        for (int c = 0; c < int(tableRow.cells.size()); ++c) {
            m_cursor = table->cellAt(r, c).firstCursorPosition();
            bool first = true;
            for (const Item* paragraph : tableRow.cells[size_t(c)].paragraphs) {
                if (first)
                    insertParagraph(*paragraph);
                else {
                    insertParagraphBlock(*paragraph);
                    insertRuns(*paragraph);
                }
                first = false;
            }
        }
        const int used = std::max(1, int(tableRow.cells.size()));
        if (used < columns)
            table->mergeCells(r, used - 1, 1, columns - used + 1);
    }
    m_cursor.setPosition(table->lastPosition() + 1);
}

// A table inside a cell would be a table in a table, which the rich-edit
// text cannot hold. It becomes what a nested table of RTF reads as: each
// cell's text ends with a tab (\nestcell), each row with a paragraph end
// (\nestrow), the rows in paragraphs of their own as a table's are.
void Builder::flattenTable(size_t& i, bool afterMark)
{
    const std::vector<TableRow> rows = tableRows(i);
    if (rows.empty())
        return;
    if (afterMark || !m_cursor.atBlockStart())
        m_cursor.insertBlock();
    for (const TableRow& row : rows) {
        for (const TableCell& cell : row.cells) {
            bool first = true;
            for (const Item* paragraph : cell.paragraphs) {
                // The cells of a row share its paragraph: the first one's
                // format holds.
                if (!first) {
                    insertParagraphBlock(*paragraph);
                    insertRuns(*paragraph);
                } else if (m_cursor.atBlockStart()) {
                    insertParagraph(*paragraph);
                } else {
                    insertRuns(*paragraph);
                }
                first = false;
            }
            m_cursor.insertText(QString(QChar(kTab)), charFormat(cell.paragraphs.back()->markFormat));
        }
        m_cursor.insertBlock();
    }
}

void Builder::build()
{
    const auto& items = m_parser.m_items;
    bool needBlock = false;  // a paragraph mark is waiting to become a block break
    bool first = true;
    size_t nextProgress = m_progress ? kProgressParagraphs : items.size();
    for (size_t i = 0; i < items.size();) {
        if (i >= nextProgress) {
            m_progress();
            nextProgress = i + kProgressParagraphs;
        }
        const Item& item = items[i];
        // Runs are inserted in their order: the text before is done with.
        if (item.runCount > 0) {
            m_parser.releaseTextBefore(m_parser.m_runs[size_t(item.firstRun)].start);
            m_parser.releaseBuiltBefore(i);
        }
        if (item.row || m_parser.m_paraStates[size_t(item.para)].inTable) {
            // The waiting mark becomes Qt's block end before the table.
            if (!m_whole && m_cursor.currentTable())
                flattenTable(i, needBlock);
            else
                buildTable(i, needBlock);
            needBlock = false;
            first = false;
            continue;
        }
        if (needBlock) {
            insertParagraphBlock(item);
        } else {
            // The first paragraph joins the block at the cursor; it keeps
            // that block's format when it has text before the cursor.
            if (!first || m_whole || m_cursor.atBlockStart())
                m_cursor.setBlockFormat(blockFormat(item.para));
            m_cursor.setBlockCharFormat(charFormat(item.markFormat));
        }
        applyList(item);
        insertRuns(item);
        needBlock = item.end != ParaEnd::None;
        first = false;
        ++i;
    }
    // The last paragraph mark of a whole text is the story's end.
    if (needBlock && !m_whole)
        m_cursor.insertBlock();
}

}  // namespace

bool IsRtf(const QByteArray& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && (bytes[i] == ' ' || bytes[i] == '\t' || bytes[i] == '\r' || bytes[i] == '\n'))
        ++i;
    const QByteArray head = bytes.mid(i, 6);
    return head.startsWith("{\\rtf") || head.startsWith("{\\urtf");
}

namespace {

/// ReadRtf; with release, the bytes are released once parsed, and the
/// text in pieces (of a text that may be longer than one).
ReadResult ReadWhole(const QByteArray& bytes, QByteArray* release, qsizetype pieceUnits, QTextDocument& document,
                     const std::function<void()>& progress)
{
    Parser parser(bytes);
    parser.m_progress = progress;
    // The text has no more units than the RTF has bytes.
    if (release && bytes.size() > pieceUnits)
        parser.setPieceSize(pieceUnits);
    if (release)
        parser.releaseWhileBuilding();
    ReadResult result = parser.parse();
    if (release)
        *release = QByteArray();
    if (!result.ok)
        return result;
    const bool undo = document.isUndoRedoEnabled();
    document.setUndoRedoEnabled(false);
    {
        // Emptying and filling in one edit is one change of the whole text,
        // which a window's layout takes in steps from the top, as it does
        // for a text it is given; two edits would lay all of it out at once.
        QTextCursor cursor(&document);
        cursor.beginEditBlock();
        document.clear();
        CharFormats formats;
        Builder builder(parser, cursor, true, formats);
        builder.m_progress = progress;
        builder.build();
        cursor.endEditBlock();
    }
    document.setUndoRedoEnabled(undo);
    document.setModified(false);
    return result;
}

}  // namespace

ReadResult ReadRtf(const QByteArray& bytes, QTextDocument& document, const std::function<void()>& progress)
{
    return ReadWhole(bytes, nullptr, 0, document, progress);
}

ReadResult ReadRtfReleasing(QByteArray&& bytes, QTextDocument& document, qsizetype pieceUnits,
                            const std::function<void()>& progress)
{
    return ReadWhole(bytes, &bytes, std::max<qsizetype>(pieceUnits, 1), document, progress);
}

namespace {

// Whether a character of a run is surely inserted as it stands, one
// position of the text (a line break, U+2028, becomes U+000B).
bool PlainCharacter(char16_t c)
{
    if (c < 0x20)
        return c == u'\t';
    return c != QChar::ParagraphSeparator && c != 0xFDD0 && c != 0xFDD1;
}

// How many characters from chars on are surely plain (PlainCharacter) and
// no surrogates; the rare others (tab, line separator, private use and
// above) are left to the caller's test of one character. Eight at a time
// where the processor allows.
qint32 PlainPrefix(const char16_t* chars, qint32 length)
{
    const auto unusual = [](char16_t c) { return c < 0x20 || c >= 0xD800 || (c & 0xFFFE) == 0x2028; };
    qint32 k = 0;
#ifdef __SSE2__
    // Unsigned order by signed compares: the top bit flipped.
    const __m128i flip = _mm_set1_epi16(qint16(0x8000));
    const __m128i low = _mm_set1_epi16(qint16(0x20 ^ 0x8000)), high = _mm_set1_epi16(qint16(0xD7FF ^ 0x8000));
    const __m128i pairMask = _mm_set1_epi16(qint16(0xFFFE)), separators = _mm_set1_epi16(0x2028);
    for (; k + 8 <= length; k += 8) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + k));
        const __m128i ordered = _mm_xor_si128(units, flip);
        const __m128i odd =
            _mm_or_si128(_mm_or_si128(_mm_cmplt_epi16(ordered, low), _mm_cmpgt_epi16(ordered, high)),
                         _mm_cmpeq_epi16(_mm_and_si128(units, pairMask), separators));
        if (const int mask = _mm_movemask_epi8(odd))
            return k + __builtin_ctz(unsigned(mask)) / 2;
    }
#endif
    while (k < length && !unusual(chars[k]))
        ++k;
    return k;
}

}  // namespace

namespace {

// The run text of what the parser read; false when only a document is sure
// to give the same formats at the same positions. charsChecked: the
// characters of the runs passed PlainCharacter, pair their surrogates and
// hold no object character.
bool RunsOf(const Parser& parser, RunText& out, bool charsChecked)
{
    const auto& items = parser.m_items;
    if (items.empty())
        return false;
    // A state the document would show as a link, an instruction or a
    // picture, a character it may turn into a block or treat on its own, or
    // a paragraph that runs on into the next: the document only.
    for (const CharState& state : parser.m_charStates)
        if (state.link > 0 || state.instruction)
            return false;
    RunText text;
    text.runs.reserve(parser.m_runs.size());
    text.paragraphs.reserve(items.size());
    std::vector<qint32> blockFormatOf(parser.m_paraStates.size(), -1);
    qint32 position = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const Item& item = items[i];
        const ParaState& para = parser.m_paraStates[size_t(item.para)];
        if (item.row || para.inTable || parser.listKindOf(para) != ListKind::None ||
            (item.end == ParaEnd::None && i + 1 < items.size()))
            return false;
        qint32& block = blockFormatOf[size_t(item.para)];
        if (block < 0) {
            block = qint32(text.blockFormats.size());
            text.blockFormats.push_back(BlockFormatOf(parser, para));
        }
        RunText::Paragraph paragraph;
        paragraph.position = position;
        paragraph.format = block;
        paragraph.firstRun = qint32(text.runs.size());
        for (int r = item.firstRun; r < item.firstRun + item.runCount; ++r) {
            const Run& run = parser.m_runs[size_t(r)];
            if (run.image >= 0)
                return false;
            const QStringView chars = QStringView(parser.m_text).mid(run.start, run.length);
            for (qsizetype k = 0; !charsChecked && k < chars.size(); ++k) {
                const char16_t c = chars[k].unicode();
                if (QChar::isSurrogate(c)) {
                    if (!QChar::isHighSurrogate(c) || k + 1 >= chars.size() ||
                        !QChar::isLowSurrogate(chars[k + 1].unicode()))
                        return false;
                    ++k;
                } else if (!PlainCharacter(c) || c == kObject) {
                    return false;
                }
            }
            if (chars.isEmpty())
                continue;
            text.runs.push_back({position, qint32(chars.size()), run.format});
            position += qint32(chars.size());
        }
        paragraph.runCount = qint32(text.runs.size()) - paragraph.firstRun;
        paragraph.length = position - paragraph.position;
        text.paragraphs.push_back(paragraph);
        ++position;  // its paragraph end
    }
    text.charFormats.reserve(parser.m_charStates.size());
    for (const CharState& state : parser.m_charStates)
        text.charFormats.push_back(CharFormatOf(parser, state));
    out = std::move(text);
    return true;
}

}  // namespace

bool ReadRtfPlainText(const QByteArray& bytes, PlainText& plain, RunText* runs, qint32 enoughAt)
{
    plain = PlainText{};
    if (runs)
        *runs = RunText{};
    Parser parser(bytes, true);
    if (enoughAt >= 0)
        parser.setEnoughAt(enoughAt);
    if (!parser.parse().ok)
        return false;
    // Every unit of the runs (pictures included) and one paragraph end per
    // item at most: written in place, cut to size at the end.
    const char16_t* source = reinterpret_cast<const char16_t*>(parser.m_text.constData());
    QString text(parser.m_text.size() + qsizetype(parser.m_items.size()), Qt::Uninitialized);
    char16_t* const begin = reinterpret_cast<char16_t*>(text.data());
    char16_t* out = begin;
    QList<qint32>& hidden = plain.hidden;
    bool paragraphEnd = false;  // the item before ended its paragraph
    bool objectInText = false;  // the object character in a text run: the document may take it for a picture
    for (const Item& item : parser.m_items) {
        if (item.row || parser.m_paraStates[size_t(item.para)].inTable)
            return false;
        // The last paragraph mark is the story's end: only marks before
        // another paragraph count.
        if (paragraphEnd)
            *out++ = kParagraphEnd;
        paragraphEnd = item.end != ParaEnd::None;
        for (int r = item.firstRun; r < item.firstRun + item.runCount; ++r) {
            const Run& run = parser.m_runs[size_t(r)];
            const qint32 start = qint32(out - begin);
            if (run.image >= 0) {
                *out++ = kObject;
            } else {
                const char16_t* chars = source + run.start;
                for (qint32 k = 0; k < run.length; ++k) {
                    // Most of a run is copied as it stands in one go.
                    if (const qint32 plainPart = PlainPrefix(chars + k, run.length - k); plainPart > 0) {
                        std::memcpy(out, chars + k, size_t(plainPart) * sizeof(char16_t));
                        out += plainPart;
                        k += plainPart;
                        if (k == run.length)
                            break;
                    }
                    const char16_t c = chars[k];
                    if (QChar::isSurrogate(c)) {
                        const bool paired = QChar::isHighSurrogate(c) && k + 1 < run.length &&
                                            QChar::isLowSurrogate(chars[k + 1]);
                        if (!paired)
                            return false;
                        *out++ = c;
                        *out++ = chars[++k];
                        continue;
                    }
                    if (!PlainCharacter(c))
                        return false;
                    objectInText = objectInText || c == kObject;
                    *out++ = c == QChar::LineSeparator ? kLineBreak : c;
                }
            }
            if (!parser.m_charStates[size_t(run.format)].hidden)
                continue;
            const qint32 length = qint32(out - begin) - start;
            if (!hidden.isEmpty() && hidden[hidden.size() - 2] + hidden.last() == start)
                hidden.last() += length;
            else
                hidden << start << length;
        }
    }
    text.truncate(out - begin);
    plain.text = std::move(text);
    if (runs && !objectInText)
        RunsOf(parser, *runs, true);
    return true;
}

bool ReadRtfRuns(const QByteArray& bytes, RunText& text)
{
    text = RunText{};
    Parser parser(bytes, true);
    return parser.parse().ok && RunsOf(parser, text, false);
}

namespace {

void InsertParsed(Parser& parser, CharFormats& formats, QTextCursor& cursor)
{
    cursor.beginEditBlock();
    cursor.removeSelectedText();
    Builder(parser, cursor, false, formats).build();
    cursor.endEditBlock();
}

}  // namespace

ReadResult InsertRtf(const QByteArray& bytes, QTextCursor& cursor)
{
    Parser parser(bytes);
    ReadResult result = parser.parse();
    if (!result.ok)
        return result;
    CharFormats formats;
    InsertParsed(parser, formats, cursor);
    return result;
}

struct PreparedRtf::Reading {
    explicit Reading(const QByteArray& rtf) : bytes(rtf), parser(bytes), result(parser.parse()) {}

    const QByteArray bytes;  // the parser reads them where they are
    Parser parser;
    const ReadResult result;
    CharFormats formats;
};

PreparedRtf::PreparedRtf(const QByteArray& bytes) : m_reading(std::make_unique<Reading>(bytes)) {}

PreparedRtf::~PreparedRtf() = default;

const ReadResult& PreparedRtf::Result() const
{
    return m_reading->result;
}

const QByteArray& PreparedRtf::Bytes() const
{
    return m_reading->bytes;
}

ReadResult PreparedRtf::Insert(QTextCursor& cursor)
{
    if (m_reading->result.ok)
        InsertParsed(m_reading->parser, m_reading->formats, cursor);
    return m_reading->result;
}

}  // namespace rtf
