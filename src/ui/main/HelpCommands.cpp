#include "HelpCommands.h"
#include "MainActions.h"
#include "MainContext.h"
#include "ui/base/UiHelpers.h"
#include "ui/help/AboutDlg.h"
#include "ui/help/HelpDlg.h"
#include "ui/help/UpdateCheckCommands.h"
#include <QAction>

void BindHelpCommands(const TMainContext &AContext)
{
    const TMainActions &a = *AContext.Actions;
    BindCommand(a.ActionHelp, AContext.Window, [AContext] { AContext.ShowHelpPage(TFormHelp::HelpPage(QStringLiteral("index.html"))); });
    BindCommand(a.ActionAbout, AContext.Window, [] { ShowFormModal<TAboutBox>(); });
    QAction *check = a.ActionCheckForUpdates;
    BindCommand(check, AContext.Window, [check] {
        // The request lets clicks through while it waits: not a second check meanwhile.
        TCommandsPaused paused({ check });
        ActionCheckForUpdatesExecute();
    });
}
