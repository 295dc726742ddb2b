/*
 * Gives a fuzz run its process-wide set-up, a scratch project for one input, and checks on what
 * the input did to it. A Scratch must exist first: its constructor runs the set-up and wires a
 * document to its merge and exchange services, after which a project is opened in its folder.
 * Snapshots taken before and after a step turn the project into plain strings, so that two states
 * can be compared by value. Broken expectations end in Fail, which either aborts or hands them to
 * an installed handler. The handler, the set-up flag and the template project are static and so
 * shared by all inputs of the process.
 */
#include "fuzz/common/fuzzharness.h"

#include "document/codingrecord.h"
#include "document/documentids.h"
#include "document/storeaccess.h"
#include "document/memosandlinks.h"
#include "document/codings.h"
#include "exchange/projectmerge.h"
#include "exchange/teamexchange.h"
#include "foundation/options.h"
#include "foundation/programpaths.h"
#include "foundation/stringstore.h"
#include "store/fieldvalue.h"
#include "store/projectdataengine.h"
#include "store/storedmodel.h"
#include "store/storeids.h"
#include "store/topicdatabase.h"
#include "store/topictable.h"
#include "visual/modelreferences.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>

#include <cstdio>
#include <cstdlib>

namespace fuzzing {

namespace {

const QString kMainDataType = QStringLiteral("MAIN");

// Held in a function so that it is constructed on first use, whatever the order of static
// initialization. An empty handler means that Fail aborts.
std::function<void(const char*, const QString&)>& FailureHandler()
{
    static std::function<void(const char*, const QString&)> handler;
    return handler;
}

// The path beside the program is returned without a look whether the file exists; a missing table
// shows up when EnsureEnvironment tries to open it.
QString StringTablePath()
{
#ifdef KORVAN_BIN_DIR
    const QString built = QDir(QStringLiteral(KORVAN_BIN_DIR)).filePath(QStringLiteral("KORVAN10.str"));
    if (QFile::exists(built))
        return built;
#endif
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("KORVAN10.str"));
}

// The paragraphs go into the RTF as they are, so they must be Latin-1 text without backslashes or
// braces. The join puts a \par between paragraphs and none after the last: two paragraphs give one
// \par.
QByteArray RtfOf(const QStringList& paragraphs)
{
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 ";
    rtf += paragraphs.join(QStringLiteral("\\par ")).toLatin1();
    return rtf + "}";
}

}  // namespace

void SetFailureHandler(std::function<void(const char*, const QString&)> handler)
{
    FailureHandler() = std::move(handler);
}

// Returns when a handler is installed, so code after a call must cope with the broken state it has
// just reported.
void Fail(const char* target, const QString& what)
{
    if (FailureHandler()) {
        FailureHandler()(target, what);
        return;
    }
    std::fprintf(stderr, "fuzz target %s: %s\n", target, what.toLocal8Bit().constData());
    std::abort();
}

void EnsureEnvironment()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // The C locale keeps default number and date formatting the same on every machine.
    QLocale::setDefault(QLocale::c());
    // A table that is already open is kept, so a process that loaded one itself can still call
    // this.
    if (!g_pStringStore->IsOpen() && !g_pStringStore->Open(StringTablePath(), 1)) {
        std::fprintf(stderr, "fuzz: no language table at %s\n", StringTablePath().toLocal8Bit().constData());
        std::abort();
    }
    // The settings folder takes the map library; it lies in the private home.
    static QTemporaryDir settings;
    // The folder object is static because its directory is deleted with it, and the path stored
    // here must stay good until the process ends.
    g_program.SettingsFolder = settings.path() + u'/';
    g_program.OptionsFilePath.clear();
    BuildOptionDefinitions();
}

// ---- Messages ---------------------------------------------------------------

QuietMessages::QuietMessages() : m_previous(SetMessageService(this)) {}
// Puts back the service that was current at construction, so nested instances must go in reverse
// order of their making.
QuietMessages::~QuietMessages() { SetMessageService(m_previous); }

