#pragma once

// What every fuzz target shares: the process set up once as the program
// sets itself up (language table, option definitions, a message service
// that answers without a window), a scratch folder per input, a small
// project to import into, and the checks a target makes beyond "no crash".

#include "document/kordoc.h"
#include "foundation/messageservice.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

class ProjectMerge;
class TeamExchange;

namespace fuzzing {

/// Once per process: the language table (from KORVAN_BIN_DIR or beside the
/// program), option definitions, settings folders in a private home.
/// Needs the application object.
void EnsureEnvironment();

/// A broken expectation. The libFuzzer build aborts (a finding); the replay
/// test installs a handler that fails the test and lets the target return.
void Fail(const char* target, const QString& what);
void SetFailureHandler(std::function<void(const char* target, const QString& what)> handler);

/// Answers every question with Yes (or OK) so that an import runs as far as
/// it can, and every file prompt from a list; records the texts shown.
class QuietMessages : public IMessageService {
public:
    QuietMessages();
    ~QuietMessages() override;
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;

    MessageAnswer Ask(const QString& text, MessageButtons buttons, MessageKind kind,
                      MessageAnswer defaultAnswer) override;
    QStringList PromptFiles(const FilePrompt& prompt) override;
    MessageAnswer AskQuestion(const QuestionPrompt& prompt) override;
    MessageAnswer Confirm(const ConfirmPrompt& prompt) override;

    QList<QStringList> files;  ///< answers to the file prompts, in order
    QStringList texts;

private:
    IMessageService* m_previous;
};

/// Every row key of every stored and dictionary topic, and each row's
/// fields as the fields format them, plus the stored models.
struct ProjectSnapshot {
    QMap<qint32, QMap<qint32, QStringList>> rows;
    QStringList models;
    bool operator==(const ProjectSnapshot& other) const { return rows == other.rows && models == other.models; }
    /// The first difference, for the failure message.
    QString DifferenceFrom(const ProjectSnapshot& other) const;
};

/// A scratch folder for one input, and a small project in it: a group,
/// two rich-text documents, a code tree with codings and a memo, a
/// variable, a dictionary category with entries, one stored model.
class Scratch {
public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;

    bool IsValid() const { return m_dir.isValid(); }
    QString File(const QString& name) const;
    /// Writes the input under the name; its path, empty when not written.
    QString Write(const QString& name, const uint8_t* data, size_t size);

    /// Creates and opens the small project (in this folder, "Project.kv4").
    bool OpenSmallProject();
    /// Creates and opens an empty project.
    bool OpenEmptyProject(const QString& name);
    CKorDoc& Doc() { return *m_doc; }
    TeamExchange& Exchange() { return *m_exchange; }
    ProjectSnapshot Snapshot() const;
    QuietMessages& Messages() { return m_messages; }

private:
    bool FillSmallProject();

    QTemporaryDir m_dir;
    QuietMessages m_messages;
    std::unique_ptr<ProjectMerge> m_merge;
    std::unique_ptr<TeamExchange> m_exchange;
    std::unique_ptr<CKorDoc> m_doc;
};

QByteArray BytesOf(const QString& path);

/// The input file is byte for byte as written.
void CheckUnchanged(const char* target, const QString& path, const uint8_t* data, size_t size);
/// A refused input left the project as it was.
void CheckSameProject(const char* target, const ProjectSnapshot& before, const ProjectSnapshot& after,
                      const QString& step);

/// Every text coding of a rich-text document lies inside the document, and
/// every coding's document and code exist.
void CheckCodingsInside(const char* target, const CKorDoc& doc);

}  // namespace fuzzing
