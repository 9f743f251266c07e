/*
 * Implements the scope guards declared in the header. Each constructor records the connection or
 * cursor state it is about to change, and each destructor puts back only what that constructor
 * changed. TCurrentRowKept, TCursorFiltered and TCursorOpened restore through TScopeUndo::Undo, so
 * a failed restore is dropped while another exception unwinds. TTransactionGuard,
 * TControlsDisabled and TPostOrCancel call the connection or cursor directly.
 */
#include "CursorGuards.h"

TTransactionGuard::TTransactionGuard(TConnection *AConnection)
    : FConnection(AConnection)
{
    // Only the guard that starts the transaction owns it; a nested guard keeps FOwner false, so
    // its Commit and destructor do nothing.
    if (!FConnection->InTransaction()) {
        FConnection->StartTransaction();
        FOwner = true;
    }
}

TTransactionGuard::~TTransactionGuard()
{
    if (FOwner && !FDone)
        FConnection->Rollback();
}

void TTransactionGuard::Commit()
{
    if (FOwner && !FDone) {
        // FDone is set before the call, so if Commit throws, the destructor does not roll back as
        // well.
        FDone = true;
        FConnection->Commit();
    }
}

TControlsDisabled::TControlsDisabled(std::initializer_list<TTableCursor *> ACursors) : FCursors(ACursors)
{
    for (TTableCursor *c : FCursors)
        c->DisableControls();
}

TControlsDisabled::~TControlsDisabled()
{
    for (auto c = FCursors.rbegin(); c != FCursors.rend(); ++c)
        (*c)->EnableControls();
}

TCurrentRowKept::TCurrentRowKept(TTableCursor &ACursor, const QString &AKeyField)
    : FCursor(ACursor), FKeyField(AKeyField)
{
    if (FCursor.Active() && !FCursor.IsEmpty())
        FKey = FCursor.FieldByName(FKeyField).Value();
}

TCurrentRowKept::~TCurrentRowKept() noexcept(false)
{
    Undo([this] {
        if (FKey.isValid() && !FKey.isNull() && FCursor.Active())
            FCursor.Locate(FKeyField, FKey);
    });
}

TCursorFiltered::TCursorFiltered(TTableCursor &ACursor, const QString &AFilter)
    : FCursor(ACursor), FFilter(ACursor.Filter()), FFiltered(ACursor.Filtered()),
      FChanged(AFilter != ACursor.Filter() || AFilter.isEmpty() == ACursor.Filtered())
{
    // FChanged is true when the text differs or the Filtered flag would change. Example: filter
    // "A" is stored but not applied, and "A" is asked for; the texts match, but isEmpty() false
    // equals Filtered() false, so the cursor is re-opened with filtering on.
    if (!FChanged)
        return;
    const bool wasOpen = FCursor.Active();
    FCursor.Close();
    FCursor.SetFilter(AFilter);
    FCursor.SetFiltered(!AFilter.isEmpty());
    if (wasOpen)
        FCursor.Open();
}

TCursorFiltered::~TCursorFiltered() noexcept(false)
{
    if (!FChanged)
        return;
    Undo([this] {
        const bool wasOpen = FCursor.Active();
        FCursor.Close();
        FCursor.SetFilter(FFilter);
        FCursor.SetFiltered(FFiltered);
        if (wasOpen)
            FCursor.Open();
    });
}

TCursorOpened::TCursorOpened(TTableCursor &ACursor) : FCursor(ACursor), FWasOpen(ACursor.Active())
{
    FCursor.Open();
}

TCursorOpened::~TCursorOpened() noexcept(false)
{
    if (!FWasOpen)
        Undo([this] { FCursor.Close(); });
}

namespace {
bool Editing(const TTableCursor &ACursor)
{
    return ACursor.State() == TDataSetState::Edit || ACursor.State() == TDataSetState::Insert;
}
} // namespace

TPostOrCancel::TPostOrCancel(TTableCursor &ACursor) : FCursor(ACursor), FWasEditing(Editing(ACursor)) {}

TPostOrCancel::~TPostOrCancel()
{
    // A row posted in the scope takes the cursor out of Edit and Insert, so only an unposted
    // change started here is cancelled.
    if (!FWasEditing && Editing(FCursor))
        FCursor.Cancel();
}