// Kind and default answer are ignored; only the button set decides, so that the answer is one the
// prompt offers: Ok for Ok and OkCancel, otherwise Yes.
MessageAnswer QuietMessages::Ask(const QString& text, MessageButtons buttons, MessageKind, MessageAnswer)
{
    texts.append(text);
    return buttons == MessageButtons::Ok || buttons == MessageButtons::OkCancel ? MessageAnswer::Ok
                                                                               : MessageAnswer::Yes;
}

QStringList QuietMessages::PromptFiles(const FilePrompt&)
{
    // Each prompt uses up one entry; once the list is empty, the prompt gets no files.
    return files.isEmpty() ? QStringList() : files.takeFirst();
}

MessageAnswer QuietMessages::AskQuestion(const QuestionPrompt& prompt)
{
    texts.append(prompt.message);
    return MessageAnswer::Yes;
}

MessageAnswer QuietMessages::Confirm(const ConfirmPrompt& prompt)
{
    texts.append(prompt.message);
    return MessageAnswer::Ok;
}

// ---- Snapshots --------------------------------------------------------------

QString ProjectSnapshot::DifferenceFrom(const ProjectSnapshot& other) const
{
    if (models != other.models)
        return QStringLiteral("stored models: %1 -> %2").arg(models.join(u','), other.models.join(u','));
    for (auto topic = rows.cbegin(); topic != rows.cend(); ++topic) {
        // A topic missing on the other side comes back as an empty map, so it is reported as a
        // difference in row count.
        const auto& theirs = other.rows.value(topic.key());
        if (topic.value().size() != theirs.size())
            return QStringLiteral("topic %1: %2 rows -> %3").arg(topic.key()).arg(topic.value().size()).arg(theirs.size());
        // With equal counts, walking this side's keys is enough: if row 5 was replaced by row 6,
        // looking up 5 on the other side gives an empty list, which differs from the row's values.
        for (auto row = topic.value().cbegin(); row != topic.value().cend(); ++row)
            if (theirs.value(row.key()) != row.value())
                return QStringLiteral("topic %1 row %2: %3 -> %4")
                    .arg(topic.key())
                    .arg(row.key())
                    .arg(row.value().join(u'|'), theirs.value(row.key()).join(u'|'));
    }
    // The loop sees only this side's topics; comparing the counts catches one that exists only on
    // the other side.
    return other.rows.size() != rows.size() ? QStringLiteral("topics differ") : QString();
}

// ---- Scratch and its project ----------------------------------------------

Scratch::Scratch() : m_merge(std::make_unique<ProjectMerge>()), m_exchange(std::make_unique<TeamExchange>())
{
    EnsureEnvironment();
    m_merge->SetModelReferenceMapper(&RemapModelReferences);
    m_exchange->SetProtocolFolder(m_dir.path());
    // Made here and not in the initializer list, so that the language table and options are ready
    // before the document is constructed. It gets plain pointers to the two services, which this
    // object owns.
    m_doc = std::make_unique<CKorDoc>();
    m_doc->SetMergeService(m_merge.get());
    m_doc->SetExchangeService(m_exchange.get());
}

Scratch::~Scratch()
{
    // For triage: what the readers told the user.
    if (qEnvironmentVariableIsSet("KORVAN_FUZZ_VERBOSE"))
        for (const QString& text : std::as_const(m_messages.texts))
            std::fprintf(stderr, "message: %s\n", text.toLocal8Bit().constData());
    // The database is closed and the document destroyed while the services and the folder holding
    // the project file still exist.
    m_doc->CloseDatabase();
    m_doc.reset();
}

QString Scratch::File(const QString& name) const { return QDir(m_dir.path()).filePath(name); }

