#pragma once

#include <QString>

// Asks the browser to open `url` and returns at once; a failure shows nothing.
void launchWebPage(const QString &url);
