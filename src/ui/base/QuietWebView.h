#pragma once
#include <QString>

class QWebEngineView;
class QWidget;

// A web view named AName whose page keeps script errors and console messages to itself: the user
// never sees them.
QWebEngineView *MakeQuietWebView(const QString &AName, QWidget *AParent);
