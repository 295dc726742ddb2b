#pragma once

#include "foundation/commandtarget.h"

#include <QObject>
#include <QString>

class CCommandManager;
class CKorDoc;
class FrameServices;
class QMainWindow;
class QMenu;
struct FrameViews;

/// @short The commands on the program's own settings: program and
/// dictionary options with what follows from them, the interface language,
/// the user name, the search-hit extent and the update check.
class OptionsController : public QObject, public ICommandTarget {
    Q_OBJECT
public:
    /// `document` is the kept project document (may be null); `window` gets
    /// the Tools menu and is closed for a change of language.
    OptionsController(CKorDoc* document, FrameServices& services, const FrameViews& views, CCommandManager& commands,
                      QMainWindow& window);

    bool OnCommand(int id) override;
    bool OnUpdateCommand(CCmdUI& ui) override;

    /// The Tools menu before the help menu, and the update check in it.
    void BuildOptionsMenus(QMenu* help);
    /// The program options in the properties dialog, then what follows from
    /// the changed ones (ApplyProgramOptions).
    void OnOptions();
    /// The follow-ups of changed program options, in order: code-tree check
    /// column, status bar, externals folder (made, its files moved or
    /// copied after a question), one restart notice, the default weight
    /// rewritten in the codings, the player's rate and rewind, the options
    /// file saved; the marks are cleared.
    void ApplyProgramOptions(const QString& previousExternalsFolder, qint32 previousDefaultWeight);
    /// The default weight (option) changed from previous: codings of the old
    /// default weight take the new one, and a weight filter retrieves again.
    void ApplyDefaultWeight(qint32 previous);
    /// The default weight asked for (status bar), applied and saved.
    void EditDefaultWeight();
    /// The dictionary options; changed separators apply at once.
    void OnQntOptions();
    /// The print and export options; the options file is saved when they changed.
    void OnOptionsLayout();
    /// Writes the language and restarts with the open project after an
    /// ordinary close; the current language does nothing.
    void OnLanguage(int commandId);
    void OnUserName();
    /// The search-hit extent of the retrieval settings; true after OK.
    bool OnSpinSettings();
    /// Whether the last extent dialog ended with OK (the lists ask it).
    static bool SpinSettingsChanged();
    /// Asks the release server for a newer release; quiet shows nothing
    /// unless one is offered.
    void CheckForUpdate(bool quiet);
    /// The quiet update check after the first project opened, when the
    /// options ask for it and the last check is old enough; it runs in the
    /// background.
    void StartupUpdateCheck();

signals:
    /// Changed program options for the media player.
    void MediaRateChanged(double rate);
    void MediaRewindChanged(int seconds);
    /// The project's user name after the user-name dialog.
    void UserNameApplied(const QString& name);

private:
    void OfferNewerRelease(const QString& installed, const QString& offered);

    CKorDoc* m_document;
    FrameServices& m_services;
    const FrameViews& m_views;
    CCommandManager& m_commands;
    QMainWindow& m_window;
};
