#pragma once

// The inputs of the import benchmarks: a structured RTF of "#TEXT" blocks
// with "#CODE" regions, and an exported XML project with its RTF sources.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

namespace importsources {

inline bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

/// One paragraph of about 450 bytes with some formatting.
inline QByteArray Paragraph(int n)
{
    QByteArray text = "\\b R" + QByteArray::number(n % 7) + ":\\b0  ";
    while (text.size() < 450)
        text += "we talked about what the change meant for each of us, \\i and\\i0  some said it was hard; ";
    return text + "\\par\n";
}

/// `blocks` "#TEXT" blocks of 20 "#CODE" regions, two paragraphs each
/// (every other region closed by "#ENDCODE"): some 20 KB a block.
inline QByteArray StructuredRtf(int blocks)
{
    constexpr int kRegionsPerBlock = 20;
    QByteArray rtf = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil Arial;}}\\viewkind4\\uc1\\pard\\fs20\n";
    rtf.reserve(qsizetype(blocks) * 22 * 1024);
    int paragraph = 0;
    for (int block = 0; block < blocks; ++block) {
        rtf += "#TEXT Interview " + QByteArray::number(block + 1) + "\\par\n";
        for (int region = 0; region < kRegionsPerBlock; ++region) {
            rtf += "#CODE Theme " + QByteArray::number(region % 10) + "\\\\Sub " + QByteArray::number(region) + "#" +
                   Paragraph(paragraph++);
            rtf += Paragraph(paragraph++);
            if (region % 2 == 0)
                rtf += "#ENDCODE\\par\n";
        }
        rtf += "#ENDTEXT\\par\n";
    }
    return rtf + "}";
}

/// An exported project of 200 codes and `sources` RTF data sources of
/// 10 KB, each with 50 coded quotations, written into `folder` beside its
/// sources: the path of the XML file, empty when it could not be written.
inline QString WriteXmlProject(const QString& folder, int sources)
{
    constexpr int kQuotationsPerSource = 50;
    const QDir dir(folder);
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<storedHU name=\"Bench\">\n<codes>\n";
    for (int code = 0; code < 200; ++code)
        xml += "<code id=\"co" + QByteArray::number(code) + "\" name=\"Theme " + QByteArray::number(code % 20) +
               "\\Code " + QByteArray::number(code) + "\" color=\"2080C0\" cDate=\"2020-01-02T03:04:05\"/>\n";
    xml += "</codes>\n<dataSources>\n";
    QByteArray body = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    while (body.size() < 10 * 1024)
        body += "The interview went on about trust, work and what the changes meant to each of them.\\par ";
    body += "}";
    QByteArray documents = "<primDocs>\n";
    QByteArray codings = "<codings>\n";
    for (int source = 0; source < sources; ++source) {
        const QByteArray n = QByteArray::number(source);
        if (!WriteBytes(dir.filePath(QStringLiteral("source %1.rtf").arg(source)), body))
            return {};
        xml += "<dataSource id=\"ds" + n + "\" loc=\"&lt;HUPATH&gt;\\source " + n + ".rtf\" mime=\"text/rtf\"/>\n";
        documents += "<primDoc id=\"pd" + n + "\" name=\"Document " + n + "\" loc=\"ds" + n + "\"><quotations>\n";
        for (int q = 0; q < kQuotationsPerSource; ++q) {
            const QByteArray id = "q" + n + "_" + QByteArray::number(q);
            const QByteArray paragraph = QByteArray::number(q % 100 + 1);
            documents += "<q id=\"" + id + "\" loc=\"3@" + paragraph + ",40@" + paragraph + "!\"/>\n";
            codings += "<iLink obj=\"co" + QByteArray::number((source + q) % 200) + "\" qRef=\"" + id + "\"/>\n";
        }
        documents += "</quotations></primDoc>\n";
    }
    xml += "</dataSources>\n" + documents + "</primDocs>\n<links><objectSegmentLinks>\n" + codings +
           "</codings></objectSegmentLinks></links>\n</storedHU>\n";
    const QString path = dir.filePath(QStringLiteral("Bench.xml"));
    return WriteBytes(path, xml) ? path : QString();
}

}  // namespace importsources
