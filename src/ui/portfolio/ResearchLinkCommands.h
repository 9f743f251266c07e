#pragma once
#include <QObject>

class QAction;
class QTableView;
class TFormAddURL;
class TTableCursor;

// The research-link commands of one links cursor (add, edit, delete, open, copy), for the symbol of
// the current row of the cursor the links follow: a position or a watch item.
class TResearchLinkCommands : public QObject
{
    Q_OBJECT
public:
    TResearchLinkCommands(TTableCursor *ASubject, TTableCursor *ALinks, TFormAddURL *ADialog, QObject *AParent = nullptr);

    // Connects the commands (ACopy may be null) and a double-click on AGrid (may be null), which opens.
    void Bind(QAction *AAdd, QAction *AEdit, QAction *ADelete, QAction *AOpen, QAction *ACopy = nullptr, QTableView *AGrid = nullptr);

    void AddExecute();
    void EditExecute();
    void DeleteExecute();
    // Web addresses open in the browser, local files with the desktop's handler; others are refused.
    void OpenExecute();
    void CopyExecute();

signals:
    // A link was added, changed or deleted.
    void LinksChanged();

private:
    bool HasSubject() const;
    bool HasLink() const;
    QString SubjectText(const char *AField) const;
    QString LinkText(const char *AField) const;

    TTableCursor *FSubject;
    TTableCursor *FLinks;
    TFormAddURL *FDialog;
};
