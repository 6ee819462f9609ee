#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace screenshots {

// The themes named by a --themes value: "light", "dark" or "both" (light and dark), or a
// comma-separated list of them, in the order given and each once ("both,dark" is light, dark).
// None for a value that names another theme, or none at all.
std::optional<QStringList> themeList(const QString &value);

// What --themes says in the programs' help.
inline const QString kThemesHelp = QStringLiteral(
    "light, dark or both (light and dark, the default), comma-separated.");

} // namespace screenshots
