#include "features/login/views/login_screen.h"

#include "app_routes.h"
#include "core/providers/auth/login_state_provider.h"
#include "core/providers/screen_watch.h"
#include "core/services/auth/auth_service.h"
#include "core/widgets/custom_snackbar.h"
#include "features/login/controllers/login_controller.h"
#include "features/login/models/phone_country.h"
#include "features/login/widgets/custom_input_code.h"
#include "features/login/widgets/custom_login_button.h"
#include "features/login/widgets/horizontal_logo.h"
#include "features/login/widgets/phone_field.h"
#include "features/login/widgets/verify_auth_button.h"
#include "utils/color_constant.h"
#include "utils/size_utils.h"
#include "widget/asset_image.h"
#include "widget/custom_icon.h"
#include "widget/custom_text.h"
#include "widget/icon_cache.h"
#include "widget/kit_context.h"

#include <tk/shell/shell.h>
#include <tk/views/layout.h>
#include <tk/views/pressable.h>

#include <QApplication>
#include <QCoro/QCoroTask>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace {

constexpr int kFormColumnWidth = 427; // a third of the window
constexpr int kTitleWidth = 380;
constexpr int kSecurityTextWidth = 413; // 1280 / 3.1
constexpr int kCodeInset = 6;
constexpr int kGapBelowLogo = 24;
constexpr int kGapBelowTitle = 16;
constexpr int kGapBelowBackMark = 12;
constexpr int kGapBelowSecurityText = 24;
constexpr double kBackMarkSize = 25;
constexpr int kQrSide = 220;
constexpr double kQrRadius = 12;
constexpr QSizeF kQrLogoBox{70, 70};
constexpr int kQrLogoInset = 75;
constexpr int kGapBelowQr = 36;
constexpr int kGapBetweenBadges = 18;
constexpr double kBadgeHeight = 50;
constexpr double kIosBadgeSide = 50;

const QString kInterceptorLogout = QStringLiteral("interceptorLogout");
const QString kTryAgainKey = QStringLiteral("info.error-try-again.text");

// The picture of the bundle at `asset`, in a rounded box of its own size.
class RoundedImage : public QWidget {
public:
    RoundedImage(const QString &asset, int side, double radius) : _asset(asset), _radius(radius)
    {
        setObjectName(asset);
        setFixedSize(side, side);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const QPixmap picture = IconCache::image(AssetImage::resourcePath(_asset), size(), devicePixelRatioF());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), _radius, _radius);
        painter.setClipPath(clip);
        painter.drawPixmap(QPointF(0, 0), picture);
    }

private:
    QString _asset;
    double _radius;
};

// A store badge: a raster image drawn `width` × 50, or a vector image fitted into a square box.
// Its object name is the asset's path.
class StoreBadge : public QWidget {
public:
    StoreBadge() { setAttribute(Qt::WA_TranslucentBackground); }

    void setRaster(const QString &asset, QSizeF size)
    {
        setObjectName(asset);
        _vector.reset();
        _raster = QPixmap::fromImage(AssetImage::readPng(asset));
        _size = size;
        setFixedSize(QSizeF(std::ceil(size.width()), std::ceil(size.height())).toSize());
        update();
    }

    void setVector(const QString &asset, double side)
    {
        setObjectName(asset);
        _raster = {};
        _vector = std::make_unique<AssetImage>(asset, QSizeF(side, side), this);
        setFixedSize(_vector->size());
        _vector->move(0, 0);
        _vector->show();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (_raster.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(QRectF(QPointF(0, 0), _size), _raster, QRectF(_raster.rect()));
    }

private:
    QPixmap _raster;
    QSizeF _size;
    std::unique_ptr<AssetImage> _vector;
};

// The gold left chevron of the code step: a tap, Enter or Space goes back.
class BackMark : public tk::Pressable {
public:
    explicit BackMark(std::function<void()> action) : _action(std::move(action))
    {
        setObjectName(QStringLiteral("back"));
        setCursor(Qt::PointingHandCursor);
        setLayout(tk::center(new CustomIcon(QStringLiteral("chevron-left-solid"), kBackMarkSize,
                                            ColorConstant::goldQuorvin())));
        setFixedSize(int(kBackMarkSize), int(kBackMarkSize));
        connect(this, &tk::Pressable::clicked, this, [this] { _action(); });
    }

private:
    std::function<void()> _action;
};

// A widget of a fixed width holding `item` at its leading edge.
QWidget *leadingRow(int width, QWidget *item)
{
    auto *row = new QWidget;
    row->setFixedWidth(width);
    row->setLayout(tk::row({item, tk::stretch()}));
    return row;
}

// The sign-out after a refused request. The screen stays as it is; only an event that could not
// be paused on the back end is told of.
QCoro::Task<> signOutAfterRefusal(std::shared_ptr<AuthService> service, QPointer<QWidget> screen)
{
    if (!service)
        co_return;
    SignOutReport report;
    try {
        report = co_await service->logout();
    } catch (const std::exception &) {
        co_return; // the session has ended all the same; the member signs in again from here
    }
    if (report.eventLeftOnline && screen)
        CustomSnackBar::showError(screen, kit::translate(screen, kTryAgainKey));
}

} // namespace

