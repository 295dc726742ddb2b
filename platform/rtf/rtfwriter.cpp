/*
 * Turns a QTextDocument, a range of one, or a range of a RunText into RTF bytes. Writer walks
 * frames, tables and blocks, or run paragraphs, and appends the body to m_out; text passes through
 * writeFormatted, which settles hyperlink fields, writes the character properties that changed and
 * then the characters or pictures. Fonts and colours get their table index when first met, so
 * write() builds the body first and puts the header with the finished tables before it. Two
 * members must stay in step with the bytes: m_props, the properties in force at the end of m_out,
 * and m_delimit, whether text needs a blank first.
 */
#include "platform/codepage/codepage.h"
#include "platform/rtf/rtfwriter.h"

#include "platform/rtf/richtextmap.h"
#include "platform/rtf/rtfformat.h"
#include "platform/rtf/rtfruns.h"

#include <QImage>
#include <QPixmap>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

namespace rtf {

namespace {

// Hex digits on one line of picture data, so 64 bytes a line.
constexpr int kHexLineLength = 128;
constexpr char kHexDigits[] = "0123456789abcdef";
// Width given to a table column that has no fixed width of its own.
constexpr int kDefaultColumnTwips = 2000;

// The character properties RTF carries, as the writer last set them.
struct CharProps {
    // These defaults have to be what a reader assumes before any control word, since setProps
    // writes differences only: font 0 is the \deff0 font, and 24 half points is RTF's own default
    // size of 12 points.
    int font = 0;
    int halfPoints = 24;
    int foreground = 0;  // colour table index; 0 automatic
    int background = 0;  // 0 none
    int underline = QTextCharFormat::NoUnderline;
    int vertical = 0;  // 0 normal, 1 super, 2 sub
    bool bold = false, italic = false, strike = false, hidden = false, caps = false, smallCaps = false;
};

// How a block ends: a paragraph, or the cell. The reader takes a paragraph
// mark right before \cell for the cell's own, so an empty last paragraph
// after others in a cell gets a mark of its own before the cell end.
enum class BlockEnd { Paragraph, Cell, EmptyLastInCell };

// The clamp comes before lround so that a huge margin or picture size cannot overflow the int.
int Twips(double pixels)
{
    return int(std::lround(std::clamp(pixels, -1.0e6, 1.0e6) * kTwipsPerPixel));
}

// Serves one output: the tables, m_props and m_out build up during a single write(). Exactly one
// of m_document and m_runs is set. For a run text m_document stays null, so what writeRunParagraph
// reaches must do without it; pictures, which look up resources there, do not occur in a RunText.
class Writer {
public:
    Writer(const QTextDocument& document, int from, int to, bool whole, const WriteOptions& options)
        : Writer(document.defaultFont(), from, to, whole, options)
    {
        m_document = &document;
    }
    /// For a range of a run text with its characters, whose document has
    /// this default font.
    Writer(const RunText& runs, const QString& text, const QFont& defaultFont, int from, int to,
           const WriteOptions& options)
        : Writer(defaultFont, from, to, false, options)
    {
        m_runs = &runs;
        m_runText = &text;
    }

    QByteArray write();

private:
    // The default family is registered first so that it becomes font 0, which both \deff0 and a
    // fresh CharProps refer to. In the same way the invalid colour takes index 0, the empty first
    // entry of the colour table.
    Writer(const QFont& defaultFont, int from, int to, bool whole, const WriteOptions& options)
        : m_from(from), m_to(to), m_whole(whole), m_options(options)
    {
        m_defaultFamily = defaultFont.family();
        m_defaultPointSize = defaultFont.pointSizeF();
        fontIndex(m_defaultFamily);
        m_colors.push_back(QColor());  // index 0: automatic
    }

    void writeRunParagraph(const RunText::Paragraph& paragraph);
    void writeFrame(const QTextFrame* frame);
    void writeChildren(QTextFrame::iterator it);
    void writeTable(const QTextTable* table);
    bool writeWithinCell();
    void writeBlock(const QTextBlock& block, bool inTable, BlockEnd end);
    void writeParagraphProperties(const QTextBlock& block, bool inTable);
    void writeParagraphFormat(const QTextBlockFormat& format, bool inTable);
    void writeNumberText(const char* destination, const QString& text);
    /// The part [begin, end) of a fragment that starts at position.
    void writeFragment(const QTextFragment& fragment, int position, int begin, int end);
    void writeFormatted(const QTextCharFormat& format, QStringView text);
    void writeText(QStringView text);
    void writePicture(const QTextImageFormat& format);
    void setProps(const CharProps& target);
    CharProps propsOf(const QTextCharFormat& format);
    void openField(const QTextCharFormat& format, const QString& instruction);
    void openFieldResult();
    void closeField();
    void writeInstruction(const QTextCharFormat& format, QStringView text);
    void word(const char* text);
    void word(const char* text, int value);
    int fontIndex(const QString& family);
    int colorIndex(const QColor& color);
    // Whether the half-open stretch [begin, end) overlaps [m_from, m_to); stretches that merely
    // touch do not count.
    bool inRange(int begin, int end) const { return end > m_from && begin < m_to; }

