#pragma once

#include "foundation/commandtarget.h"

#include <QObject>

#include <functional>

class CKorDoc;
class FrameServices;
class OpenListWindows;
struct ContextTarget;
struct FrameViews;

/// @short The imports from tables and list files: variables of documents
/// and codes (commands 33560 and 33558), documents with coded segments,
/// code lists, and the codes a list file activates.
///
/// The frame asks for files and answers; reading rows is the imports' work.
class TableImportController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `document` is the kept project document (may be null, not owned);
    /// `target` the context menu's target, whose code the code variables
    /// go below.
    /// `lists` tells whether the variables list is open: an import then
    /// has it made again over the new variables.
    TableImportController(CKorDoc* document, FrameServices& services, const FrameViews& views,
                          ContextTarget& target, const OpenListWindows& lists);
    ~TableImportController() override;

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

public slots:
    /// Documents with coded segments from one or more tables (20146).
    void ImportCodedSegmentTables();
    /// Codes with memos from a table (20172).
    void ImportCodeList();
    /// Activates the codes of a list file (20058).
    void ActivateCodesFromListFile();

signals:
    /// An import added variables while the variables list window was open:
    /// the window is to be made again so that they become its columns.
    void VariablesWindowOutdated();

private:
    void ImportVariablesTable(bool codes);
    /// The hint a table import shows first (a text viewer kind).
    void ShowTableHint(int kind);
    bool VariablesWindowOpen() const;

    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    ContextTarget& m_target;
    const OpenListWindows& m_lists;
};
