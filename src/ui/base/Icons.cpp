#include "Icons.h"

QIcon BundledIcon(const QString &AName)
{
    // The images live in the UI library; a static library needs its resources pulled in.
    Q_INIT_RESOURCE(resources);
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(AName));
}
