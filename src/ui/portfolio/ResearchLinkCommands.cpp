#include "ResearchLinkCommands.h"
#include "AddURLDlg.h"
#include "portfolio/ResearchLinks.h"
#include "store/Cursor.h"
#include "base/ErrorReport.h"
#include "base/MessageService.h"
#include "ui/base/Icons.h"
#include <QAction>
#include <QApplication>
#include <QStyle>
#include <QClipboard>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QTableView>

TResearchLinkCommands::TResearchLinkCommands(TTableCursor *ASubject, TTableCursor *ALinks, TFormAddURL *ADialog, QObject *AParent)
    : QObject(AParent), FSubject(ASubject), FLinks(ALinks), FDialog(ADialog)
{
}

void TResearchLinkCommands::Bind(QAction *AAdd, QAction *AEdit, QAction *ADelete, QAction *AOpen, QAction *ACopy, QTableView *AGrid)
{
    // The small link tool bars show images, with the captions as hints.
    auto bind = [this](QAction *AAction, void (TResearchLinkCommands::*AHandler)(), const char *AImage) {
        if (!AAction)
            return;
        connect(AAction, &QAction::triggered, this, [this, AHandler] { RunCommand([this, AHandler] { (this->*AHandler)(); }); });
        if (AAction->icon().isNull())
            AAction->setIcon(BundledIcon(QLatin1String(AImage)));
    };
    bind(AAdd, &TResearchLinkCommands::AddExecute, "add-url");
    bind(AEdit, &TResearchLinkCommands::EditExecute, "edit-url");
    bind(ADelete, &TResearchLinkCommands::DeleteExecute, "delete-url");
    bind(AOpen, &TResearchLinkCommands::OpenExecute, "open-url");
    bind(ACopy, &TResearchLinkCommands::CopyExecute, "copy-url");
    if (AGrid)
        connect(AGrid, &QAbstractItemView::doubleClicked, this, [this] { RunCommand([this] { OpenExecute(); }); });
}

bool TResearchLinkCommands::HasSubject() const
{
    return FSubject->Active() && !FSubject->IsEmpty();
}

bool TResearchLinkCommands::HasLink() const
{
    return HasSubject() && FLinks->Active() && !FLinks->IsEmpty();
}

QString TResearchLinkCommands::SubjectText(const char *AField) const
{
    return FSubject->FieldByName(QLatin1String(AField)).AsString();
}

QString TResearchLinkCommands::LinkText(const char *AField) const
{
    return FLinks->FieldByName(QLatin1String(AField)).AsString();
}

void TResearchLinkCommands::AddExecute()
{
    if (!HasSubject() || !FDialog)
        return;
    // Notes or cells being edited belong to the row they were typed for.
    FSubject->CheckBrowseMode();
    const QString symbol = SubjectText("SYMBOL_");
    FDialog->Validate = [](const QString &, const QString &AURL) { return LinkAddressError(AURL); };
    if (FDialog->Execute(symbol, SubjectText("STOCK_NAME"), QString(), QString()) != mrOk)
        return;
    if (!FLinks->Active())
        FLinks->Open();
    AddResearchLink(*FLinks, symbol, FDialog->Description(), FDialog->URL());
    emit LinksChanged();
}

void TResearchLinkCommands::EditExecute()
{
    if (!HasLink() || !FDialog)
        return;
    FSubject->CheckBrowseMode();
    const QString symbol = SubjectText("SYMBOL_");
    FDialog->Validate = [this, symbol](const QString &ADescription, const QString &AURL) {
        const QString address = LinkAddressError(AURL);
        return address.isEmpty() ? LinkDescriptionError(*FLinks, symbol, ADescription, true) : address;
    };
    if (FDialog->Execute(symbol, SubjectText("STOCK_NAME"), LinkText("DESCRIPTION"), LinkText("URL")) != mrOk)
        return;
    EditResearchLink(*FLinks, FDialog->Description(), FDialog->URL());
    emit LinksChanged();
}

void TResearchLinkCommands::DeleteExecute()
{
    if (!HasLink())
        return;
    DeleteResearchLink(*FLinks);
    emit LinksChanged();
}

void TResearchLinkCommands::OpenExecute()
{
    if (!HasLink())
        return;
    const TLinkTarget target = LinkTarget(LinkText("URL"));
    if (target.Kind == TLinkTarget::Refused)
        Messages().ShowMessage(target.Error);
    else if (!QDesktopServices::openUrl(target.Url))
        Messages().ShowMessage(QStringLiteral("No program could open ") + target.Url.toDisplayString());
}

void TResearchLinkCommands::CopyExecute()
{
    if (!HasLink())
        return;
    const QString address = LinkText("URL");
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setText(address);
    if (clipboard->text() != address)
        Messages().ShowMessage(QStringLiteral("The address could not be put on the clipboard"));
}
