// The XML reader as the options file uses it (read from the file, element
// by element), and the whole-document load; every element is visited.
#include "fuzz/common/fuzzharness.h"
#include "fuzz/targets/fuzztargets.h"

#include "foundation/xmldoc.h"

namespace {

// Visits every element below the current position, depth first, without
// recursion; stops at a depth no real file reaches.
void VisitAll(CXmlDoc& xml)
{
    constexpr int kMaxDepth = 4096;
    int depth = 0;
    for (;;) {
        if (xml.FindElement()) {
            xml.GetElementAttribute(u"id");
            if (depth < kMaxDepth && xml.EnterElement()) {
                ++depth;
                continue;
            }
            xml.GetElementData();
            continue;
        }
        if (depth == 0 || !xml.LeaveElement())
            return;
        --depth;
    }
}

}  // namespace

int FuzzXml(const uint8_t* data, size_t size)
{
    constexpr const char* kName = "xml";
    fuzzing::Scratch scratch;
    const QString path = scratch.Write(QStringLiteral("Input.xml"), data, size);
    if (path.isEmpty())
        return 0;
    {
        CXmlDoc xml;
        if (xml.Open(path, XmlDocFlag::ReadFile)) {
            VisitAll(xml);
            xml.Close();
        }
    }
    {
        CXmlDoc xml;
        if (xml.Load(path))
            VisitAll(xml);
    }
    fuzzing::CheckUnchanged(kName, path, data, size);
    return 0;
}
