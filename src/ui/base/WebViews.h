#pragma once
#include <QString>

class QWebEngineView;
class QWidget;

// A web view whose pages keep their script errors to themselves: the user never sees them.
QWebEngineView *MakeWebView(const QString &AName, QWidget *AParent);
