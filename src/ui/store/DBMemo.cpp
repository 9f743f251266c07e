#include "DBMemo.h"
#include "store/Cursor.h"
#include "base/ErrorReport.h"

TDBMemo::TDBMemo(QWidget *AParent) : QPlainTextEdit(AParent)
{
    connect(this, &QPlainTextEdit::textChanged, this, &TDBMemo::Change);
}

void TDBMemo::Bind(TTableCursor *ACursor, const QString &AFieldName)
{
    if (FCursor)
        disconnect(FCursor, nullptr, this, nullptr);
    FCursor = ACursor;
    FFieldName = AFieldName;
    connect(FCursor, &TTableCursor::DataChanged, this, &TDBMemo::Load);
    Load();
}

void TDBMemo::Load()
{
    if (!FCursor || FCursor->ControlsDisabled())
        return;
    if (FCursor->State() != TDataSetState::Browse && hasFocus())
        return;
    const bool hasRow = FCursor->Active() && !FCursor->IsEmpty();
    setReadOnly(!hasRow);
    const QString text = hasRow ? FCursor->FieldByName(FFieldName).AsString() : QString();
    if (toPlainText() == text)
        return;
    FLoading = true;
    setPlainText(text);
    FLoading = false;
}

void TDBMemo::Change()
{
    if (FLoading || !FCursor)
        return;
    RunCommand([this] {
        if (!FCursor->Active() || FCursor->IsEmpty())
            return;
        if (FCursor->State() == TDataSetState::Browse)
            FCursor->Edit();
        FCursor->FieldByName(FFieldName).SetAsString(toPlainText());
    });
}

void TDBMemo::focusOutEvent(QFocusEvent *AEvent)
{
    QPlainTextEdit::focusOutEvent(AEvent);
    if (FCursor && FCursor->Active())
        RunCommand([this] { FCursor->CheckBrowseMode(); });
}
