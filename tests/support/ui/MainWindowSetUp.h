#pragma once
#include "ui/main/MainForm.h"
#include <QString>
#include <memory>

class TFakeHttpServer;
class TTestDatabase;

// The main window on AModule, put together as the program's composition root puts it: the
// accounting rules convert currencies with its positions' quote book and one-off dialogs belong
// to it. The options dialog is left to the test (CreateFormOptions), as its questions need answers.
std::unique_ptr<TFormKivoPorfolioMain> NewMainWindow(TDataModulePortfolo &AModule);

// Settings under which a main window starts without reaching outside: the rate service is ARates
// (answering for GBP), the index and quote pages are ANowhere (where nothing listens), and the
// local currency is GBP.
void UseStandInServices(TTestDatabase &ADb, TFakeHttpServer &ARates, const QString &ANowhere);
