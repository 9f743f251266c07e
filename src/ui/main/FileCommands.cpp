#include "FileCommands.h"
#include "MainActions.h"
#include "MainContext.h"
#include "ui/base/UiHelpers.h"
#include "ui/options/OptionsDlg.h"
#include "ui/store/DataRestoreDlg.h"
#include <QAction>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabWidget>

void BindFileCommands(const TMainContext &AContext)
{
    const TMainActions &a = *AContext.Actions;
    QWidget *window = AContext.Window;
    BindCommand(a.FileExit1, window, [window] { window->close(); });
    BindCommand(a.ActionRestoreData, window, [AContext] {
        // The restore closed every cursor: the books and totals come back with the data.
        if (ShowFormModal<TFormRestoreFromBackup>() == mrYes)
            AContext.ReloadData();
    });
    BindCommand(a.ActionPreferences, window, [AContext] {
        // Either way the lower page control returns to its Summary page.
        const auto summary = qScopeGuard([AContext] {
            AContext.LowerPages->setCurrentIndex(0);
            AContext.ViewsChanged();
        });
        if (!FormOptions)
            return;
        FormOptions->ButtonApply->setEnabled(false);
        FormOptions->ShowModalOnPage(nullptr);
    });
}
