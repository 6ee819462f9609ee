#pragma once

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace tk {
class ProviderContainer;
}

// The sign-in flow of the login screen: back end, authentication service, profile, home screen.
class LoginController {
public:
    // `context` is where messages and navigation happen; `codeController` is the code field,
    // cleared on most failures. The container must outlive the flow.
    QCoro::Task<> loginUsingCode(QPointer<QWidget> context, tk::ProviderContainer &ref, QString prefix,
                                 QString phoneNumber, QString code, QPointer<QLineEdit> codeController);
};
