#pragma once

// Pre-structured texts: one rich-text file holds several documents between
// "#TEXT" and "#ENDTEXT" markers and marks coded regions with "#CODE" and
// "#ENDCODE". The markers are plain text; everything else, formatting
// included, becomes document content.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class CKorDoc;
class CRichEditCtrlEx;
class QTextDocument;

namespace structuredtext {

/// One coded region of a document, in the positions of its final text.
struct Region {
    QStringList paths;  ///< code paths, each split at single backslashes when made
    qint32 start = 0;
    qint32 end = 0;     ///< one past the last character
    qint32 startPara = 0;
    qint32 finishPara = 0;
    QString preview;    ///< at most 63 units
    QByteArray rtf;     ///< the region's rich text
};

/// One "#TEXT" block: its name and content as cut out of the file, then,
/// once coded, its final content with the markers gone and its regions.
struct Block {
    QString name;
    QByteArray rtf;
    qint32 size = 0;    ///< positions of the final content
    QList<Region> regions;
};

/// Where a "#TEXT" block lies in the document read from the file: its name
/// and its content's cursor positions.
struct BlockRange {
    QString name;
    int from = 0;
    int to = 0;
};

/// Reads a file's RTF into document, never laying it out; the bytes are
/// released as soon as they are parsed. False, with the reason, for bytes
/// the codec refuses or finds damaged.
bool ReadSource(QByteArray&& rtf, QTextDocument& document, QString& reason);
/// Finds the "#TEXT" blocks of a document read, reading its text once.
void FindBlocks(const QTextDocument& document, QList<BlockRange>& blocks);
/// The block's name and content as cut out of the document.
Block CutBlock(const QTextDocument& document, const BlockRange& range);

/// Finds and removes the "#CODE" and "#ENDCODE" markers of one block in the
/// control (which then holds its final text), filling rtf, size and the
/// regions. With keepCodeNames only the keywords and their blanks leave
/// the text and the code paths stay.
void CodeBlock(CRichEditCtrlEx& edit, Block& block, bool keepCodeNames);

}  // namespace structuredtext

/// @short The structured-text import of files into a document group.
///
/// Each file is one transaction: its documents, codes and codings all or
/// none; windows hear of them once they are written. The source file is
/// only read. GUI thread; blocks are coded on helper threads in order.
class StructuredTextImport {
public:
    explicit StructuredTextImport(CKorDoc& doc);

    /// Imports the RTF file at path (a Word file must have been converted
    /// first). False, with the reason (the file is left as it was and the
    /// project unchanged), when the file cannot be read, is no rich text
    /// the codec accepts, or a write failed. A file without "#TEXT" makes
    /// nothing and answers true. documents, when given, gets the new ids.
    bool ImportFile(const QString& path, qint32 group, bool keepCodeNames, QString& reason,
                    QList<qint32>* documents = nullptr);
    /// The same for bytes already read.
    bool ImportRtf(const QByteArray& rtf, qint32 group, bool keepCodeNames, QString& reason,
                   QList<qint32>* documents = nullptr);

private:
    /// The file's bytes are let go once read into a document.
    bool Import(QByteArray rtf, qint32 group, bool keepCodeNames, QString& reason, QList<qint32>* documents);
    /// The blocks cut out of the source, their rich text packed (qCompress).
    static QList<structuredtext::Block> CutBlocks(const QTextDocument& source,
                                                  const QList<structuredtext::BlockRange>& blocks);
    /// Codes and writes the cut blocks, emptying each as it is taken.
    bool Write(QList<structuredtext::Block>& blocks, qint32 group, bool keepCodeNames, QString& reason,
               QList<qint32>& made);

    CKorDoc& m_doc;
};
