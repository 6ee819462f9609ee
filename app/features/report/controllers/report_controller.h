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

// The report page's send: the support request with the typed e-mail, reason and comment.
class ReportController {
public:
    // After a success the comment and the reason are cleared; the e-mail stays.
    QCoro::Task<> sendReport(tk::ProviderContainer &ref, QPointer<QWidget> context, QPointer<QTextDocument> commentController,
                             QPointer<QTextDocument> objectController, QPointer<QTextDocument> emailController);
};
