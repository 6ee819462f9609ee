#pragma once

#include <tk/state.h>

#include <QWidget>

#include <memory>

class AssetImage;

// The product logo in one centred row: the heart, a gap of 4 and the word mark (white in the dark
// theme), each in a box of 120 × 120.
class HorizontalLogo : public QWidget {
    Q_OBJECT
public:
    static inline const QString kHeart = QStringLiteral("assets/svg/love-on.svg");
    static inline const QString kWordMark = QStringLiteral("assets/svg/logo-bar.svg");
    static inline const QString kWordMarkDark = QStringLiteral("assets/svg/logo-bar-white.svg");

    explicit HorizontalLogo(QWidget *parent = nullptr);
    ~HorizontalLogo() override;

private:
    void _build();

    AssetImage *_wordMark;
    std::unique_ptr<tk::WatchScope> _scope;
};
