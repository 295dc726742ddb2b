/*
 * Moves a cursor over the element tree, finds elements by path and edits the markup behind them.
 * The cursor is three indices: m_parent is the element entered, m_pos the current child in it (0
 * before the first), m_child the child of m_pos after which the next one is added. Searches parse
 * the path into steps and test each step against the tags in the text. Additions settle their text
 * first, insert it through InsertText, and only then create and link tree entries, since the
 * insertion shifts whatever is linked already. With a file open, moving and reading go to the file
 * versions or are restricted.
 */
#include "foundation/xmldoc.h"

#include "foundation/xmlfilestate.h"
#include "foundation/xmlinternal.h"

// Navigation and editing of CXmlDoc. Every edit splices the document text
// and shifts the offsets of the elements after it, so text and tree stay in
// step.

namespace {

// Decides where a name ends inside a path. "*" passes, so the wildcard is read like any other
// name, and so do "&", "?" and "!", which IsValidName has to refuse itself.
bool IsPathNameChar(QChar c)
{
    return !IsXmlSpace(c) && c != u'/' && c != u'[' && c != u']' && c != u'@' && c != u'=' && c != u'"'
           && c != u'\'' && c != u'<' && c != u'>';
}

// Guards the names that AddElement and SetAttribute write into the text unescaped: a blank, quote
// or ">" in a name would change the markup around it. Digits and "-" are accepted, but not as the
// first character.
bool IsValidName(QStringView name)
{
    if (name.isEmpty())
        return false;
    const QChar first = name[0];
    if (!(first.isLetter() || first == u'_' || first == u':' || first.unicode() > 0x7F))
        return false;
    for (QChar c : name)
        if (!IsPathNameChar(c) || c == u'&' || c == u'?' || c == u'!')
            return false;
    return true;
}

// "<p a='1' />" as the start tag "<p a='1'>" of an element with content.
QString OpenStartTag(QStringView emptyTag)
{
    QString tag = emptyTag.toString();
    // Repeats because cutting one slash can leave another before the ">": "<p//>" becomes "<p/>"
    // and then "<p>". Blanks before the slash go with it.
    while (tag.size() > 2 && NextXmlToken(tag, 0).emptyElement) {
        qsizetype cut = tag.size() - 2;   // the "/" before ">"
        while (cut > 1 && IsXmlSpace(tag[cut - 1]))
            --cut;
        tag = tag.left(cut) + u'>';
    }
    return tag;
}

// Advances i past the name and leaves it on the delimiter. An empty result means that no name
// stood there, which the path parser treats as an invalid path.
QString ReadPathName(const QString& text, int& i)
{
    const int begin = i;
    while (i < text.size() && IsPathNameChar(text[i]))
        ++i;
    return text.mid(begin, i - begin);
}

}  // namespace