    const QTextDocument* m_document = nullptr;
    const RunText* m_runs = nullptr;  // written in place of a document
    const QString* m_runText = nullptr;  // its rich-edit text
    int m_from, m_to;
    bool m_whole;
    WriteOptions m_options;
    bool m_stopped = false;  // keepGoing said no
    QByteArray m_out;
    bool m_delimit = false;  // a control word was written last: text needs a blank first
    // Must mirror what a reader has in force at the end of m_out. \pard does not touch character
    // properties, so they carry over from one paragraph to the next.
    CharProps m_props;
    QString m_defaultFamily;
    double m_defaultPointSize = 0;
    QStringList m_fonts;
    std::map<QString, int> m_fontIndex;
    std::vector<QColor> m_colors;
    // Hyperlink field in progress: its target, its instruction, and the
    // properties to restore when its groups close.
    bool m_inField = false;
    // While this is false the field exists only in the members below: its instruction is still
    // being gathered and none of its groups are in m_out.
    bool m_resultOpen = false;
    QString m_fieldHref;
    CharProps m_fieldOuterProps;
    QString m_fieldInstruction;
};

// Leaves the blank after the word to writeText, because a following backslash, brace or newline
// ends a control word by itself.
void Writer::word(const char* text)
{
    m_out += '\\';
    m_out += text;
    m_delimit = true;
}

void Writer::word(const char* text, int value)
{
    m_out += '\\';
    m_out += text;
    m_out += QByteArray::number(value);
    m_delimit = true;
}

// The position in m_fonts is the number written after \f, so entries may be appended but not
// reordered or removed once an index has been handed out. An empty family means the default one.
int Writer::fontIndex(const QString& family)
{
    const QString name = family.isEmpty() ? m_defaultFamily : family;
    auto it = m_fontIndex.find(name);
    if (it != m_fontIndex.end())
        return it->second;
    m_fonts.append(name);
    m_fontIndex.emplace(name, int(m_fonts.size()) - 1);
    return int(m_fonts.size()) - 1;
}

int Writer::colorIndex(const QColor& color)
{
    // An invalid or fully transparent colour counts as automatic. Other alpha values are lost,
    // since rgb() is opaque: a half transparent red shares its entry with solid red.
    if (!color.isValid() || color.alpha() == 0)
        return 0;
    const QRgb rgb = color.rgb();
    // Starts at 1 because the invalid colour at index 0 also has the rgb value of black; black
    // text would otherwise come out as automatic.
    for (size_t i = 1; i < m_colors.size(); ++i)
        if (m_colors[i].rgb() == rgb)
            return int(i);
    m_colors.push_back(QColor(rgb));
    return int(m_colors.size()) - 1;
}

// Looking up the properties also registers the font and colours in the tables, even if setProps
// then writes nothing. Hidden is asked of the raw format, the rest of what VisibleFormat makes of
// it.
CharProps Writer::propsOf(const QTextCharFormat& raw)
{
    const QTextCharFormat format = VisibleFormat(raw);
    CharProps p;
    const QStringList families = format.fontFamilies().toStringList();
    p.font = fontIndex(families.isEmpty() ? QString() : families.front());
    // A format without a point size of its own takes the document's default size. RTF counts half
    // points, so 10.5 points become \fs21.
    const double points =
        format.hasProperty(QTextFormat::FontPointSize) ? format.fontPointSize() : m_defaultPointSize;
    p.halfPoints = std::clamp(int(std::lround(points * 2)), 1, 3276);
    p.bold = format.fontWeight() >= QFont::DemiBold;
    p.italic = format.fontItalic();
    p.underline = format.underlineStyle();
    if (p.underline == QTextCharFormat::NoUnderline && format.fontUnderline())
        p.underline = QTextCharFormat::SingleUnderline;
    p.strike = format.fontStrikeOut();
    p.hidden = IsHidden(raw);
    if (format.hasProperty(QTextFormat::ForegroundBrush) && format.foreground().style() != Qt::NoBrush)
        p.foreground = colorIndex(format.foreground().color());
    if (format.hasProperty(QTextFormat::BackgroundBrush) && format.background().style() != Qt::NoBrush)
        p.background = colorIndex(format.background().color());
    if (format.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        p.vertical = 1;
    else if (format.verticalAlignment() == QTextCharFormat::AlignSubScript)
        p.vertical = 2;
    p.caps = format.fontCapitalization() == QFont::AllUppercase;
    p.smallCaps = format.fontCapitalization() == QFont::SmallCaps;
    return p;
}

// Brings the output from m_props to the target by writing the differences alone: going from bold
// to plain at the same size and font gives just \b0. A property added to CharProps needs a
// comparison here, or its changes are silently lost.
void Writer::setProps(const CharProps& t)
{
    CharProps& c = m_props;
    if (t.font != c.font)
        word("f", t.font);
    if (t.halfPoints != c.halfPoints)
        word("fs", t.halfPoints);
    if (t.bold != c.bold)
        word(t.bold ? "b" : "b0");
    if (t.italic != c.italic)
        word(t.italic ? "i" : "i0");
    if (t.underline != c.underline) {
        switch (t.underline) {
        case QTextCharFormat::NoUnderline: word("ulnone"); break;
        case QTextCharFormat::DotLine: word("uld"); break;
        case QTextCharFormat::DashUnderline: word("uldash"); break;
        case QTextCharFormat::WaveUnderline: word("ulwave"); break;
        // Underline styles without a case above, such as DashDotLine, become a plain single
        // underline.
        default: word("ul"); break;
        }
    }
    if (t.strike != c.strike)
        word(t.strike ? "strike" : "strike0");
    if (t.caps != c.caps)
        word(t.caps ? "caps" : "caps0");
    if (t.smallCaps != c.smallCaps)
        word(t.smallCaps ? "scaps" : "scaps0");
    if (t.foreground != c.foreground)
        word("cf", t.foreground);
    if (t.background != c.background) {
        // Rich edits read \highlight, word processors \chcbpat.
        word("highlight", t.background);
        word("chcbpat", t.background);
    }
    if (t.vertical != c.vertical)
        word(t.vertical == 1 ? "super" : t.vertical == 2 ? "sub" : "nosupersub");
    if (t.hidden != c.hidden)
        word(t.hidden ? "v" : "v0");
    // From here on m_props describes the new state; the next call compares against it.
    c = t;
}

void Writer::writeText(QStringView text)
{
    const char16_t* chars = text.utf16();
    const qsizetype length = text.size();
    for (qsizetype i = 0; i < length; ++i) {
        // Printable ASCII but the three RTF specials goes out as it stands,
        // a stretch at a time.
        const auto plain = [](char16_t c) { return c >= 0x20 && c < 0x7F && c != u'\\' && c != u'{' && c != u'}'; };
        if (plain(chars[i])) {
            qsizetype end = i + 1;
            while (end < length && plain(chars[end]))
                ++end;
            // The blank ends the control word and is swallowed by the reader. Without it \b before
            // "old" would read as \bold, and \fs24 before "7" as \fs247.
            if (m_delimit) {
                m_out += ' ';
                m_delimit = false;
            }
            char bytes[256];
            while (i < end) {
                const qsizetype n = std::min<qsizetype>(end - i, sizeof bytes);
                for (qsizetype k = 0; k < n; ++k)
                    bytes[k] = char(chars[i + k]);
                m_out.append(bytes, n);
                i += n;
            }
            // i already stands past the stretch; stepping back makes up for the loop's own
            // increment.
            --i;
            continue;
        }
        const char16_t c = chars[i];
        switch (c) {
        // The escapes that reset m_delimit begin with a backslash, which ends a control word
        // before them, and are complete by themselves. \tab and \line are words, so after them
        // m_delimit stays set.
        case u'\\': m_out += "\\\\"; m_delimit = false; continue;
        case u'{': m_out += "\\{"; m_delimit = false; continue;
        case u'}': m_out += "\\}"; m_delimit = false; continue;
        case u'\t': word("tab"); continue;
        case 0x2028: word("line"); continue;
        case 0x00A0: m_out += "\\~"; m_delimit = false; continue;
        case 0x00AD: m_out += "\\-"; m_delimit = false; continue;
        case 0x2011: m_out += "\\_"; m_delimit = false; continue;
        default: break;
        }
        const int b = c >= 0x80 ? codepage::Windows1252Byte(c) : -1;
        if (b >= 0x80) {
            m_out += "\\'";
            m_out += kHexDigits[b >> 4];
            m_out += kHexDigits[b & 15];
            m_delimit = false;
            continue;
        }
        word("u", c > 32767 ? int(c) - 65536 : int(c));
        m_out += '?';
        m_delimit = false;
    }
}

void Writer::writePicture(const QTextImageFormat& format)
{
    // One blank stands in for the picture's one character, so the text keeps its length.
    if (!m_options.withObjects) {
        writeText(u" ");
        return;
    }
    // Picture bytes kept on the format go out unchanged with their recorded kind. Without them the
    // document's image resource is used, encoded to PNG where it is not PNG or JPEG bytes already.
    QByteArray data = format.property(kPictureDataProperty).toByteArray();
    auto kind = PictureKind(format.intProperty(kPictureKindProperty));
    if (data.isEmpty()) {
        const QVariant resource = m_document->resource(QTextDocument::ImageResource, QUrl(format.name()));
        QImage image;
        if (resource.userType() == QMetaType::QByteArray) {
            data = resource.toByteArray();
            // PNG and JPEG files are known by their first bytes and embedded as they are, which
            // avoids a second encoding. Other bytes are decoded into image and data is cleared, so
            // that the step below encodes the image as PNG.
            if (data.startsWith("\x89PNG"))
                kind = PictureKind::Png;
            else if (data.startsWith("\xFF\xD8"))
                kind = PictureKind::Jpeg;
            else
                image.loadFromData(data), data.clear();
        } else if (resource.userType() == QMetaType::QImage) {
            image = resource.value<QImage>();
        } else if (resource.userType() == QMetaType::QPixmap) {
            image = resource.value<QPixmap>().toImage();
        }
        if (data.isEmpty()) {
            // A missing or unreadable resource still gives a picture, a light grey square, so that
            // its character is not lost.
            if (image.isNull()) {
                image = QImage(16, 16, QImage::Format_RGB32);
                image.fill(Qt::lightGray);
            }
            data = PngBytes(image);
            kind = PictureKind::Png;
        }
    }
    // A format that names no size gets 32 pixels for that side.
    const double width = format.width() > 0 ? format.width() : 32;
    const double height = format.height() > 0 ? format.height() : 32;
    m_out += "{";
    word("pict");
    switch (kind) {
    case PictureKind::Jpeg: word("jpegblip"); break;
    case PictureKind::Emf: word("emfblip"); break;
    case PictureKind::Wmf: word("wmetafile", 8); break;
    case PictureKind::MacPict: word("macpict"); break;
    default: word("pngblip"); break;
    }
    word("picw", int(std::lround(width)));
    word("pich", int(std::lround(height)));
    word("picwgoal", Twips(width));
    word("pichgoal", Twips(height));
    // Ends the last control word; the hex digits right after \pichgoal would otherwise be read as
    // part of its number.
    m_out += '\n';
    const qsizetype start = m_out.size();
    // Two digits a byte and one newline for each full 64 bytes: 100 bytes take 200 + 1 = 201. The
    // loop writes through a bare pointer, so this size has to agree with its newline test.
    m_out.resize(start + data.size() * 2 + data.size() * 2 / kHexLineLength);
    char* out = m_out.data() + start;
    for (qsizetype i = 0; i < data.size(); ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        *out++ = kHexDigits[b >> 4];
        *out++ = kHexDigits[b & 15];
        if ((i + 1) % (kHexLineLength / 2) == 0)
            *out++ = '\n';
    }
    m_out.resize(out - m_out.data());
    m_out += "}";
    m_delimit = false;
}

// Only notes the field and sets the properties around it. Its groups are written by
// openFieldResult, once the instruction is complete, since writeInstruction may still add to it.
void Writer::openField(const QTextCharFormat& format, const QString& instruction)
{
    // The instruction takes the properties in force where the field begins.
    CharProps outer = propsOf(format);
    // The field as a whole must not start under \v, even if the instruction's own characters are
    // hidden.
    outer.hidden = false;
    setProps(outer);
    m_inField = true;
    m_resultOpen = false;
    m_fieldHref = format.anchorHref();
    m_fieldInstruction = instruction;
}

// Writes {\field{\*\fldinst{instruction}}{\fldrslt{ and leaves three groups open, which closeField
// ends with three braces. The two must be changed together.
void Writer::openFieldResult()
{
    m_out += "{";
    word("field");
    m_out += "{";
    word("*");
    word("fldinst");
    m_out += "{";
    m_delimit = false;
    writeText(m_fieldInstruction);
    m_out += "}}{";
    word("fldrslt");
    m_out += "{";
    m_delimit = false;
    // Closing a group brings back the properties from before it, so closeField restores this copy.
    // Without it setProps would compare with properties that ended inside the result.
    m_fieldOuterProps = m_props;
    m_resultOpen = true;
}

void Writer::closeField()
{
    if (!m_inField)
        return;
    // A field without result text is still written, with an empty result, so its instruction
    // survives.
    if (!m_resultOpen)
        openFieldResult();
    m_out += "}}}";
    m_props = m_fieldOuterProps;
    m_delimit = false;
    m_inField = false;
    m_resultOpen = false;
}

void Writer::writeInstruction(const QTextCharFormat& format, QStringView text)
{
    // Two fields to one target whose first result is empty have their
    // instructions side by side in one format, so the document holds them
    // as one fragment; an instruction may also come in pieces. Each whole
    // instruction the reader makes opens a field of its own; text that is
    // none (an edited instruction) goes on the field it follows.
    const QString whole = HyperlinkInstruction(format.anchorHref());
    // With W for the whole instruction, a text WW takes W and opens a field, then takes the second
    // W, closes the first field with an empty result and opens another. The loop ends only if
    // every turn takes something, which relies on W not being empty.
    while (!text.isEmpty()) {
        qsizetype take = text.size();
        // Continues a field to the same target whose instruction is still incomplete. If "AB" is
        // whole and "A" is held, a text "BAB" gives up its "B" here and the remaining "AB" opens
        // the next field. Once the instruction is whole, further instruction text starts a new
        // field even for the same target.
        if (m_inField && !m_resultOpen && format.anchorHref() == m_fieldHref && m_fieldInstruction != whole) {
            const QStringView missing = QStringView(whole).mid(m_fieldInstruction.size());
            if (whole.startsWith(m_fieldInstruction) && text.startsWith(missing))
                take = missing.size();
            m_fieldInstruction += text.left(take);
        } else {
            if (text.startsWith(whole))
                take = whole.size();
            closeField();
            openField(format, text.left(take).toString());
        }
        text = text.mid(take);
    }
}

// begin and end are document positions; subtracting the fragment's own position turns them into an
// index into its text.
void Writer::writeFragment(const QTextFragment& fragment, int position, int begin, int end)
{
    writeFormatted(fragment.charFormat(), fragment.text().mid(begin - position, end - begin));
}

void Writer::writeFormatted(const QTextCharFormat& format, QStringView text)
{
    if (format.boolProperty(kLinkInstructionProperty)) {
        writeInstruction(format, text);
        return;
    }
    // Text linked to the field's target is its result; the first such piece opens the result
    // group. Anything else ends the field first.
    if (m_inField) {
        if (format.isAnchor() && format.anchorHref() == m_fieldHref) {
            if (!m_resultOpen)
                openFieldResult();
        } else {
            closeField();
        }
    }
    // Has to come after the field is opened or closed, because both change which properties are in
    // force.
    setProps(propsOf(format));
    if (format.isImageFormat()) {
        // Equal pictures side by side share one fragment with one character for each, so a picture
        // is written per character.
        for (qsizetype i = 0; i < text.size(); ++i)
            writePicture(format.toImageFormat());
        return;
    }
    writeText(text);
}

void Writer::writeParagraphProperties(const QTextBlock& block, bool inTable)
{
    writeParagraphFormat(block.blockFormat(), inTable);
    // List numbering is left out inside tables; there only the paragraph format is written.
    if (const QTextList* list = block.textList(); list && !inTable) {
        const QTextListFormat lf = list->format();
        // Qt's list indent starts at 1, the level here at 0: indent 3 is level 2 and gives
        // \pnindent720.
        const int level = std::max(0, lf.indent() - 1);
        // The label for readers that know no numbering, then the numbering.
        const bool bullet = lf.style() == QTextListFormat::ListDisc || lf.style() == QTextListFormat::ListCircle ||
                            lf.style() == QTextListFormat::ListSquare;
        m_out += "{";
        word("pntext");
        if (bullet) {
            writeText(QString(QChar(0x2022)));
        } else {
            writeText(list->itemText(block));
        }
        word("tab");
        m_out += "}{";
        word("*");
        word("pn");
        switch (lf.style()) {
        case QTextListFormat::ListDisc:
        case QTextListFormat::ListCircle:
        case QTextListFormat::ListSquare: word("pnlvlblt"); break;
        case QTextListFormat::ListUpperRoman: word("pnlvlbody"); word("pnucrm"); break;
        case QTextListFormat::ListLowerRoman: word("pnlvlbody"); word("pnlcrm"); break;
        case QTextListFormat::ListUpperAlpha: word("pnlvlbody"); word("pnucltr"); break;
        case QTextListFormat::ListLowerAlpha: word("pnlvlbody"); word("pnlcltr"); break;
        default: word("pnlvlbody"); word("pndec"); break;
        }
        word("pnindent", level * 360);
        if (!bullet) {
            // Without a start and the text around the number, word
            // processors count from 0 and put nothing after it.
            word("pnstart", 1);
            // A list that sets no prefix gets none, while one that sets no suffix gets a full
            // stop. A suffix set to empty is kept, and writes no group at all.
            writeNumberText("pntxtb", lf.hasProperty(QTextFormat::ListNumberPrefix) ? lf.numberPrefix() : QString());
            writeNumberText("pntxta",
                            lf.hasProperty(QTextFormat::ListNumberSuffix) ? lf.numberSuffix() : QStringLiteral("."));
        }
        m_out += "}";
        m_delimit = false;
    }
}

void Writer::writeParagraphFormat(const QTextBlockFormat& f, bool inTable)
{
    // \pard resets the paragraph to its defaults, so only what differs from them follows and,
    // unlike with character properties, no state is kept between paragraphs. Left alignment and
    // values that round to 0 twips are such defaults.
    word("pard");
    if (inTable)
        word("intbl");
    const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignRight)
        word("qr");
    else if (align & Qt::AlignHCenter)
        word("qc");
    else if (align & Qt::AlignJustify)
        word("qj");
    if (int v = Twips(f.leftMargin()))
        word("li", v);
    if (int v = Twips(f.rightMargin()))
        word("ri", v);
    if (int v = Twips(f.textIndent()))
        word("fi", v);
    if (int v = Twips(f.topMargin()))
        word("sb", v);
    if (int v = Twips(f.bottomMargin()))
        word("sa", v);
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        if (f.lineHeight() > 0 && std::lround(f.lineHeight()) != 100) {
            // With \slmult1 the value counts 240 to a single line, hence 2.4 for each percent: 150
            // % becomes \sl360. A height of 100 % is the default and is left out above.
            word("sl", int(std::lround(f.lineHeight() * 2.4)));
            word("slmult", 1);
        }
        break;
    case QTextBlockFormat::MinimumHeight:
        word("sl", Twips(f.lineHeight()));
        word("slmult", 0);
        break;
    case QTextBlockFormat::FixedHeight:
        // The sign carries the meaning in RTF: a negative \sl is an exact height, a positive one,
        // as for MinimumHeight, the least height.
        word("sl", -Twips(f.lineHeight()));
        word("slmult", 0);
        break;
    default: break;
    }
    if (f.layoutDirection() == Qt::RightToLeft)
        word("rtlpar");
    // The alignment word applies to the \tx after it, so it has to come first; a left tab has
    // none.
    for (const QTextOption::Tab& tab : f.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            word("tqr");
        else if (tab.type == QTextOption::CenterTab)
            word("tqc");
        else if (tab.type == QTextOption::DelimiterTab)
            word("tqdec");
        word("tx", Twips(tab.position));
    }
}

// {\pntxtb text} or {\pntxta text}: what stands before or after a list
// number; nothing when the text is empty.
void Writer::writeNumberText(const char* destination, const QString& text)
{
    if (text.isEmpty())
        return;
    m_out += "{";
    word(destination);
    writeText(text);
    m_out += "}";
    m_delimit = false;
}

void Writer::writeBlock(const QTextBlock& block, bool inTable, BlockEnd end)
{
    const int begin = block.position();
    // A block's length counts its separator: one at 10 with length 6 has its text at 10 to 14 and
    // its separator at 15.
    const int separator = begin + block.length() - 1;
    // For a whole document m_to leaves out the last separator, so an empty last paragraph starts
    // at m_to and overlaps nothing. The second test lets it through; without it the paragraph
    // would vanish.
    if (!inRange(begin, separator + 1) && !(m_whole && block.length() == 1))
        return;
    writeParagraphProperties(block, inTable);
    // A block's fragments follow each other from its start (the document
    // never joins a fragment across a paragraph end): their positions are
    // counted, not looked up in the fragment tree one by one.
    int position = begin;
    for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const int length = fragment.length();
        // The fragment is cut to the range, so a range may begin or end in the middle of it.
        const int fb = std::max(position, m_from);
        const int fe = std::min(position + length, m_to);
        if (fb < fe)
            writeFragment(fragment, position, fb, fe);
        position += length;
    }
    // The field's groups must end before the paragraph or cell does, so a link that runs over
    // several paragraphs is not held open across them.
    closeField();
    if (end == BlockEnd::EmptyLastInCell)
        word("par");
    // A range that stops before the paragraph's separator gets no \par, so it ends in an open line
    // of text. The whole document gets one for its last paragraph too, the mark ReadRtf takes as
    // the end of the text.
    if (end != BlockEnd::Paragraph)
        word("cell");
    else if (m_whole || separator < m_to)
        word("par");
    // Readers skip the newline as text, but it ends the control word before it, so no blank is due
    // afterwards.
    m_out += '\n';
    m_delimit = false;
}

