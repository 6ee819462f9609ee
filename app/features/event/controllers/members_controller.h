#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QPointer>
#include <QWidget>

class EventMember;

namespace tk {
class ProviderContainer;
}

// What a tap on a member's row of the members panel leads to, once confirmed.
enum class MemberAction { none, suspend, readmit };

// Suspension and readmission of an event's member, started by the members panel once the user
// has confirmed. Each tells its outcome by a floating message; a success refetches the member list.
// `ref` is used again after the request only while its container lives; when the container is
// gone by then, the action ends without message or refetch.
class MembersController {
public:
    // A suspended member is readmitted, any other suspended; nothing while no event is listed
    // (`eventId` below 0).
    static MemberAction actionFor(const EventMember &member, qint64 eventId);
    // banMember for suspend, revokeBanMember for readmit; nothing for none.
    static QCoro::Task<> run(MemberAction action, QPointer<QWidget> context, tk::ProviderContainer &ref, qint64 eventId,
                             qint64 userId);
    static QCoro::Task<> banMember(QPointer<QWidget> context, tk::ProviderContainer &ref, qint64 eventId, qint64 userId);
    static QCoro::Task<> revokeBanMember(QPointer<QWidget> context, tk::ProviderContainer &ref, qint64 eventId,
                                         qint64 userId);
};
