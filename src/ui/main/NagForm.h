#pragma once
#include <QDialog>

class QPushButton;

// The occasional donation reminder: a picture and two buttons. "Donate :-)" ends with 1,
// "Not now :-(" (and the cancel key) with 2.
class TFormNag : public QDialog
{
    Q_OBJECT
public:
    explicit TFormNag(QWidget *AParent = nullptr);

    QPushButton *ButtonDonate;
    QPushButton *ButtonNotNow;

protected:
    void reject() override { done(2); }
};
