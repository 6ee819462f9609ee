#pragma once

#include "core/services/storage/storage_service.h"

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

// The store on one box kept as an SQLite database in the store's home (the application's
// documents folder). Box names are kept in lower case, so "QuorvinBox" lives in quorvinbox.db.
// The database runs in WAL mode with synchronous commits: once set() or remove() has completed
// the change survives a crash of the process, and a crash during a write leaves the previous
// value. A file that is not a database, or is damaged, fails init() and is left untouched.
//
// The disk is never touched on the UI thread. The box's one writer thread (BoxWriter) opens the
// file, reads it once, and then runs every write in the order given, one transaction each. get()
// and has() answer from the values held in memory, which show every change at once: a set() is
// visible to get() as soon as it was called. Maps are held as their stored text and decoded by
// each get(), so a box full of recorded answers costs little memory and opens without decoding
// them (the opening still checks that each one would decode, and fails on a damaged one). A write that fails fails only its own caller's task,
// and its key then shows again what the disk holds.
class KeyValueStorageService : public StorageService {
public:
    static constexpr const char *kBoxName = "QuorvinBox";

    // Decides, when the box is opened, which maps can never be of use again, from their stored
    // text before it is decoded (so those are never decoded): they are not among the store's
    // values when init() completes, and leave the file right after (init() does not wait for that
    // commit; a failure leaves them for the next start to drop). It runs on the box's writer
    // thread, so it must use nothing that the UI thread changes: take what it needs, such as the
    // current time, when it is made.
    using ExpiredEntry = std::function<bool(const QString &key, std::string_view storedMap)>;

    // `home`: the folder that holds the box file. Without one, init() fails.
    explicit KeyValueStorageService(QString home = {}, ExpiredEntry expired = {});
    // Closes the box (see close()).
    ~KeyValueStorageService() override;
    KeyValueStorageService(const KeyValueStorageService &) = delete;
    KeyValueStorageService &operator=(const KeyValueStorageService &) = delete;

    QCoro::Task<> init() override;
    nlohmann::json get(const QString &key) const override;
    bool has(const QString &key) const override;
    QCoro::Task<> set(QString key, nlohmann::json value) override;
    // Takes the text as it is, shared rather than copied: the UI thread neither decodes nor
    // converts it. The writer thread checks that it is one JSON object before writing it; one that
    // is not fails the write, and get() of the key answers what the disk holds again (until then
    // it fails as decoding the text does).
    QCoro::Task<> setMapText(QString key, QByteArray text) override;
    QCoro::Task<> remove(QString key) override;

    // Opens the box "QuorvinBox" and keeps it in `box`. Called by init().
    QCoro::Task<> openBox();

    // Writes everything that was asked for, then ends the writer thread; blocks until then. The
    // tasks of those writes then complete before it returns, so that none is left waiting for a
    // turn of the event loop that may never come (a write that nobody waits for would keep the
    // store alive); an init() still under way fails. Afterwards get() and has() still answer, and
    // set() and remove() fail. Called once the application's engine goes away, so that no write
    // that was asked for is lost at exit.
    void close();

    bool isOpen() const;
    // Where the file of a box of this name lives.
    QString boxPath(const QString &boxName = QString::fromLatin1(kBoxName)) const;

private:
    struct Box;
    QString _home;
    ExpiredEntry _expired;
    std::shared_ptr<Box> box;
    // Boxes of init() calls still reading their file, which close() closes too.
    std::vector<std::weak_ptr<Box>> _opening;
    // Expires with the store: an init() still waiting for the writer then gives up.
    std::shared_ptr<int> _alive = std::make_shared<int>();

    Box &openedBox() const;
    Box &writableBox() const;
};
