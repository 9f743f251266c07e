/*
 * Connects each portfolio action to its handler through BindCommand, with the main window passed
 * along. Each lambda keeps its own copy of the context, so values such as the local currency code
 * are read when the command runs.
 */
#include "PortfolioCommands.h"
#include "MainActions.h"
#include "MainContext.h"
#include "portfolio/PortfolioEditor.h"
#include "ui/portfolio/AddPortfolioDlg.h"
#include "ui/portfolio/ClearFlagsDlg.h"

void BindPortfolioCommands(const TMainContext &AContext)
{
    const TMainActions &a = *AContext.Actions;
    QWidget *window = AContext.Window;
    // Add and edit share one dialog, and the bool chooses between them (true adds).
    BindCommand(a.ActionAddPortfolio, window, [AContext] { ShowPortfolioDialog(true, AContext.LocalCurrencyCode()); });
    BindCommand(a.ActionEditPortfolio, window, [AContext] { ShowPortfolioDialog(false, AContext.LocalCurrencyCode()); });
    BindCommand(a.ActionDeletePortfolio, window, [] { DeleteCurrentPortfolio(); });
    BindCommand(a.ActionClearFlags, window, [AContext] { RunClearFlags(AContext.LowerPages); });
    BindCommand(a.ActionRecalculateTotals, window, [AContext] { AContext.UpdateTotals(); });
}
