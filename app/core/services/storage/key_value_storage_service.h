#pragma once

#include "core/services/storage/storage_service.h"

#include <memory>

// The store on one box kept as an SQLite database in the store's home (the application's
// documents folder). Box names are kept in lower case, so "QuorvinBox" lives in quorvinbox.db.
// The database runs in WAL mode with synchronous commits: once set() or remove() has completed
// the change survives a crash of the process, and a crash during a write leaves the previous
// value. A file that is not a database, or is damaged, fails init() and is left untouched.
class KeyValueStorageService : public StorageService {
public:
    static constexpr const char *kBoxName = "QuorvinBox";

    // `home`: the folder that holds the box file. Without one, init() fails.
    explicit KeyValueStorageService(QString home = {});
    ~KeyValueStorageService() override;
    KeyValueStorageService(const KeyValueStorageService &) = delete;
    KeyValueStorageService &operator=(const KeyValueStorageService &) = delete;

    QCoro::Task<> init() override;
    nlohmann::json get(const QString &key) const override;
    bool has(const QString &key) const override;
    QCoro::Task<> set(QString key, nlohmann::json value) override;
    QCoro::Task<> remove(QString key) override;

    // Opens the box "QuorvinBox" and keeps it in `box`. Called by init().
    QCoro::Task<> openBox();

    bool isOpen() const { return box != nullptr; }
    // Where the file of a box of this name lives.
    QString boxPath(const QString &boxName = QString::fromLatin1(kBoxName)) const;

private:
    struct Box;
    QString _home;
    std::unique_ptr<Box> box;

    Box &openedBox() const;
};
