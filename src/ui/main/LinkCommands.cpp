#include "LinkCommands.h"
#include "MainActions.h"
#include "MainContext.h"
#include "store/DataModule.h"
#include "ui/portfolio/ResearchLinkCommands.h"
#include <QAction>
#include <QWidget>

void BindLinkCommands(const TMainContext &AContext, QTableView *AGrid)
{
    const TMainActions &a = *AContext.Actions;
    TDataModulePortfolo &m = *AContext.DataModule;
    auto *commands = new TResearchLinkCommands(m.FDTablePOSITIONS, m.FDTablePOSITIONURLS, AContext.LinkDialog, AContext.Window);
    commands->Bind(a.ActionPositionURLAdd, a.ActionPositionURLEdit, a.ActionPositionURLDelete, a.ActionPositionURLOpen,
                   a.ActionPositionUrlCopyToClipboard, AGrid);
    for (QAction *command : { a.ActionPositionURLAdd, a.ActionPositionURLEdit, a.ActionPositionURLDelete,
                              a.ActionPositionURLOpen, a.ActionPositionUrlCopyToClipboard })
        SetCommandAvailable(command, true);
}