LoginScreen::LoginScreen(QWidget *parent)
    : QWidget(parent), _code(new QLineEdit(this)), _phoneStep(new QWidget), _codeStepPage(new QWidget),
      _title(new CustomText({})), _phoneField(new PhoneField(QString::fromLatin1(PhoneCountries::kInitialRegion))),
      _loginButton(new CustomLoginButton(true, [this] { _login(); })), _backMark(new BackMark([this] { _back(); })),
      _securityText(new CustomText({})), _codeInput(new CustomInputCode(_code)),
      _verifyButton(new VerifyAuthButton(true, [this] { _confirm(); })), _androidBadge(new StoreBadge),
      _iosBadge(new StoreBadge)
{
    setObjectName(AppRoutesOfficial::loginScreen);
    setFixedSize(::size().toSize());

    // The route's argument: none, or a map of text to boolean.
    const QVariant argument = tk::Shell::routeArgument(this);
    if (argument.typeId() == QMetaType::QVariantMap || argument.typeId() == QMetaType::QVariantHash)
        _arguments = argument.toMap();

    // The code text lives here, never shown: the cells draw it.
    _code->hide();
    _code->setObjectName(QStringLiteral("code-text"));
    _codeInput->setObjectName(QStringLiteral("security-code"));
    _title->setFixedWidth(kTitleWidth);
    _title->setStyle(kit::theme(this).textTheme.titleMedium);
    _securityText->setFixedWidth(kSecurityTextWidth);

    // The phone step: logo, title, phone field, the first button.
    _phoneStep->setLayout(tk::column({
        new HorizontalLogo,
        tk::gap(kGapBelowLogo),
        tk::centered(_title),
        tk::gap(kGapBelowTitle),
        tk::centered(_phoneField),
        tk::centered(_loginButton),
    }));
    // The code step: back mark, notice, the six cells, the confirm button.
    _codeStepPage->setLayout(tk::column({
        tk::centered(leadingRow(kSecurityTextWidth, _backMark)),
        tk::gap(kGapBelowBackMark),
        tk::centered(_securityText),
        tk::gap(kGapBelowSecurityText),
        tk::row({tk::gap(kCodeInset), tk::expanded(_codeInput), tk::gap(kCodeInset)}),
        tk::centered(_verifyButton),
    }));
    _codeStepPage->hide();

    auto *form = new QWidget;
    form->setFixedWidth(kFormColumnWidth);
    form->setLayout(tk::column({tk::stretch(), _phoneStep, _codeStepPage, tk::stretch()}));

    auto *qr = new QWidget;
    qr->setFixedSize(kQrSide, kQrSide);
    qr->setLayout(tk::stack({
        new RoundedImage(kQrCode, kQrSide, kQrRadius),
        tk::layer(new AssetImage(kQrLogo, kQrLogoBox), {.left = {}, .top = kQrLogoInset, .right = kQrLogoInset, .bottom = {}}),
    }));
    auto *download = new QWidget;
    download->setLayout(tk::column({
        tk::stretch(),
        tk::centered(qr),
        tk::gap(kGapBelowQr),
        tk::centered(tk::row({_androidBadge, tk::gap(kGapBetweenBadges), _iosBadge})),
        tk::stretch(),
    }));

    // Two columns placed evenly across the window.
    setLayout(tk::row({tk::stretch(), form, tk::stretch(), download, tk::stretch()}));

    // Keyboard: Tab follows the visual order; Enter presses the step's button when it may.
    setTabOrder(_phoneField->countrySelector(), _phoneField->numberInput());
    setTabOrder(_phoneField->numberInput(), _loginButton);
    setTabOrder(_backMark, _codeInput);
    setTabOrder(_codeInput, _verifyButton);
    connect(_phoneField, &PhoneField::submitted, this, [this] {
        if (!_loginButton->isDisabled())
            _login();
    });
    connect(_codeInput, &CustomInputCode::submitted, this, [this] {
        if (!_verifyButton->isDisabled())
            _confirm();
    });
    connect(_phoneField, &PhoneField::changed, this, [this] { _refreshButtons(); });
    connect(_code, &QLineEdit::textChanged, this, [this](const QString &text) {
        _codeComplete = text.size() == CustomInputCode::kLength;
        _refreshButtons();
    });
    kit::onThemeChanged(this, [this] { _title->setStyle(kit::theme(this).textTheme.titleMedium); });

    rebuild();
    watchScreen(this, _scope, [this] { _build(); });
}

