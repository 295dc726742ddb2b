#pragma once

#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class CRichEditCtrlEx;
class QTimer;
class ProjectDataEngine;
class TopicDatabase;

/// @short The one-time steps that bring the data of an older project up
/// to date once its topics are in memory.
///
/// Each step runs unless its sys_Setup key holds the done value, and stores
/// that value when it has run; the work and the key form one transaction,
/// so a step that fails leaves memory and file as they were and runs again
/// at the next open. A forced step neither reads nor stores its key. Each
/// returns false when it failed. Owned by the project document; it reaches
/// the open project's engine through the getter it is given (null: no
/// project, no keys).
class UpgradeSteps {
public:
    using EngineGetter = std::function<ProjectDataEngine*()>;

    UpgradeSteps(TopicDatabase& db, EngineGetter engine);
    ~UpgradeSteps();
    UpgradeSteps(const UpgradeSteps&) = delete;
    UpgradeSteps& operator=(const UpgradeSteps&) = delete;

    /// Stores every step's key as done: for a project file this program
    /// made, which needs none of the repairs.
    static bool MarkAllDone(ProjectDataEngine& engine);
    /// Removes every step's key, so that the next open runs every repair
    /// as for a converted file of an older version.
    static bool ForgetAll(ProjectDataEngine& engine);

    /// The steps of an open that read document texts, in their order. They
    /// change no text: each document is read and laid out once for all.
    void RunTextRepairs();

    /// From HoldWrites to WriteHeldLater, the steps change memory at once
    /// and keep their writes (ProjectDataEngine::HoldWrites): a converted
    /// project shows without waiting for hundreds of thousands of rows to
    /// be rewritten. WriteHeldLater writes them a slice at a time between
    /// the program's events, all in one transaction with the steps' keys;
    /// anything else that needs the file writes the rest first. A failure
    /// is shown once; the writes stay kept, to be tried again.
    void HoldWrites();
    void WriteHeldLater();
    /// Writes at once what is still kept; false when that failed.
    bool WriteHeldNow();

    bool UpgradeRichText(bool force);
    bool UpgradeMemoParagraphs();
    bool UpgradeCodingsType();
    bool UpgradeCodingsParagraphs();
    bool UpgradeCodingsTxtGroup();
    bool UpgradeMemosTxtGroup(bool force);
    bool UpgradeCodesVariableID();
    bool UpgradeCodingsCoverage();
    bool UpgradeCheckOptions();
    bool CheckCodingStatistics();
    /// projectMemo: the memo whose source becomes the project's.
    bool UpgradeMemoSource(bool force, qint32 projectMemo);
    /// Mends text codings of rich text that reach past their document's
    /// text: each keeps its start and ends at the text's end, and one that
    /// lies wholly past it keeps the text's last character; its paragraphs,
    /// area, coverage, preview and segment follow, and the Size of a text so
    /// mended takes its length. Not a one-time step: it runs at every open,
    /// and reads only the documents whose codings pass their stored Size;
    /// texts that cannot be read or are empty stay as they are. All or
    /// nothing; false when it could not be stored.
    bool MendCodingsPastTheEnd();
    /// Area and Coverage (percent of length, in characters) of the
    /// document's text codings; with a length of 0 or less Coverage is 0 and
    /// Area stays. False when a coding could not be stored.
    bool UpdateCodingCoverage(qint32 document, qint32 length);

private:
    /// What the repairs read of a rich-text document: its length in
    /// rich-edit positions and its paragraph breaks and ranges.
    struct TextMeasure {
        bool richText = false;  ///< a rich-text document with content
        qint32 length = 0;
        QList<qint32> breaks;   ///< GetParagraphBreaks
        QList<qint32> ranges;   ///< GetParagraphRanges; taken when asked or kept
    };

    /// Reads the key through the engine; empty without one.
    QString SetupValue(const QString& key) const;
    /// The common frame of the steps (see above).
    bool RunStep(const char* key, const char* doneValue, bool force, const std::function<bool()>& work);
    /// The document's rich text when it is rich text with content; false
    /// for other kinds, empty texts and an external file that was not found.
    bool ReadRichText(qint32 document, QByteArray& rtf) const;
    /// Of the text the control holds.
    static void MeasureShown(const CRichEditCtrlEx& control, bool withRanges, TextMeasure& measure);
    /// Of RTF read without the control (with ranges); false when only the
    /// control gives the same text and paragraphs (tables, rare characters).
    static bool MeasurePlain(const QByteArray& rtf, TextMeasure& measure);
    /// Read plain, else loaded into the control and laid out.
    static void MeasureText(CRichEditCtrlEx& edit, const QByteArray& rtf, bool withRanges, TextMeasure& measure);
    /// Measures every document ahead into m_measures, on helper threads;
    /// measured, when given, is called in document order with each result
    /// until it returns false.
    void MeasureAhead(CRichEditCtrlEx& edit, const std::function<bool(qint32, const TextMeasure&)>& measured);
    /// Measures the document's rich text through the control; false for
    /// other kinds, empty texts and an external file that was not found.
    /// While m_keepMeasures is set, each document is streamed in and laid
    /// out once for all repairs.
    bool MeasureRichText(qint32 document, CRichEditCtrlEx& edit, bool withRanges, TextMeasure& measure);

    /// One slice of the kept writes; stops when they are written or failed.
    void WriteHeldSlice();

    TopicDatabase& m_db;
    EngineGetter m_engine;
    std::unique_ptr<QTimer> m_heldWriter;  // made when first needed
    // Set while RunTextRepairs runs the repairs, which change no document text.
    bool m_keepMeasures = false;
    QHash<qint32, TextMeasure> m_measures;  // by document
};
