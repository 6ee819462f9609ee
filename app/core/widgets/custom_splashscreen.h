#pragma once

#include <tk/cancellation.h>

#include <QSizeF>
#include <QWidget>

#include <chrono>

// The first screen of every run, at the bottom of the route stack: the pulsing heart while it
// decides, once, after its first frame, where the console goes next. In order: the language of an
// earlier run is restored; the forced-update screen when an update is due; the login screen when
// nobody is signed in; otherwise the profile is loaded, and a suspended member is signed out to
// the readmission screen, a complete profile goes home (with the installation identifier created
// first if there is none), anything else is signed out to the login screen with an error message.
//
// A profile load that fails without the HTTP layer sending the member elsewhere (no connection,
// a time-out, a server error) leaves the member signed in: the screen stays, says so, and loads
// the profile again every 10 seconds until it succeeds or another route is on top. An answer that
// can never be read as a profile (a member of another kind, a body that is no profile) is not
// tried again: the member is signed out to the login screen with the error message, as for an
// incomplete profile.
class CustomSplashScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kRetryDelay{10000};
    static inline const QString kLogo = QStringLiteral("assets/svg/love-on.svg");
    static constexpr QSizeF kLogoBox{1280, 136.8};
    static inline const QString kLanguageKey = QStringLiteral("languageSelectionKey");

    explicit CustomSplashScreen(QWidget *parent = nullptr);
    ~CustomSplashScreen() override;

    // The decision has begun (it begins once, after the first frame).
    bool hasDecided() const { return _decisionStarted; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool _decisionStarted = false;
    tk::CancellationToken _cancel;
};
