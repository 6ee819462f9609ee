#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

// Reads one translation table: a flat JSON object whose values are all strings. Fails on anything
// else (malformed JSON, a text that is not a string, a key listed twice) and says why in `error`.
// The build reads the tables with it when it compiles them into the library, so a table that
// would not load never ships.
std::optional<QHash<QString, QString>> parseTranslationTable(const QByteArray &json, QString *error = nullptr);
