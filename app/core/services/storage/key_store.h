#pragma once

#include <QCoro/QCoroTask>
#include <QString>

// The platform key store, of which the session needs one operation.
class KeyStore {
public:
    virtual ~KeyStore() = default;
    // Deletes the entry `key`; completes when the key store has done so. A missing entry is no
    // error. Fails when the key store cannot be reached.
    virtual QCoro::Task<> deleteEntry(QString key) = 0;
};
