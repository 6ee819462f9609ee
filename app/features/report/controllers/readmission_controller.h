#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QTextDocument>
#include <QPointer>
#include <QWidget>

namespace tk {
class ProviderContainer;
}

// The readmission screen's send: a suspended staff member asks to be readmitted.
class ReadmissionController {
public:
    // After a success the comment is cleared.
    QCoro::Task<> sendReadmissionReport(tk::ProviderContainer &ref, QPointer<QWidget> context,
                                        QPointer<QTextDocument> commentController);
};
