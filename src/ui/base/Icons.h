#pragma once
#include <QIcon>
#include <QString>

// An image of the program's one icon set (resources/icons/AName.svg), sharp at any scale.
QIcon BundledIcon(const QString &AName);