// The kind records where a search starts: 0 for an empty path, 1 relative to the cursor, 2 for a
// leading "/", 3 for a leading "//". As an example, "/a/b[2][@id='7']" gives kind 2 and the steps
// "a" and "b", the latter with index 2 and one AttributeEquals test.
XmlPath XmlPath::Parse(const QString& text)
{
    XmlPath path;
    if (text.isEmpty())
        return path;
    const int n = int(text.size());
    int i = 0;
    if (text.startsWith(QLatin1String("//"))) {
        path.kind = 3;
        i = 2;
    } else if (text.startsWith(u'/')) {
        path.kind = 2;
        i = 1;
    } else {
        path.kind = 1;
    }
    // Drops the steps read so far, so a path with an error in its tail is never searched by its
    // valid beginning. The kind stays set, which is why FindPath looks at valid first.
    const auto invalid = [&path] {
        path.valid = false;
        path.steps.clear();
        return path;
    };
    for (;;) {
        XmlPathStep step;
        step.name = ReadPathName(text, i);
        // Also catches "/" alone, a doubled slash in the middle and a trailing slash as in "a/",
        // because each of them leads to a step without a name.
        if (step.name.isEmpty())
            return invalid();
        // Tests can be chained. A number sets the one index of the step, so a later number
        // replaces an earlier one, while attribute and child tests add up and must all hold.
        while (i < n && text[i] == u'[') {
            ++i;
            if (i < n && text[i] >= u'1' && text[i] <= u'9') {
                qint64 index = 0;
                while (i < n && text[i].isDigit() && index < 1000000000)
                    index = index * 10 + text[i++].digitValue();
                step.index = int(index);
            } else if (i < n && text[i] == u'@') {
                ++i;
                XmlPathStep::Predicate predicate{XmlPathStep::Test::HasAttribute, ReadPathName(text, i), {}};
                if (predicate.name.isEmpty())
                    return invalid();
                if (i < n && text[i] == u'=') {
                    ++i;
                    predicate.test = XmlPathStep::Test::AttributeEquals;
                    // A quoted value runs to the same quote and may contain "]"; an unquoted one
                    // runs up to the first "]", so [@id=7] compares with "7". The value is taken
                    // literally, without decoding references.
                    if (i < n && (text[i] == u'"' || text[i] == u'\'')) {
                        const QChar quote = text[i++];
                        const int close = int(text.indexOf(quote, i));
                        if (close < 0)
                            return invalid();
                        predicate.value = text.mid(i, close - i);
                        i = close + 1;
                    } else {
                        const int close = int(text.indexOf(u']', i));
                        if (close < 0)
                            return invalid();
                        predicate.value = text.mid(i, close - i);
                        i = close;
                    }
                }
                step.predicates.push_back(predicate);
            } else {
                XmlPathStep::Predicate predicate{XmlPathStep::Test::HasChild, ReadPathName(text, i), {}};
                if (predicate.name.isEmpty())
                    return invalid();
                step.predicates.push_back(predicate);
            }
            if (i >= n || text[i] != u']')
                return invalid();
            ++i;
        }
        path.steps.push_back(step);
        if (i == n)
            return path;
        if (text[i] != u'/')
            return invalid();
        ++i;
        if (i < n && text[i] == u'@') {
            // A final attribute step: the element search stops before it.
            ++i;
            // The attribute name is checked but not stored, so "a/b/@id" finds the same element as
            // "a/b".
            if (ReadPathName(text, i).isEmpty() || i != n)
                return invalid();
            return path;
        }
    }
}

// Index 0, the root, does not count as an element, so a cursor that stands on nothing fails this
// test like an out-of-range index or a freed slot does.
bool CXmlDoc::IsElement(int pos) const
{
    return pos > 0 && size_t(pos) < m_elements.size() && !(E(pos).flags & XmlElementFlag::Free);
}

// Document order: first child, else the next sibling of the element or of its nearest ancestor
// that has one. The climb stops at within, so a walk begun at the top of a subtree stays inside
// it; 0 means the walk is over.
int CXmlDoc::NextInOrder(int index, int within) const
{
    if (E(index).firstChild)
        return E(index).firstChild;
    for (int e = index; e && e != within; e = E(e).parent)
        if (E(e).nextSibling)
            return E(e).nextSibling;
    return 0;
}

bool CXmlDoc::StepMatches(const XmlPath& path, int step, int candidate) const
{
    const XmlPathStep& s = path.steps[size_t(step)];
    if (s.name != QLatin1String("*") && !NamesEqual(TagNameAt(E(candidate).start), s.name))
        return false;
    for (const XmlPathStep::Predicate& p : s.predicates) {
        switch (p.test) {
        case XmlPathStep::Test::HasAttribute:
            if (!FindXmlAttribute(QStringView(m_doc).mid(E(candidate).start, E(candidate).startTagLength), p.name,
                                  m_flags & XmlDocFlag::IgnoreCase))
                return false;
            break;
        case XmlPathStep::Test::AttributeEquals: {
            QStringView raw;
            // Compares the decoded attribute, without the Trim and Collapse flags of the document.
            // IgnoreCase applies to the attribute name only; the value must match exactly.
            if (!FindXmlAttribute(QStringView(m_doc).mid(E(candidate).start, E(candidate).startTagLength), p.name,
                                  m_flags & XmlDocFlag::IgnoreCase, &raw)
                || DecodeEntity(raw) != p.value)
                return false;
            break;
        }
        case XmlPathStep::Test::HasChild: {
            bool found = false;
            // Looks at direct children only, not at deeper descendants.
            for (int c = E(candidate).firstChild; c && !found; c = E(c).nextSibling)
                found = NamesEqual(TagNameAt(E(c).start), p.name);
            if (!found)
                return false;
            break;
        }
        }
    }
    return true;
}

