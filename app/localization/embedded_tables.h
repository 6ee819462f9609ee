#pragma once

#include <QtGlobal>

#include <string_view>

// The translation tables as the build compiles them into the library (from the JSON file of each
// folder here, read and checked at build time). Every text is a run of UTF-16 code units in one
// shared pool, so a table is made without decoding or copying a single text.
namespace embedded_tables {

struct Run {
    quint32 offset; // in code units, into pool()
    quint32 length;
};

struct Entry {
    Run key;
    Run text;
};

struct Table {
    const Entry *entries;
    qsizetype count;
};

const char16_t *pool();
// The table of one folder ("en_us", "it", …), or null when the build has none of that name.
const Table *find(std::string_view folder);

} // namespace embedded_tables