void Writer::writeTable(const QTextTable* table)
{
    const QList<QTextLength> widths = table->format().columnWidthConstraints();
    std::vector<int> boundaries;
    int x = 0;
    for (int c = 0; c < table->columns(); ++c) {
        const bool fixed = c < widths.size() && widths[c].type() == QTextLength::FixedLength;
        // Right edges add up from the left: three columns without fixed widths end at 2000, 4000
        // and 6000. A fixed column is at least 15 twips wide, which keeps the edges rising.
        x += fixed ? std::max(Twips(widths[c].rawValue()), 15) : kDefaultColumnTwips;
        boundaries.push_back(x);
    }
    for (int r = 0; r < table->rows(); ++r) {
        bool rowInRange = false;
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // One cell in the range is enough for the row to be written with all its cells;
            // writeBlock then leaves out the blocks that lie outside. A cell spanning rows counts
            // for each row it covers.
            rowInRange = rowInRange || inRange(cell.firstPosition(), cell.lastPosition() + 1);
        }
        if (!rowInRange)
            continue;
        word("trowd");
        word("trgaph", 108);
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            // A cell is listed only where it starts, with the edge of the last column it covers:
            // at column 0 with a span of 2 it ends at boundaries[1]. The loop over the contents
            // uses the same test, so that \cellx and \cell match.
            if (cell.row() == r && cell.column() == c)
                word("cellx", boundaries[size_t(std::min(c + cell.columnSpan(), table->columns()) - 1)]);
        }
        m_out += '\n';
        for (int c = 0; c < table->columns(); ++c) {
            const QTextTableCell cell = table->cellAt(r, c);
            if (cell.row() != r || cell.column() != c)
                continue;
            bool wrote = false;
            for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
                if (!block.isValid())
                    continue;
                const bool last = block.position() + block.length() - 1 == cell.lastPosition();
                const bool first = block.position() == cell.firstPosition();
                // The size of the output shows whether writeBlock wrote the block or skipped it as
                // out of range.
                const int before = int(m_out.size());
                writeBlock(block, true,
                           !last                              ? BlockEnd::Paragraph
                           : first || block.length() > 1 ? BlockEnd::Cell
                                                              : BlockEnd::EmptyLastInCell);
                wrote = wrote || int(m_out.size()) != before;
            }
            // A cell whose blocks were all skipped still needs its \cell, or later cells would
            // move one column to the left.
            if (!wrote) {
                word("pard");
                word("intbl");
                word("cell");
                m_out += '\n';
                m_delimit = false;
            }
        }
        word("row");
        m_out += '\n';
        m_delimit = false;
    }
}