bool CXmlDoc::FindElement(const QString& path)
{
    // While a file is being written, the cursor moves only by adding, entering and leaving.
    if (m_flags & (XmlDocFlag::WriteFile | XmlDocFlag::AppendFile))
        return false;
    const XmlPath parsed = XmlPath::Parse(path);
    if (m_flags & XmlDocFlag::ReadFile)
        return FindFileElement(parsed);
    return FindPath(parsed);
}

// Commits the cursor only on a full match, so a failed search leaves it where it was. A match also
// clears m_child, since that index belonged to the element that was current before.
bool CXmlDoc::FindPath(const XmlPath& path)
{
    if (!path.valid || m_elements.size() < 2)
        return false;
    const int within = 0;   // "//" runs on through the rest of the document
    int candidate = 0;
    // With a current element the search begins behind it, so repeating the same call finds the
    // next match; without one it begins at the first child of the element entered. An absolute
    // path ignores the cursor.
    switch (path.kind) {
    case 2:
        candidate = E(0).firstChild;
        break;
    case 3:
        candidate = m_pos ? NextInOrder(m_pos, within) : E(m_parent).firstChild;
        break;
    default:
        candidate = m_pos ? E(m_pos).nextSibling : E(m_parent).firstChild;
    }
    if (path.kind == 0) {
        if (!candidate)
            return false;
        m_pos = candidate;
        m_parent = E(candidate).parent;
        m_child = 0;
        return true;
    }
    // Once a step has matched, later steps are only looked for below that element.
    int step = 0;
    int count = 0;
    while (candidate) {
        // Only candidates that pass the name and all tests are counted, so "item[@a][2]" and
        // "item[2][@a]" both mean the second item that has the attribute. In the first step of a
        // "//" path the count runs on in document order across different parents.
        if (StepMatches(path, step, candidate) && ++count >= path.steps[size_t(step)].index) {
            if (size_t(step) + 1 == path.steps.size()) {
                m_pos = candidate;
                m_parent = E(candidate).parent;
                m_child = 0;
                return true;
            }
            ++step;
            count = 0;
            candidate = E(candidate).firstChild;
            continue;
        }
        candidate = (step == 0 && path.kind == 3) ? NextInOrder(candidate, within) : E(candidate).nextSibling;
    }
    return false;
}

bool CXmlDoc::EnterElement()
{
    if (!IsElement(m_pos))
        return false;
    if (m_flags & XmlDocFlag::ReadFile)
        return EnterFileElement();
    if (m_flags & (XmlDocFlag::WriteFile | XmlDocFlag::AppendFile)) {
        // Only an element without content can be entered: it is written on.
        if (!(E(m_pos).flags & XmlElementFlag::Open) && !MakeOpen(m_pos))
            return false;
        m_file->stack.push_back({TagNameAt(E(m_pos).start).toString(), {}});
    }
    // With m_pos at 0 the next search starts at the first child of the element entered, and the
    // next addition without Before goes to the end of its content.
    m_parent = m_pos;
    m_pos = 0;
    m_child = 0;
    return true;
}

bool CXmlDoc::LeaveElement()
{
    if (m_flags & XmlDocFlag::ReadFile)
        return LeaveFileElement();
    if (m_flags & (XmlDocFlag::WriteFile | XmlDocFlag::AppendFile))
        return WriteLeaveElement();
    if (!m_parent)
        return false;
    // An element written as a start tag gets its end tag now, while it is still m_parent; the line
    // break after it falls into the content of its own parent.
    if (E(m_parent).flags & XmlElementFlag::Open)
        CloseOpenElement(m_parent, true);
    // Remembers the child that was current, so that a following AddElement with AsChild inserts
    // next to it.
    m_child = m_pos;
    m_pos = m_parent;
    m_parent = E(m_pos).parent;
    return true;
}

QString CXmlDoc::GetTagName(int pos) const
{
    return IsElement(pos) ? TagNameAt(E(pos).start).toString() : QString();
}

