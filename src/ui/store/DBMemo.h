#pragma once
#include <QPlainTextEdit>

class TTableCursor;

// A memo bound to a text field of a cursor's current row: it shows the field, typing edits the row,
// and leaving the memo posts it.
class TDBMemo : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TDBMemo(QWidget *AParent = nullptr);
    void Bind(TTableCursor *ACursor, const QString &AFieldName);
    // Shows the field of the current row (not while the user is typing into it).
    void Load();

protected:
    void focusOutEvent(QFocusEvent *AEvent) override;

private:
    void Change();

    TTableCursor *FCursor = nullptr;
    QString FFieldName;
    bool FLoading = false;
};
