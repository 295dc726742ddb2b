/*
 * Moves the frame's settings between a FrameSettings record and the profile. Load reads each key
 * with a fallback, repairs the pane values and drops recent paths whose files are gone; Save
 * writes the fields as they stand, without repairing them again. The recent list has its own
 * writer, which Save also goes through, so it can be stored alone as soon as it changes. The user
 * list travels as one text whose reader and writer must agree that a bar ends every name.
 */
#include "app/framesettings.h"

#include "platform/profile/privateprofile.h"

#include <QFileInfo>

#include <pwd.h>
#include <unistd.h>

namespace {

const QString kMainWindow = QStringLiteral("MainWindow");
const QString kProject = QStringLiteral("Project");
const QString kUser = QStringLiteral("User");
const QString kRetrievedSegments = QStringLiteral("RetrievedSegments");
constexpr int kMinSplitter = 20;
constexpr int kMaxSplitter = 10000;

// Foreign bits go first, so a mask made of nothing else also counts as empty: 33 & 30 is 0 and
// becomes 30, all four panes, while 6 stays 6.
int SanitiseMask(int mask)
{
    mask &= ViewBit::All;
    return mask == 0 ? ViewBit::All : mask;
}

}  // namespace

FrameSettings FrameSettings::Load(const PrivateProfile& profile)
{
    FrameSettings s;
    s.placement = WindowPlacement::FromText(profile.GetString(kMainWindow, QStringLiteral("WindowPos")));
    // Any stored value other than 0 reads as 1.
    s.buttonState = profile.GetInt(kMainWindow, QStringLiteral("ButtonState"), 1) == 0 ? 0 : 1;
    s.oldViewState = SanitiseMask(profile.GetInt(kMainWindow, QStringLiteral("OldViewState"), ViewBit::All));
    s.viewState = SanitiseMask(profile.GetInt(kMainWindow, QStringLiteral("ViewState"), ViewBit::All));
    const auto splitter = [&profile](const QString& key) {
        // A stored 5 comes back as 20 and 20000 as 10000.
        return std::clamp(profile.GetInt(kMainWindow, key, kDefaultSplitter), kMinSplitter, kMaxSplitter);
    };
    s.splitter1 = splitter(QStringLiteral("Splitter 1"));
    s.splitter2 = splitter(QStringLiteral("Splitter 2"));
    s.splitter3 = splitter(QStringLiteral("Splitter 3"));

    // Skipped entries close up: if the file of Path2 is gone, Path3 becomes second in the list. Of
    // two equal paths the earlier, newer one stays.
    for (int i = 1; i <= kMaxRecent; ++i) {
        const QString path = profile.GetString(kProject, QStringLiteral("Path%1").arg(i));
        if (!path.isEmpty() && !s.recentProjects.contains(path) && QFileInfo(path).isFile())
            s.recentProjects.append(path);
    }
    s.retrievalOptions = profile.GetString(kProject, QStringLiteral("Options"));
    s.defaultUser = profile.GetString(kUser, QStringLiteral("DefaultUser"));
    // A name filled in this way is written to the profile by the next Save like a chosen one.
    if (s.defaultUser.isEmpty())
        s.defaultUser = SystemUserName();
    s.users = ParseUserList(profile.GetString(kUser, QStringLiteral("Users")));
    s.showMemos = profile.GetInt(kRetrievedSegments, QStringLiteral("ShowMemos"), 1) != 0;
    return s;
}

bool FrameSettings::Save(PrivateProfile& profile) const
{
    // Each write stands to the left of `&& ok`, so one failure does not stop the later keys from
    // being written, yet still makes the result false.
    bool ok = profile.WriteString(kMainWindow, QStringLiteral("WindowPos"), placement.ToText());
    ok = profile.WriteInt(kMainWindow, QStringLiteral("ButtonState"), buttonState) && ok;
    ok = profile.WriteInt(kMainWindow, QStringLiteral("OldViewState"), oldViewState) && ok;
    ok = profile.WriteInt(kMainWindow, QStringLiteral("ViewState"), viewState) && ok;
    ok = profile.WriteInt(kMainWindow, QStringLiteral("Splitter 3"), splitter3) && ok;
    ok = profile.WriteInt(kMainWindow, QStringLiteral("Splitter 2"), splitter2) && ok;
    ok = profile.WriteInt(kMainWindow, QStringLiteral("Splitter 1"), splitter1) && ok;
    ok = SaveRecent(profile) && ok;
    ok = profile.WriteString(kProject, QStringLiteral("Options"), retrievalOptions) && ok;
    ok = profile.WriteString(kUser, QStringLiteral("DefaultUser"), defaultUser) && ok;
    ok = profile.WriteString(kUser, QStringLiteral("Users"), FormatUserList(users)) && ok;
    ok = profile.WriteInt(kRetrievedSegments, QStringLiteral("ShowMemos"), showMemos ? 1 : 0) && ok;
    return ok;
}

bool FrameSettings::SaveRecent(PrivateProfile& profile) const
{
    // Keys beyond the list stay as the file has them; at the next start
    // they come back only where their files exist.
    bool ok = true;
    for (int i = 1; i <= kMaxRecent && i <= recentProjects.size(); ++i)
        ok = profile.WriteString(kProject, QStringLiteral("Path%1").arg(i), recentProjects.at(i - 1)) && ok;
    return ok;
}

QStringList ParseUserList(const QString& text)
{
    // Splitting gives at least one part even for empty text, so there is something to remove.
    // "A|B|" gives A and B; "A|B" gives A alone.
    QStringList users = text.split(u'|');
    users.removeLast();   // what follows the last "|" (all of it without one)
    return users;
}

QString FormatUserList(const QStringList& users)
{
    // The last name gets its bar too, since ParseUserList drops whatever follows the last one. An
    // empty list gives empty text, which reads back as an empty list.
    QString text;
    for (const QString& user : users)
        text += user + u'|';
    return text;
}

QString SystemUserName()
{
    // The entry lies in storage of the C library that later calls may overwrite, so the name is
    // copied into a QString at once.
    if (const passwd* entry = getpwuid(getuid()); entry && entry->pw_name)
        return QString::fromLocal8Bit(entry->pw_name);
    return qEnvironmentVariable("USER");
}
