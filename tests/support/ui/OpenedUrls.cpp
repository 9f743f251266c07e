/*
 * Routes http, https and file addresses to this object's Open slot while it lives, and removes
 * those handlers on destruction.
 */
#include "OpenedUrls.h"
#include <QDesktopServices>

namespace {
const char *const KSchemes[] = { "http", "https", "file" };
}

TOpenedUrls::TOpenedUrls()
{
    for (const char *scheme : KSchemes)
        QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "Open");
}

TOpenedUrls::~TOpenedUrls()
{
    for (const char *scheme : KSchemes)
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
}