QString Scratch::Write(const QString& name, const uint8_t* data, size_t size)
{
    const QString path = File(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    // An empty input skips the write, as its data pointer may be null; opening has already created
    // the empty file, so the path is still returned.
    const qint64 written = size ? file.write(reinterpret_cast<const char*>(data), qint64(size)) : 0;
    return written == qint64(size) ? path : QString();
}

bool Scratch::OpenEmptyProject(const QString& name)
{
    std::unique_ptr<ProjectDataEngine> engine = m_doc->CreateProjectFile(File(name), kMainDataType);
    return engine && m_doc->OpenProject(std::move(engine), false);
}

// Needs an open, empty project. A zero id from any of the creating calls counts as failure.
bool Scratch::FillSmallProject()
{
    CKorDoc& doc = *m_doc;
    const qint32 group = doc.NewDocumentGroupNamed(QStringLiteral("Interviews"));
    const qint32 anna = doc.NewDocument(group, QStringLiteral("Anna"),
                                        RtfOf({QStringLiteral("First paragraph with some words"),
                                               QStringLiteral("Second paragraph")}),
                                        {});
    const qint32 ben = doc.NewDocument(0, QStringLiteral("Ben"), RtfOf({QStringLiteral("Ben speaks")}), {});
    CodeRecord emotions;
    emotions.name = QStringLiteral("Emotions");
    const qint32 parent = doc.NewCode(emotions);
    CodeRecord joy;
    joy.parent = parent;
    joy.name = QStringLiteral("Joy");
    const qint32 child = doc.NewCode(joy);
    if (!group || !anna || !ben || !parent || !child)
        return false;
    // Anna's two codings overlap from 3 to 5 but carry different codes, parent and child.
    for (const auto& [document, code, start, finish] :
         {std::tuple{anna, child, 0, 5}, std::tuple{anna, parent, 3, 20}, std::tuple{ben, child, 0, 3}}) {
        CodingRecord coding;
        coding.TextID = document;
        coding.WordID = code;
        coding.StartChar = start;
        coding.FinishChar = finish;
        coding.StartPara = 1;
        coding.FinishPara = 1;
        qint32 action = -1;
        bool written = false;
        doc.GetCodings().AddCoding(coding, action, OverlapMode::Replace, &written, false);
        if (!written)
            return false;
    }
    bool created = false;
    // Extras of the small project: the fuzz targets do without them.
    static_cast<void>(doc.GetMemosAndLinks().GetObjectMemo(ObjectKind::Codes, child, created, true, RtfOf({QStringLiteral("Joy memo")})));
    const qint32 category = doc.AddDictionaryCategory(0, 1);
    if (category) {
        static_cast<void>(doc.AddCategoryEntry(category, QStringLiteral("words")));
        static_cast<void>(doc.AddCategoryEntry(category, QStringLiteral("speaks")));
    }
    return true;
}

bool Scratch::OpenSmallProject()
{
    // Made once per process and copied for each input: making it anew took
    // most of the time of an input.
    static QTemporaryDir templateFolder;
    static QString made;
    const QString path = File(QStringLiteral("Project.kv4"));
    // The path is remembered only after the copy has succeeded, so a failed first attempt is made
    // again by the next call.
    if (made.isEmpty()) {
        if (!OpenEmptyProject(QStringLiteral("Project.kv4")) || !FillSmallProject())
            return false;
        // Closed before copying, so that the template is taken from a file the document no longer
        // has open.
        m_doc->CloseDatabase();
        const QString copy = QDir(templateFolder.path()).filePath(QStringLiteral("Project.kv4"));
        if (!QFile::copy(path, copy))
            return false;
        // From here both branches meet: the first input also reopens its project from the file, as
        // later ones do.
        made = copy;
    } else if (!QFile::copy(made, path)) {
        // QFile::copy does not overwrite, so this also fails when the folder already holds a
        // Project.kv4, as on a second call for the same Scratch.
        return false;
    }
    std::unique_ptr<ProjectDataEngine> engine = m_doc->OpenProjectFile(path, kMainDataType);
    return engine && m_doc->OpenProject(std::move(engine), false);
}

ProjectSnapshot Scratch::Snapshot() const
{
    ProjectSnapshot snapshot;
    const TopicDatabase& db = m_doc->GetDatabase();
    QList<qint32> topics(std::begin(kStoredTopics), std::end(kStoredTopics));
    topics << ObjectKind::DictionaryCategories << ObjectKind::DictionaryEntries << ObjectKind::DocumentVariables
           << ObjectKind::CodeVariables;
    for (const qint32 topic : topics) {
        const TopicTable* table = db.GetTable(topic);
        if (!table)
            continue;
        QList<qint32> keys;
        db.GetAllKeys(topic, keys);
        // Creates the entry even when the topic has no rows; a topic without a table gets none.
        auto& rows = snapshot.rows[topic];
        for (const qint32 key : keys) {
            QStringList values;
            const char* row = table->RowOfKey(key);
            for (int i = 0; row && i < table->Fields().Count(); ++i) {
                const FieldDescriptor* field = table->Fields().GetAt(i);
                // A missing field adds an empty string, which keeps the later values at their
                // field index.
                values.append(field ? FieldView(*field, row + field->Offset).Format() : QString());
            }
            rows.insert(key, values);
        }
    }
    QList<qint32> ids;
    QStringList names;
    if (m_doc->ListModels(ids, names))
        for (qsizetype i = 0; i < ids.size(); ++i)
            snapshot.models.append(QStringLiteral("%1:%2").arg(ids[i]).arg(names.value(i)));
    return snapshot;
}

// ---- Checks -----------------------------------------------------------------

QByteArray BytesOf(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void CheckUnchanged(const char* target, const QString& path, const uint8_t* data, size_t size)
{
    const QByteArray now = BytesOf(path);
    // The size test comes first, so memcmp stays within both buffers and is not called for an
    // empty input.
    if (now.size() == qsizetype(size) && (size == 0 || std::memcmp(now.constData(), data, size) == 0))
        return;
    // Finds where the contents part, for the message only. If a 10-byte input was cut to its first
    // 6 bytes, the loop stops at 6.
    qsizetype first = 0;
    while (first < now.size() && first < qsizetype(size) && now[first] == char(data[first]))
        ++first;
    Fail(target, QStringLiteral("the input file %1 changed (%2 bytes -> %3, first at byte %4)")
                     .arg(path, QString::number(size), QString::number(now.size()), QString::number(first)));
}

void CheckSameProject(const char* target, const ProjectSnapshot& before, const ProjectSnapshot& after,
                      const QString& step)
{
    if (!(before == after))
        Fail(target, QStringLiteral("%1 was refused but changed the project: %2").arg(step, before.DifferenceFrom(after)));
}

void CheckCodingsInside(const char* target, const CKorDoc& doc)
{
    const TopicDatabase& db = doc.GetDatabase();
    QList<qint32> codings;
    db.GetAllKeys(ObjectKind::Codings, codings);
    for (const qint32 coding : codings) {
        const qint32 document = db.GetIntValue(ObjectKind::Codings, coding, CodingField::Document);
        const qint32 code = db.GetIntValue(ObjectKind::Codings, coding, CodingField::Code);
        // Code 0 stands for no code and is accepted; any other code needs its row, and the
        // document is always required.
        if (!db.GetTable(ObjectKind::Documents)->RowOfKey(document) ||
            (code && !db.GetTable(ObjectKind::Codes)->RowOfKey(code))) {
            Fail(target, QStringLiteral("coding %1 of document %2 and code %3 refers to a row not there")
                             .arg(coding)
                             .arg(document)
                             .arg(code));
            // Fail may have returned, and the checks below read the document's row, which may not
            // exist.
            continue;
        }
        if (db.GetIntValue(ObjectKind::Documents, document, DocumentField::DocType) != DocumentKind::RichText ||
            db.GetIntValue(ObjectKind::Codings, coding, CodingField::IsText) == 0)
            continue;
        const qint32 start = db.GetIntValue(ObjectKind::Codings, coding, CodingField::StartChar);
        const qint32 finish = db.GetIntValue(ObjectKind::Codings, coding, CodingField::FinishChar);
        const qint32 size = db.GetIntValue(ObjectKind::Documents, document, DocumentField::Size);
        // Both ends may touch the limits and a span may be empty: with size 10, 0..10 and 4..4
        // pass, while 0..11 and 6..5 fail.
        if (start < 0 || start > finish || finish > size)
            Fail(target, QStringLiteral("coding %1 spans %2..%3 in document %4 of %5 positions")
                             .arg(coding)
                             .arg(start)
                             .arg(finish)
                             .arg(document)
                             .arg(size));
    }
}

}  // namespace fuzzing