// Climbs from the element to the root and puts each level in front. The number counts the earlier
// siblings of the same name plus one and is left out for the first: the third "b" in "a" gives
// "/a/b[3]". Each level walks its preceding siblings, which is slow in long lists.
QString CXmlDoc::GetElementPath(int pos) const
{
    if (!IsElement(pos))
        return {};
    QString path;
    for (int e = pos; e; e = E(e).parent) {
        const QStringView name = TagNameAt(E(e).start);
        int n = 1;
        for (int s = E(E(e).parent).firstChild; s && s != e; s = E(s).nextSibling)
            if (NamesEqual(TagNameAt(E(s).start), name))
                ++n;
        QString level = u'/' + name.toString();
        if (n >= 2)
            level += QStringLiteral("[%1]").arg(n);
        path.prepend(level);
    }
    return path;
}

QString CXmlDoc::GetData(int pos)
{
    if (!IsElement(pos))
        return {};
    // Only the current element has its data read on from the open file; any other position is
    // answered from the text held in memory.
    if ((m_flags & XmlDocFlag::ReadFile) && pos == m_pos)
        return ReadFileElementData();
    return ContentData(pos);
}

QString CXmlDoc::ContentData(int pos) const
{
    const XmlElement& e = E(pos);
    if (e.firstChild || !e.endTagLength)
        return {};
    const int begin = e.start + e.startTagLength;
    const int end = e.start + e.length - e.endTagLength;
    const QStringView content = QStringView(m_doc).mid(begin, end - begin);
    const int decodeFlags = m_flags & (XmlDocFlag::Trim | XmlDocFlag::Collapse);
    // Without a "<" the content is one text run, so no tokens need to be split off.
    if (!content.contains(u'<'))
        return DecodeEntity(content, decodeFlags);
    QString data;
    for (int offset = 0; offset < content.size();) {
        const XmlToken token = NextXmlToken(content, offset);
        const QStringView node = content.mid(token.start, token.length);
        // Each text run is decoded by itself, so Trim and Collapse act on the pieces around a
        // comment or CDATA section and not on the joined result.
        if (token.type == XmlNodeType::Text || token.type == XmlNodeType::Whitespace)
            data += DecodeEntity(node, decodeFlags);
        else if (token.type == XmlNodeType::CData)
            data += node.mid(9, node.size() - 12);
        offset = token.start + token.length;
    }
    return data;
}

// An absent attribute and one with an empty value both give an empty string; a "[@name]" test in a
// path can tell them apart.
QString CXmlDoc::GetAttribute(int pos, QStringView name) const
{
    if (!IsElement(pos))
        return {};
    QStringView raw;
    if (!FindXmlAttribute(QStringView(m_doc).mid(E(pos).start, E(pos).startTagLength), name,
                          m_flags & XmlDocFlag::IgnoreCase, &raw))
        return {};
    return DecodeEntity(raw, m_flags & (XmlDocFlag::Trim | XmlDocFlag::Collapse));
}

// The owner must be the innermost element whose span holds the edit, or 0 at document level. The
// owner and its ancestors grow by the difference and everything behind the offset moves by it. Tag
// lengths are not touched: a caller that changes a tag must correct them afterwards. String views
// into m_doc taken before the call must not be used after it.
void CXmlDoc::Splice(int offset, int removeLength, const QString& insert, int owner)
{
    m_doc.replace(offset, removeLength, insert);
    const int delta = int(insert.size()) - removeLength;
    m_flags |= XmlDocFlag::Modified;
    if (!delta)
        return;
    // The climb ends at index 0 without visiting it, so the root is lengthened separately.
    for (int a = owner; a; a = E(a).parent)
        E(a).length += delta;
    E(0).length += delta;
    ShiftFollowing(owner, offset, delta);
}