void Writer::writeFrame(const QTextFrame* frame)
{
    writeChildren(frame->begin());
}

void Writer::writeChildren(QTextFrame::iterator it)
{
    // The stop flag is tested at every level, so a stop inside a nested frame also ends the loops
    // around it.
    for (; !it.atEnd() && !m_stopped; ++it) {
        if (m_whole && m_options.keepGoing && !m_options.keepGoing()) {
            m_stopped = true;
            break;
        }
        // Nothing from the range's end on is written: a part of a long
        // document stops there rather than walking the rest.
        if (!m_whole) {
            const QTextFrame* frame = it.currentFrame();
            // Children come in document order, so the first one starting at or after m_to ends the
            // walk.
            if ((frame ? frame->firstPosition() : it.currentBlock().position()) >= m_to)
                break;
        }
        if (const QTextFrame* child = it.currentFrame()) {
            if (const auto* table = qobject_cast<const QTextTable*>(child))
                writeTable(table);
            else
                writeFrame(child);
            continue;
        }
        const QTextBlock block = it.currentBlock();
        QTextFrame::iterator next = it;
        ++next;
        // Such a block is dropped only directly before a frame; anywhere else it is written like
        // other blocks.
        if (!next.atEnd() && next.currentFrame() && IsPlaceholderBlock(block))
            continue;
        writeBlock(block, false, BlockEnd::Paragraph);
    }
}

