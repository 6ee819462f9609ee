/*
 * Keeps two files in one folder: a JSON note saying nobody is stored under a service's entry, and
 * a count file whose size in bytes is the number of marked writes. The note counts only while its
 * service, entry and recorded count match the present ones, so a mark that grows the count voids
 * every older note. With an empty folder nothing is written and saysNobody() answers false.
 */
#include "stored_user_note.h"

#include <nlohmann/json.hpp>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

using json = nlohmann::json;

namespace {

// Far more than a note needs; anything longer is not one.
constexpr qint64 kLongestNote = 4096;

} // namespace

StoredUserNote::StoredUserNote(QString folder, QString service, QString entry)
    : m_folder(std::move(folder)), m_service(std::move(service)), m_entry(std::move(entry))
{
}

QString StoredUserNote::notePath() const { return QDir(m_folder).filePath(QStringLiteral("stored-user.json")); }

QString StoredUserNote::writesPath() const { return QDir(m_folder).filePath(QStringLiteral("stored-user.writes")); }

// The count is the file's size, so a missing count file reads as 0 and each appended byte adds
// one.
qint64 StoredUserNote::writes() const { return m_folder.isEmpty() ? 0 : QFileInfo(writesPath()).size(); }

bool StoredUserNote::saysNobody() const
{
    if (m_folder.isEmpty())
        return false;
    QFile file(notePath());
    if (!file.open(QIODevice::ReadOnly) || file.size() > kLongestNote)
        return false;
    const QByteArray bytes = file.readAll();
    const json note = json::parse(bytes.begin(), bytes.end(), nullptr, false);
    if (!note.is_object())
        return false;
    const auto is = [&note](const char *key, const QString &expected) {
        const auto it = note.find(key);
        return it != note.end() && it->is_string() && QString::fromStdString(it->get<std::string>()) == expected;
    };
    const auto counted = note.find("writes");
    return is("service", m_service) && is("entry", m_entry) && is("stored", QStringLiteral("nobody"))
        && counted != note.end() && counted->is_number_integer() && counted->get<qint64>() == writes();
}

bool StoredUserNote::markWrite()
{
    if (m_folder.isEmpty())
        return true;
    QDir().mkpath(m_folder);
    QFile count(writesPath());
    const bool counted = count.open(QIODevice::WriteOnly | QIODevice::Append) && count.write("+", 1) == 1 && count.flush();
    count.close();
    // The note is void if it was removed or was already absent; either this or a grown count is
    // enough to stop a stale "nobody" from counting.
    const bool noNote = QFile::remove(notePath()) || !QFileInfo::exists(notePath());
    return counted || noNote;
}

void StoredUserNote::recordNobody(qint64 writesBefore)
{
    // A write marked since writesBefore was taken, for example 3 taken and 4 now, leaves the note
    // unwritten.
    if (m_folder.isEmpty() || writes() != writesBefore || !QDir().mkpath(m_folder))
        return;
    const json note = {{"service", m_service.toStdString()},
                       {"entry", m_entry.toStdString()},
                       {"stored", "nobody"},
                       {"writes", writesBefore}};
    // QSaveFile replaces the note only on commit, so a reader never meets half a note.
    QSaveFile file(notePath());
    if (!file.open(QIODevice::WriteOnly))
        return;
    file.write(QByteArray::fromStdString(note.dump()));
    file.commit();
}