// Moves what lies behind the edit: the owner's children from the offset on, then the later
// siblings of the owner and of each ancestor, all with their subtrees. The starts of the owner and
// its ancestors stay, because the edit lies inside them.
void CXmlDoc::ShiftFollowing(int owner, int offset, int delta)
{
    const auto shiftSubtree = [this, delta](int top) {
        // Walks the subtree through the parent and sibling links instead of recursing, so deep
        // nesting costs no stack. It returns on climbing back to top, before the siblings of top
        // are reached.
        for (int node = top;;) {
            E(node).start += delta;
            if (E(node).firstChild) {
                node = E(node).firstChild;
                continue;
            }
            while (node != top && !E(node).nextSibling)
                node = E(node).parent;
            if (node == top)
                return;
            node = E(node).nextSibling;
        }
    };
    // Children from the first one at or after the offset; found from the
    // last child backwards, so appending at the end costs nothing here.
    const int first = E(owner).firstChild;
    // The first child's prevSibling is the last child, which gives the backward walk its start.
    // With children at 10, 30 and 50 and an offset of 30, it goes back from 50 to 30 and stops, as
    // 10 lies before the edit; 30 and 50 are then moved.
    if (first && E(E(first).prevSibling).start >= offset) {
        int child = E(first).prevSibling;
        while (child != first && E(E(child).prevSibling).start >= offset)
            child = E(child).prevSibling;
        for (; child; child = E(child).nextSibling)
            shiftSubtree(child);
    }
    for (int a = owner; a; a = E(a).parent)
        for (int s = E(a).nextSibling; s; s = E(s).nextSibling)
            shiftSubtree(s);
}

// Replaces the value of an existing attribute in place, keeping its position in the tag, or
// appends a new one at the end of the start tag. The value is escaped here, so callers pass plain
// text.
bool CXmlDoc::SetAttribute(int pos, QStringView name, QStringView value, int flags)
{
    if ((m_flags & XmlDocFlag::ReadFile) || !IsElement(pos) || !IsValidName(name))
        return false;
    const QString escaped = EncodeEntities(value, flags | XmlEncodeFlag::Attribute);
    XmlElement& e = E(pos);
    const QStringView tag = QStringView(m_doc).mid(e.start, e.startTagLength);
    int spanStart = 0;
    int spanLength = 0;
    int offset = 0;
    int remove = 0;
    QString insert;
    if (FindXmlAttribute(tag, name, m_flags & XmlDocFlag::IgnoreCase, nullptr, &spanStart, &spanLength)) {
        offset = spanStart;
        remove = spanLength;
        // A span of length 0 stands for an attribute written without a value, which needs the "="
        // as well. Otherwise the new quotes replace the old value together with its quotes.
        insert = (spanLength ? QStringLiteral("\"") : QStringLiteral("=\"")) + escaped + u'"';
    } else {
        // Before ">" or "/>", and before the blanks in front of "/>".
        offset = int(tag.size()) - 1;
        // In "<p a='1' />" the offset goes from 10 (">") to 9 ("/") to 8 (the blank), so adding b
        // gives "<p a='1' b="2" />" and the blank before the slash is kept.
        if (NextXmlToken(tag, 0).emptyElement) {
            --offset;
            while (offset > 1 && IsXmlSpace(tag[offset - 1]))
                --offset;
        }
        insert = u' ' + name.toString() + QStringLiteral("=\"") + escaped + u'"';
    }
    const int delta = int(insert.size()) - remove;
    Splice(e.start + offset, remove, insert, pos);
    E(pos).startTagLength += delta;
    return true;
}

bool CXmlDoc::SetIntAttribute(int pos, QStringView name, qint32 value)
{
    return SetAttribute(pos, name, QString::number(value));
}

// Turns an empty element that was just written into an open one, so that content can follow:
// "<a/>" and a line break become "<a>" with the line break as content, start tag length 3 and
// length 5. Refused for an element that has children, an end tag or no proper end.
bool CXmlDoc::MakeOpen(int index)
{
    XmlElement& e = E(index);
    if (e.firstChild || e.endTagLength || (e.flags & XmlElementFlag::Unended))
        return false;
    const QStringView tag = QStringView(m_doc).mid(e.start, e.startTagLength);
    const XmlToken token = NextXmlToken(tag, 0);
    if (!token.emptyElement)
        return false;
    // The element must be the last thing written: what follows becomes its content.
    const int end = e.start + e.length;
    for (int i = end; i < m_doc.size(); ++i)
        if (!IsXmlSpace(m_doc[i]))
            return false;
    const QString openTag = OpenStartTag(tag);
    const int startTagLength = int(openTag.size());
    Splice(e.start, e.startTagLength, openTag, index);
    XmlElement& opened = E(index);
    opened.startTagLength = startTagLength;
    opened.flags |= XmlElementFlag::Open;
    // The white space after it (inside the open ancestors already) is its content now.
    opened.length = int(m_doc.size()) - opened.start;
    return true;
}

