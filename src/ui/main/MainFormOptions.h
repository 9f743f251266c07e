#pragma once

class TFormKivoPorfolioMain;
class TFormOptions;

// Creates the program's options dialog, owned by the main window and reading and changing the
// window's local currency.
TFormOptions *CreateFormOptions(TFormKivoPorfolioMain &AForm);
