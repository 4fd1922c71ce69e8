#include "install/operations.h"
#include "install/targets.h"
#include "shell/handlers.h"
#include "shell/window_ops.h"

void OnInstallClick() {
    SetControlVisible({MainWindowId, BannerBoxId}, true);

    char* p = ReadEnvironmentText(ProgramFilesVariable);
    char* f = JoinTexts(p, InstallFolderSuffix);
    ReleaseText(p);
    CreateFolder(f);
    ReleaseText(f);

    p = ReadEnvironmentText(ProgramFilesVariable);
    char* e = JoinTexts(p, InstallExeSuffix);
    ReleaseText(p);
    WriteBytesToFile(e, AppPayload);
    ReleaseText(e);

    char* d = GetSpecialFolder(DesktopSelector);
    char* l = JoinTexts(d, DesktopLinkSuffix);
    ReleaseText(d);
    p = ReadEnvironmentText(ProgramFilesVariable);
    char* t = JoinTexts(p, InstallExeSuffix);
    ReleaseText(p);
    CreateShortcut(l, t, ShortcutDescription);
    ReleaseText(l);
    ReleaseText(t);

    char* s = GetSpecialFolder(StartMenuProgramsSelector);
    f = JoinTexts(s, InstallFolderSuffix);
    ReleaseText(s);
    CreateFolder(f);
    ReleaseText(f);

    s = GetSpecialFolder(StartMenuProgramsSelector);
    l = JoinTexts(s, StartMenuLinkSuffix);
    ReleaseText(s);
    p = ReadEnvironmentText(ProgramFilesVariable);
    t = JoinTexts(p, InstallExeSuffix);
    ReleaseText(p);
    CreateShortcut(l, t, ShortcutDescription);
    ReleaseText(l);
    ReleaseText(t);

    SetControlVisible({MainWindowId, BannerBoxId}, false);
    SetControlVisible({MainWindowId, FinishButtonId}, true);
}
