// Compiles the translation tables into C++ for the application library.
//
//   qrv_embed_translations <output.cpp> <folder>=<table.json> [<folder>=<table.json> ...]
//
// Each table is read with the library's own reader, so a table that the application could not load
// fails the build with the reader's reason. Texts are written once into a shared pool of UTF-16
// code units (a key used by every table is stored once); each table becomes a list of (key, text)
// runs into that pool, its keys sorted so that the same tables always give the same file.
#include "localization/translation_table_reader.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Run {
    quint32 offset;
    quint32 length;
};

class Pool {
public:
    Run add(const QString &text)
    {
        std::u16string units(reinterpret_cast<const char16_t *>(text.utf16()), std::size_t(text.size()));
        const auto found = m_runs.find(units);
        if (found != m_runs.end())
            return found->second;
        const Run run{quint32(m_units.size()), quint32(units.size())};
        m_units.insert(m_units.end(), units.begin(), units.end());
        m_runs.emplace(std::move(units), run);
        return run;
    }
    const std::vector<char16_t> &units() const { return m_units; }

private:
    std::unordered_map<std::u16string, Run> m_runs;
    std::vector<char16_t> m_units;
};

struct Table {
    QString folder;
    std::vector<std::pair<Run, Run>> entries;
};

bool isFolderName(const QString &name)
{
    return !name.isEmpty()
        && std::all_of(name.cbegin(), name.cend(), [](QChar c) { return (c >= u'a' && c <= u'z') || c == u'_'; });
}

int fail(const QString &message)
{
    std::fprintf(stderr, "qrv_embed_translations: %s\n", qUtf8Printable(message));
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3)
        return fail(QStringLiteral("usage: qrv_embed_translations <output.cpp> <folder>=<table.json> ..."));

    Pool pool;
    std::vector<Table> tables;
    for (int i = 2; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        const qsizetype equals = argument.indexOf(u'=');
        const QString folder = argument.left(equals);
        const QString path = argument.mid(equals + 1);
        if (equals <= 0 || !isFolderName(folder))
            return fail(QStringLiteral("not <folder>=<table.json>: %1").arg(argument));
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return fail(QStringLiteral("%1: %2").arg(path, file.errorString()));
        QString error;
        const auto parsed = parseTranslationTable(file.readAll(), &error);
        if (!parsed)
            return fail(QStringLiteral("%1: %2").arg(path, error));
        QStringList keys = parsed->keys();
        keys.sort();
        Table table{folder, {}};
        for (const QString &key : std::as_const(keys)) {
            const Run keyRun = pool.add(key);
            table.entries.emplace_back(keyRun, pool.add(parsed->value(key)));
        }
        tables.push_back(std::move(table));
    }

    QByteArray out;
    out += "// Made by qrv_embed_translations from the translation tables. Do not edit.\n"
           "#include \"localization/embedded_tables.h\"\n\n"
           "namespace embedded_tables {\nnamespace {\n\n"
           "const char16_t kPool[] = {\n";
    int column = 0;
    for (const char16_t unit : pool.units()) {
        const QByteArray number = QByteArray::number(unsigned(unit)) + ',';
        if (column + number.size() > 100) {
            out += '\n';
            column = 0;
        }
        out += number;
        column += int(number.size());
    }
    out += "0};\n\n";
    for (const Table &table : tables) {
        if (table.entries.empty())
            continue;
        out += "const Entry k_" + table.folder.toLatin1() + "[] = {\n";
        for (const auto &[key, text] : table.entries)
            out += "    {{" + QByteArray::number(key.offset) + ", " + QByteArray::number(key.length) + "}, {"
                + QByteArray::number(text.offset) + ", " + QByteArray::number(text.length) + "}},\n";
        out += "};\n\n";
    }
    out += "} // namespace\n\nconst char16_t *pool() { return kPool; }\n\n"
           "const Table *find(std::string_view folder)\n{\n";
    for (const Table &table : tables) {
        const QByteArray name = table.folder.toLatin1();
        out += "    if (folder == \"" + name + "\") {\n        static const Table table{"
            + (table.entries.empty() ? QByteArray("nullptr") : "k_" + name) + ", "
            + QByteArray::number(qsizetype(table.entries.size())) + "};\n        return &table;\n    }\n";
    }
    out += "    return nullptr;\n}\n\n} // namespace embedded_tables\n";

    QSaveFile output(QString::fromLocal8Bit(argv[1]));
    if (!output.open(QIODevice::WriteOnly) || output.write(out) != out.size() || !output.commit())
        return fail(QStringLiteral("%1: %2").arg(QString::fromLocal8Bit(argv[1]), output.errorString()));
    return 0;
}
