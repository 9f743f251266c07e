#pragma once
#include "Connection.h"
#include "Cursor.h"
#include <QList>
#include <QVariant>
#include <exception>
#include <initializer_list>
#include <utility>

// Scope guards over the connection and its cursors. Each does something when made and undoes it
// when its scope ends, however it ends. A failure while undoing reaches the caller when the scope
// ended normally; while an error is already on its way, that error is the one reported and the
// failure is dropped. One-off clean-ups that cannot fail use qScopeGuard.

// The undoing rule above, for guards to share.
class TScopeUndo
{
protected:
    template <class F>
    void Undo(F AUndo)
    {
        if (std::uncaught_exceptions() > FUncaught) {
            try {
                AUndo();
            } catch (...) {
            }
        } else {
            AUndo();
        }
    }

private:
    int FUncaught = std::uncaught_exceptions();
};

// Runs AAction when the scope ends, by the rule above.
template <class F>
class TAtScopeEnd : private TScopeUndo
{
public:
    explicit TAtScopeEnd(F AAction) : FAction(std::move(AAction)) {}
    ~TAtScopeEnd() noexcept(false) { Undo(FAction); }
    TAtScopeEnd(const TAtScopeEnd &) = delete;
    TAtScopeEnd &operator=(const TAtScopeEnd &) = delete;

private:
    F FAction;
};

// Keeps a database transaction open for its lifetime and rolls it back unless committed. Inside an
// outer transaction it joins that one and leaves the outcome to the outer guard.
class TTransactionGuard
{
public:
    explicit TTransactionGuard(TConnection *AConnection);
    ~TTransactionGuard();
    TTransactionGuard(const TTransactionGuard &) = delete;
    TTransactionGuard &operator=(const TTransactionGuard &) = delete;
    void Commit();

private:
    TConnection *FConnection;
    bool FOwner = false;
    bool FDone = false;
};

// Holds the cursors' change notifications while a long walk moves them, so their grids refresh
// once, at the end.
class TControlsDisabled
{
public:
    TControlsDisabled(std::initializer_list<TTableCursor *> ACursors);
    ~TControlsDisabled();
    TControlsDisabled(const TControlsDisabled &) = delete;
    TControlsDisabled &operator=(const TControlsDisabled &) = delete;

private:
    QList<TTableCursor *> FCursors;
};

// Remembers the current row of an open, non-empty cursor by the value of AKeyField and moves back
// to that row at the end, if the cursor is open and still shows it.
class TCurrentRowKept : private TScopeUndo
{
public:
    TCurrentRowKept(TTableCursor &ACursor, const QString &AKeyField);
    ~TCurrentRowKept() noexcept(false);
    TCurrentRowKept(const TCurrentRowKept &) = delete;
    TCurrentRowKept &operator=(const TCurrentRowKept &) = delete;

private:
    TTableCursor &FCursor;
    QString FKeyField;
    QVariant FKey;
};

// Filters a cursor by AFilter (empty: no filter) for a while, re-opening it, and puts its own
// filter back at the end, re-opening it again. Nothing is re-opened when the filter is the same.
class TCursorFiltered : private TScopeUndo
{
public:
    TCursorFiltered(TTableCursor &ACursor, const QString &AFilter);
    ~TCursorFiltered() noexcept(false);
    TCursorFiltered(const TCursorFiltered &) = delete;
    TCursorFiltered &operator=(const TCursorFiltered &) = delete;

private:
    TTableCursor &FCursor;
    QString FFilter;
    bool FFiltered;
    bool FChanged;
};

// Opens a cursor for a look-up and closes it again at the end if it was closed before.
class TCursorOpened : private TScopeUndo
{
public:
    explicit TCursorOpened(TTableCursor &ACursor);
    ~TCursorOpened() noexcept(false);
    TCursorOpened(const TCursorOpened &) = delete;
    TCursorOpened &operator=(const TCursorOpened &) = delete;
    bool WasOpen() const { return FWasOpen; }

private:
    TTableCursor &FCursor;
    bool FWasOpen;
};

// A row edited or inserted in this scope is not left half-written: unless it was posted, it is
// cancelled at the end. A cursor already editing when the guard is made is left alone.
class TPostOrCancel
{
public:
    explicit TPostOrCancel(TTableCursor &ACursor);
    ~TPostOrCancel();
    TPostOrCancel(const TPostOrCancel &) = delete;
    TPostOrCancel &operator=(const TPostOrCancel &) = delete;

private:
    TTableCursor &FCursor;
    bool FWasEditing;
};