bool CXmlDoc::CloseOpenElement(int index, bool lineBreak)
{
    XmlElement& e = E(index);
    if (!(e.flags & XmlElementFlag::Open))
        return false;
    // The name is copied out of the text before the splice replaces that text.
    const QString endTag = QStringLiteral("</") + TagNameAt(e.start).toString() + u'>';
    const int at = e.start + e.length;
    Splice(at, 0, endTag, index);
    E(index).endTagLength = int(endTag.size());
    E(index).flags &= ~XmlElementFlag::Open;
    // Inserted with the parent as owner, so the line break lies outside the closed element.
    if (lineBreak)
        Splice(at + int(endTag.size()), 0, QStringLiteral("\r\n"), E(index).parent);
    return true;
}

// Keeps the sibling list in the order of the text. Two rules must hold afterwards: the first
// child's prevSibling is the last child, and the last child's nextSibling is 0. Without a
// reference, Before means in front of the first child and otherwise behind the last, matching the
// place InsertText chose.
void CXmlDoc::LinkNew(int index, int parent, int ref, bool before)
{
    const int first = E(parent).firstChild;
    if (!ref && before)
        ref = first;
    if (!ref) {
        LinkLastChild(parent, index);
        return;
    }
    XmlElement& e = E(index);
    e.parent = parent;
    if (before) {
        e.nextSibling = ref;
        e.prevSibling = E(ref).prevSibling;   // of a new first child: the last child
        if (ref == first)
            E(parent).firstChild = index;
        else
            E(E(ref).prevSibling).nextSibling = index;
        E(ref).prevSibling = index;
    } else {
        e.prevSibling = ref;
        e.nextSibling = E(ref).nextSibling;
        // Behind the last child the new element becomes the last, which the first child has to
        // record.
        if (e.nextSibling)
            E(e.nextSibling).prevSibling = index;
        else
            E(first).prevSibling = index;
        E(ref).nextSibling = index;
    }
}

// Places the text and shifts the existing elements, but creates no tree entry; that is left to the
// caller. elementOffset receives the place where the passed text begins, behind any line break put
// in front of it.
bool CXmlDoc::InsertText(const QString& text, int parent, int ref, int flags, int& elementOffset)
{
    const bool before = flags & XmlAddFlag::Before;
    const bool lineBreak = !(flags & XmlAddFlag::NoLineBreak);
    const QString crlf = lineBreak ? QStringLiteral("\r\n") : QString();
    // White space after an element (or at a content start) is skipped when
    // it leads to markup or to the end of the content, so new text starts
    // its own line.
    const auto skipSpace = [this](int from, int end) {
        int i = from;
        while (i < end && IsXmlSpace(m_doc[i]))
            ++i;
        return (i == end || m_doc[i] == u'<') ? i : from;
    };
    const int contentEnd = parent ? E(parent).start + E(parent).length - E(parent).endTagLength : int(m_doc.size());
    if (ref) {
        // Behind a reference followed by a line break, the text goes after that break: with "<a/>"
        // at 0 and two units of line break, at 6 and not at 4.
        const int offset = before ? E(ref).start : skipSpace(E(ref).start + E(ref).length, contentEnd);
        Splice(offset, 0, text, parent);
        elementOffset = offset;
        return true;
    }
    if (!parent) {
        const int offset = before ? 0 : int(m_doc.size());
        Splice(offset, 0, text, 0);
        elementOffset = offset;
        return true;
    }
    XmlElement& p = E(parent);
    if (p.flags & XmlElementFlag::Unended)
        return false;
    const int contentStart = p.start + p.startTagLength;
    // An open element can have empty content too, but its end tag is added when it is left, so it
    // must not get one here.
    if (!(p.flags & XmlElementFlag::Open) && contentStart == contentEnd) {
        if (!p.endTagLength) {
            // "<p/>" opens up: "<p>", line break, new text, "</p>".
            const QStringView tag = QStringView(m_doc).mid(p.start, p.startTagLength);
            const QString startTag = OpenStartTag(tag);
            const QString endTag = QStringLiteral("</") + TagNameAt(p.start).toString() + u'>';
            const int start = p.start;
            // For "<p/>" at 0 and a "<b/>" with its line break, the result is "<p>", line break,
            // "<b/>", line break, "</p>", and elementOffset is 3 + 2 = 5. Both tag lengths change
            // and are set after the splice.
            Splice(start, p.startTagLength, startTag + crlf + text + endTag, parent);
            E(parent).startTagLength = int(startTag.size());
            E(parent).endTagLength = int(endTag.size());
            elementOffset = start + int(startTag.size() + crlf.size());
            return true;
        }
        Splice(contentStart, 0, crlf + text, parent);
        elementOffset = contentStart + int(crlf.size());
        return true;
    }
    const int offset = before ? skipSpace(contentStart, contentEnd) : contentEnd;
    Splice(offset, 0, text, parent);
    elementOffset = offset;
    return true;
}