// A range inside one table cell is that cell's text and formats only: a
// row around it would add a row where it is put back. True when it was one.
bool Writer::writeWithinCell()
{
    if (m_whole)
        return false;
    QTextCursor at(m_document->firstBlock());
    at.setPosition(m_from);
    const QTextTable* table = at.currentTable();
    if (!table)
        return false;
    const QTextTableCell cell = table->cellAt(m_from);
    // lastPosition is the cell's own end, so a range up to it still lies within the cell; one
    // reaching further takes the normal path and gets table rows.
    if (!cell.isValid() || m_to > cell.lastPosition())
        return false;
    // Goes through writeChildren rather than writeTable, so its paragraphs carry neither \intbl
    // nor \cell.
    writeChildren(cell.begin());
    return true;
}

// As writeBlock writes a block of plain paragraphs.
void Writer::writeRunParagraph(const RunText::Paragraph& paragraph)
{
    const int separator = paragraph.position + paragraph.length;
    if (!inRange(paragraph.position, separator + 1))
        return;
    writeParagraphFormat(m_runs->blockFormats[size_t(paragraph.format)], false);
    for (qint32 r = paragraph.firstRun; r < paragraph.firstRun + paragraph.runCount; ++r) {
        const RunText::Run& run = m_runs->runs[size_t(r)];
        const int begin = std::max(run.start, m_from);
        const int end = std::min(run.start + run.length, m_to);
        if (begin >= end)
            continue;
        // The document holds a line break as U+2028.
        QStringView chars = QStringView(*m_runText).mid(begin, end - begin);
        // Declared outside the condition because chars may point into it until writeFormatted
        // returns. The replacement is one character for one, so lengths stay as they were.
        QString lineBreaks;
        if (chars.contains(kLineBreak)) {
            lineBreaks = chars.toString().replace(QChar(kLineBreak), QChar::LineSeparator);
            chars = lineBreaks;
        }
        writeFormatted(m_runs->charFormats[size_t(run.format)], chars);
    }
    closeField();
    if (separator < m_to)
        word("par");
    m_out += '\n';
    m_delimit = false;
}