LoginScreen::~LoginScreen() = default;

CustomBadge LoginScreen::badgeFor(const tk::Locale &locale)
{
    const BadgeStore store;
    const BadgeLocale wanted{locale.languageCode, locale.countryCode};
    for (const CustomBadge &badge : store.badges())
        if (badge.locale == wanted)
            return badge;
    const BadgeLocale english{QStringLiteral("en"), QStringLiteral("US")};
    for (const CustomBadge &badge : store.badges())
        if (badge.locale == english)
            return badge;
    return {};
}

QString LoginScreen::nationalNumber() const
{
    return _phoneField->nationalNumber();
}

QString LoginScreen::regionCode() const
{
    return _phoneField->regionCode();
}

void LoginScreen::rebuild()
{
    _title->setText(kit::translate(this, kTitleKey));
    _securityText->setText(kit::translate(this, kSecurityCodeKey));
}

void LoginScreen::_build()
{
    _signInRunning = _scope && _scope->watch(loginStateProvider) == LoginState::loading;
    _verifying = _scope && _scope->watch(verifyLoginStateProvider) == VerifyLoginState::loading;
    _refreshButtons();
}

void LoginScreen::_refreshButtons()
{
    _loginButton->setDisabledState(_verifying || _phoneField->nationalNumber().isEmpty());
    _verifyButton->setDisabledState(_signInRunning || !_codeComplete);
}

void LoginScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!_badge) {
        // The badges of the locale in force when the screen is first shown.
        const tk::Shell *shell = tk::Shell::of(this);
        _badge = badgeFor(shell ? shell->locale() : tk::Locale());
        auto *android = static_cast<StoreBadge *>(_androidBadge);
        if (_badge->isPng)
            android->setRaster(kAndroidBadges + _badge->androidBadge, {_badge->width, kBadgeHeight});
        else
            android->setVector(kAndroidBadges + _badge->androidBadge, _badge->width);
        static_cast<StoreBadge *>(_iosBadge)->setVector(kIosBadges + _badge->iosBadge, kIosBadgeSide);
    }
}

void LoginScreen::paintEvent(QPaintEvent *event)
{
    QWidget::paintEvent(event);
    if (!std::exchange(_firstFrame, false))
        return;
    // After this frame, on the next turn of the event loop.
    QMetaObject::invokeMethod(this, [this] { _afterFirstFrame(); }, Qt::QueuedConnection);
}

void LoginScreen::_afterFirstFrame()
{
    // Typing goes to the number at once (the shell has given the page the focus meanwhile).
    const tk::Shell *shell = tk::Shell::of(this);
    if (shell && shell->currentWidget() == this && !isAncestorOf(QApplication::focusWidget()))
        _focusStep();

    if (!_arguments)
        return;
    const QVariant logout = _arguments->value(kInterceptorLogout);
    if (logout.typeId() != QMetaType::Bool || !logout.toBool())
        return;
    if (tk::ProviderContainer *container = tk::ProviderScope::containerFor(this))
        signOutAfterRefusal(container->read(authenticationServiceProvider), QPointer<QWidget>(this));
}

void LoginScreen::_showStep(bool codeStep)
{
    _codeStep = codeStep;
    _phoneStep->setVisible(!codeStep);
    _codeStepPage->setVisible(codeStep);
    _focusStep();
}

void LoginScreen::_focusStep()
{
    (_codeStep ? static_cast<QWidget *>(_codeInput) : _phoneField->numberInput())->setFocus(Qt::OtherFocusReason);
}

void LoginScreen::_login()
{
    // The code typed before, if any, stays.
    _showStep(true);
}

void LoginScreen::_back()
{
    _code->clear();
    _showStep(false);
}

void LoginScreen::_confirm()
{
    tk::ProviderContainer *container = tk::ProviderScope::containerFor(this);
    if (!container)
        return;
    const QString prefix = QStringLiteral("+") + QString::number(PhoneCountries::callingCode(_phoneField->regionCode()));
    LoginController().loginUsingCode(QPointer<QWidget>(this), *container, prefix, _phoneField->nationalNumber(),
                                     _code->text().toUpper(), QPointer<QLineEdit>(_code));
    // The sign-in runs from here on: the confirm button is disabled now, not a turn of the loop
    // later, so that the second click of a double click sends nothing.
    if (_scope)
        _scope->rebuild();
}