// Runs last in an addition, when text and tree agree again, because a file being written may have
// its text flushed here. An index of 0, from markup without an element, leaves the cursor alone.
void CXmlDoc::TakeInserted(int index, bool asChild)
{
    if (index) {
        // As a child the new element is where the next child goes after;
        // otherwise it is the current element.
        if (asChild) {
            m_child = index;
        } else {
            m_pos = index;
            m_child = 0;
        }
    }
    if (m_flags & (XmlDocFlag::WriteFile | XmlDocFlag::AppendFile))
        FlushWrittenText(false);
}

int CXmlDoc::NewElement(int start, int length, int startTagLength, int endTagLength)
{
    const int index = NewSlot();
    // The reference is taken after NewSlot, since growing the vector would invalidate an earlier
    // one.
    XmlElement& e = E(index);
    e.start = start;
    e.length = length;
    e.startTagLength = startTagLength;
    e.endTagLength = endTagLength;
    return index;
}

bool CXmlDoc::AddElement(const QString& name, const QString& data, int flags)
{
    using namespace XmlAddFlag;
    if ((m_flags & XmlDocFlag::ReadFile) || !IsValidName(name))
        return false;
    const bool writing = m_flags & (XmlDocFlag::WriteFile | XmlDocFlag::AppendFile);
    const bool asChild = flags & AsChild;
    const bool open = flags & XmlAddFlag::Open;
    // An open element starts without data, its content being added after entering it. AsChild
    // needs a current element and is not available while writing a file, where EnterElement is the
    // way to add children.
    if ((open && !data.isEmpty()) || (asChild && (writing || !IsElement(m_pos))))
        return false;
    const int parent = asChild ? m_pos : m_parent;
    const int ref = asChild ? m_child : m_pos;
    // An open element that was not entered ends before its next sibling.
    if (ref && (E(ref).flags & XmlElementFlag::Open))
        CloseOpenElement(ref, !(flags & NoLineBreak));

    QString text = u'<' + name;
    int startTagLength = 0;
    int endTagLength = 0;
    if (open || !data.isEmpty()) {
        text += u'>';
        startTagLength = int(text.size());
        if (!open) {
            text += (flags & CData) ? EscapeText(data) : EncodeEntities(data, flags & KeepReferences);
            const QString endTag = QStringLiteral("</") + name + u'>';
            text += endTag;
            endTagLength = int(endTag.size());
        }
    } else {
        text += (flags & SpaceBeforeSlash) ? QStringLiteral(" />") : QStringLiteral("/>");
        startTagLength = int(text.size());
    }
    // The length ends with the end tag, leaving out the line break: name "a" with data "x" gives
    // "<a>x</a>", start tag 3, end tag 4, length 8, while 10 units are inserted.
    int length = int(text.size());
    if (!(flags & NoLineBreak)) {
        text += QStringLiteral("\r\n");
        if (open)   // the line break starts the content, so children follow on their own lines
            length = int(text.size());
    }

    int offset = 0;
    // Must come before the new entry is linked; otherwise the splice would shift the new element
    // by its own length.
    if (!InsertText(text, parent, ref, flags, offset))
        return false;
    const int index = NewElement(offset, length, startTagLength, endTagLength);
    if (open)
        E(index).flags = XmlElementFlag::Open;
    LinkNew(index, parent, ref, flags & Before);
    TakeInserted(index, asChild);
    return true;
}