QByteArray Writer::write()
{
    // A guess of two bytes a character, capped at 256 MB; the sum is done in 64 bits because
    // doubling a long range could overflow an int.
    m_out.reserve(qsizetype(std::min<qint64>(qint64(m_to - m_from) * 2 + 1024, 1 << 28)));
    if (m_runs) {
        const auto& paragraphs = m_runs->paragraphs;
        // Finds the first paragraph that starts after m_from and steps back one, to the paragraph
        // holding it. With starts 0, 6 and 20 and m_from 8 that is 20, then 6.
        auto it = std::upper_bound(paragraphs.begin(), paragraphs.end(), m_from,
                                   [](int at, const RunText::Paragraph& p) { return at < p.position; });
        for (it = it == paragraphs.begin() ? it : it - 1; it != paragraphs.end() && it->position < m_to; ++it)
            writeRunParagraph(*it);
    } else if (!writeWithinCell()) {
        const QTextFrame* root = m_document->rootFrame();
        // A whole document takes the other branch even without frames, because keepGoing is asked
        // in writeChildren.
        if (!m_whole && root->childFrames().isEmpty()) {
            // Blocks only: start at the one holding the range's start
            // instead of walking every block before it.
            for (QTextBlock block = m_document->findBlock(m_from); block.isValid() && block.position() < m_to;
                 block = block.next())
                writeBlock(block, false, BlockEnd::Paragraph);
        } else {
            writeFrame(root);
        }
    }
    // A stopped write gives empty bytes rather than a cut document.
    if (m_stopped)
        return {};
    // The body moves aside and m_out starts again with the header, whose font and colour tables
    // are complete only now.
    QByteArray body;
    body.swap(m_out);
    m_delimit = false;
    m_out += "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl";
    for (int i = 0; i < int(m_fonts.size()); ++i) {
        m_out += "{";
        word("f", i);
        word("fnil");
        word("fcharset", 0);
        writeText(m_fonts[i]);
        m_out += ";}";
        m_delimit = false;
    }
    m_out += "}\n";
    if (m_colors.size() > 1) {
        // The lone semicolon is entry 0, the automatic colour; the entries after it follow the
        // indexes that colorIndex gave out.
        m_out += "{\\colortbl ;";
        for (size_t i = 1; i < m_colors.size(); ++i) {
            const QColor& c = m_colors[i];
            m_out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) + "\\blue" +
                     QByteArray::number(c.blue()) + ';';
        }
        m_out += "}\n";
    }
    m_out += "\\viewkind4\\uc1\n";
    m_out += body;
    m_out += "}\n";
    return m_out;
}

}  // namespace

