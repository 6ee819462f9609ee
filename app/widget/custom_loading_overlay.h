#pragma once

#include <tk/shell/rebuildable.h>

#include <QWidget>

class AssetImage;
class CustomText;

// What the window shows while an event is put online: the heart logo beating once a second over
// the translated "starting" text, white, on a transparent background (the shell's overlay puts a
// black backdrop behind it).
class CustomLoadingOverlay : public QWidget, public tk::Rebuildable {
    Q_OBJECT
public:
    static inline const QString kTextKey = QStringLiteral("contacts.text-start-quorvin-network");
    static inline const QString kLogo = QStringLiteral("assets/svg/love-on.svg");

    explicit CustomLoadingOverlay(QWidget *parent = nullptr);

    // The beating logo (its tk::HeartBeat is its graphics effect).
    AssetImage *logo() const { return m_logo; }
    QString text() const;
    void rebuild() override;

private:
    AssetImage *m_logo;
    CustomText *m_text;
};
