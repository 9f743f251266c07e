#pragma once
#include "ui/main/MainForm.h"
#include <memory>

// The main window on AModule, put together as the program's composition root puts it: the
// accounting rules convert currencies with its positions' quote book and one-off dialogs belong
// to it. The options dialog is left to the test (CreateFormOptions), as its questions need answers.
std::unique_ptr<TFormKivoPorfolioMain> NewMainWindow(TDataModulePortfolo &AModule);