QByteArray WriteRtf(const QTextDocument& document, const WriteOptions& options)
{
    // characterCount includes the final paragraph separator, which the range leaves out; an empty
    // document counts 1 and gives the range 0 to 0, yet still yields a complete RTF text.
    return Writer(document, 0, std::max(0, document.characterCount() - 1), true, options).write();
}

QByteArray WriteRtf(const RunText& runs, const QString& text, const QFont& defaultFont, int from, int to,
                    const WriteOptions& options)
{
    // Bounded by the runs and by the text, whichever is shorter, so a range cannot reach past
    // either. A range that is empty after clamping gives empty bytes, not an empty RTF document.
    const int end = std::min(runs.End(), int(text.size()));
    from = std::clamp(from, 0, end);
    to = std::clamp(to, 0, end);
    if (from >= to)
        return {};
    return Writer(runs, text, defaultFont, from, to, options).write();
}

QByteArray WriteRtf(const QTextDocument& document, int from, int to, const WriteOptions& options)
{
    const int end = std::max(0, document.characterCount() - 1);
    from = std::clamp(from, 0, end);
    to = std::clamp(to, 0, end);
    if (from >= to)
        return {};
    // Passing false for whole leaves keepGoing unasked, and the last paragraph gets its \par only
    // if the range takes in its separator.
    return Writer(document, from, to, false, options).write();
}

}  // namespace rtf