// Copies an element with all its descendants from another document; delta is the place in this
// text where the other document's text begins. The caller links the returned top element.
int CXmlDoc::CopySubtree(const CXmlDoc& from, int fromIndex, int delta)
{
    // A new slot with the element's offsets and flags, linked to nothing.
    const auto copyOf = [&](int node) {
        const int index = NewSlot();
        XmlElement& copy = E(index);
        copy = from.E(node);
        copy.start += delta;
        copy.parent = copy.firstChild = copy.nextSibling = copy.prevSibling = 0;
        return index;
    };
    const int top = copyOf(fromIndex);
    // Walk the source in document order, mirroring each element under the
    // copy of its parent; no recursion over the depth.
    std::vector<std::pair<int, int>> parents{{fromIndex, top}};
    for (int node = from.NextInOrder(fromIndex, fromIndex); node; node = from.NextInOrder(node, fromIndex)) {
        // The stack holds source and copy of the ancestors on the current path. Going from a deep
        // element to one further up drops the entries in between; the pair for fromIndex stays at
        // the bottom, so the stack never runs empty.
        while (parents.back().first != from.E(node).parent)
            parents.pop_back();
        const int index = copyOf(node);
        LinkLastChild(parents.back().second, index);
        parents.emplace_back(node, index);
    }
    return top;
}

bool CXmlDoc::AddSubDoc(const QString& text, int flags)
{
    if (m_flags & XmlDocFlag::ReadFile)
        return false;
    const bool writing = m_flags & (XmlDocFlag::WriteFile | XmlDocFlag::AppendFile);
    const bool asChild = flags & XmlAddFlag::AsChild;
    if (asChild && (writing || !IsElement(m_pos)))
        return false;
    // The text is parsed on its own first, so refused markup is found before this document
    // changes. Only IgnoreCase is passed on, so that tags pair up by the same rule in both.
    CXmlDoc fragment;
    fragment.m_flags = m_flags & XmlDocFlag::IgnoreCase;
    fragment.m_doc = text;
    fragment.Parse();
    // Malformed markup or bare text would break the document it lands in.
    if (fragment.E(0).flags & XmlElementFlag::NotWellFormed)
        return false;
    int elements = 0;
    bool markup = false;
    // Steps over the top level only: an element is skipped by its whole length, and what lies
    // between elements is read token by token. Text found there refuses the fragment; white space
    // is allowed but does not count as markup.
    for (int offset = 0, top = fragment.E(0).firstChild; offset < text.size();) {
        if (top && offset == fragment.E(top).start) {
            ++elements;
            offset += fragment.E(top).length;
            top = fragment.E(top).nextSibling;
            continue;
        }
        const XmlToken token = NextXmlToken(text, offset);
        if (token.type == XmlNodeType::Text)
            return false;
        markup = markup || token.type != XmlNodeType::Whitespace;
        offset = token.start + token.length;
    }
    if (!elements && !markup)
        return false;

    const int parent = asChild ? m_pos : m_parent;
    const int ref = asChild ? m_child : m_pos;
    if (ref && (E(ref).flags & XmlElementFlag::Open))
        CloseOpenElement(ref, !(flags & XmlAddFlag::NoLineBreak));
    // Markup without an element goes in as it stands.
    const int insertFlags = elements ? flags : (flags | XmlAddFlag::NoLineBreak);
    const QString inserted = (insertFlags & XmlAddFlag::NoLineBreak) ? text : text + QStringLiteral("\r\n");
    int offset = 0;
    if (!InsertText(inserted, parent, ref, insertFlags, offset))
        return false;
    int previous = 0;
    // The fragment went in unchanged from offset on, so adding that offset makes its positions
    // valid here. Only the first element is linked relative to ref; the others follow the one
    // before, which keeps their order even with Before.
    for (int top = fragment.E(0).firstChild; top; top = fragment.E(top).nextSibling) {
        const int index = CopySubtree(fragment, top, offset);
        if (previous)
            LinkNew(index, parent, previous, false);
        else
            LinkNew(index, parent, ref, flags & XmlAddFlag::Before);
        previous = index;
    }
    // The last element inserted becomes the current one or, with AsChild, the child that the next
    // addition follows.
    TakeInserted(previous, asChild);
    return elements == 1;
}
