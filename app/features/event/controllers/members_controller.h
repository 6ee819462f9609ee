#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QPointer>
#include <QWidget>

namespace tk {
class ProviderContainer;
}

// Suspension and readmission of an event's member, started by the members panel once the user
// has confirmed. Each tells its outcome by a floating message; a success refetches the member list.
// `ref` is used again after the request only while its container lives; when the container is
// gone by then, the action ends without message or refetch.
class MembersController {
public:
    static QCoro::Task<> banMember(QPointer<QWidget> context, tk::ProviderContainer &ref, qint64 eventId, qint64 userId);
    static QCoro::Task<> revokeBanMember(QPointer<QWidget> context, tk::ProviderContainer &ref, qint64 eventId,
                                         qint64 userId);
};
