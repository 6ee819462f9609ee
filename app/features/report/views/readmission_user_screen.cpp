/*
 * Builds the page a suspended member sees: logo, title, explanation, a comment field, the send
 * button and an exit link, in a scrolling column. Only the comment document's contentsChanged
 * enables or disables sending. A SendButtonArea combines that flag with readmissionStateProvider's
 * loading value to decide whether the button has a handler, and its send callback starts
 * sendReadmission with the screen and the document. rebuild fills every translated text and runs
 * once from the constructor, after the layout exists.
 */
#include "features/report/views/readmission_user_screen.h"

#include "app_routes.h"
#include "features/report/controllers/readmission_controller.h"
#include "features/report/providers/readmission_state_provider.h"
#include "features/report/widgets/custom_report_button.h"
#include "features/report/widgets/scrolling_form.h"
#include "features/report/widgets/send_button_area.h"
#include "utils/color_constant.h"
#include "widget/asset_image.h"
#include "widget/custom_description_form_field.h"
#include "widget/custom_link.h"
#include "widget/custom_text.h"
#include "widget/kit_context.h"

#include <tk/shell/shell.h>
#include <tk/state.h>
#include <tk/views/layout.h>

#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTextDocument>

namespace {

constexpr int kInset = 32;
constexpr int kGapAtBottom = 32;
constexpr QSizeF kLogoBox{150, 150};
constexpr int kGapBelowLogo = 44;
constexpr int kGapAboveText = 22;
constexpr int kTextInset = 200;
constexpr int kGapBelowText = 44;
constexpr int kGapAboveButton = 22;
constexpr int kGapAboveExit = 18;
constexpr double kExitSize = 16;

// One readmission request; the controller is made for this send alone.
QCoro::Task<> sendReadmission(tk::ProviderContainer *ref, QPointer<QWidget> context, QPointer<QTextDocument> comment)
{
    // As a local of the coroutine, the controller stays alive across the co_await until the
    // request ends. The screen and the document arrive as QPointers, which turn null if either is
    // destroyed meanwhile.
    ReadmissionController controller;
    co_await controller.sendReadmissionReport(*ref, context, comment);
}

} // namespace

ReadmissionUserScreen::ReadmissionUserScreen(QWidget *parent)
    : QWidget(parent), _logo(new AssetImage(kLogo, kLogoBox)),
      _title(new CustomText({}, Qt::AlignCenter, kit::theme(this).textTheme.titleMedium)),
      _text(new CustomText({}, Qt::AlignLeading)),
      _comment(new CustomDescriptionFormField(nullptr, kit::translate(this, kCommentKey), formFieldWidth(),
                                              false, kCommentLimit)),
      _sendButton(new CustomReportButton(true, nullptr)),
      _exitLink(new CustomLink([this] { _exit(); }, {},
                               tk::TextStyle{ColorConstant::goldQuorvin(), kExitSize, 400, QStringLiteral("Lato")})),
      _commentController(_comment->controller())
{
    setObjectName(AppRoutesOfficial::readmissionUserScreen);
    _comment->editor()->setObjectName(kCommentKey);
    _exitLink->setObjectName(kExitKey);

    QScrollArea *form = scrollingForm(tk::column({
        tk::stretch(),
        tk::gap(kGapAboveText),
        tk::row({tk::gap(kTextInset), tk::expanded(_text), tk::gap(kTextInset)}),
        tk::gap(kGapBelowText),
        tk::centered(_comment),
        tk::gap(kGapAboveButton),
        tk::centered(_sendButton),
        tk::gap(kGapAboveExit),
        tk::centered(_exitLink),
        tk::stretch(),
    }));
    // Only the comment is typed in, so only its caret is followed as the field grows.
    followCaret(form, _comment->editor());
    auto *page = tk::column({
        tk::centered(_logo),
        tk::gap(kGapBelowLogo),
        _title,
        tk::expanded(form),
        tk::gap(kGapAtBottom),
    });
    page->setContentsMargins(kInset, kInset, kInset, kInset);
    setLayout(page);
    // Tab goes from the comment to the send button to the exit link.
    setTabOrder(_comment->editor(), _sendButton);
    setTabOrder(_sendButton, _exitLink);

    rebuild();
    kit::onThemeChanged(this, [this] { _title->setStyle(kit::theme(this).textTheme.titleMedium); });
    // While readmissionStateProvider is loading, the area leaves the button without a handler. The
    // task returned by sendReadmission is not awaited.
    _sendArea = std::make_unique<SendButtonArea>(
        _sendButton,
        [](tk::WatchScope &scope) { return scope.watch(readmissionStateProvider) == ReadmissionState::loading; },
        [this](tk::ProviderContainer &ref) { sendReadmission(&ref, this, _commentController); });
    // Typing a first letter makes the document non-empty, so _hasComment turns true and the area
    // is enabled; deleting that letter disables it again.
    connect(_commentController, &QTextDocument::contentsChanged, this, [this] {
        _hasComment = !_commentController->isEmpty();
        _sendArea->setDisabled(!_hasComment);
    });
}

ReadmissionUserScreen::~ReadmissionUserScreen() = default;

void ReadmissionUserScreen::_exit()
{
    // Without a shell above this widget the link does nothing; otherwise the login route is pushed
    // with interceptorLogout set.
    if (tk::Shell *shell = tk::Shell::of(this))
        shell->pushNamed(AppRoutesOfficial::loginScreen, QVariantMap{{QStringLiteral("interceptorLogout"), true}});
}

void ReadmissionUserScreen::rebuild()
{
    _title->setText(kit::translate(this, kTitleKey));
    // The two paragraphs are separated by a blank line.
    _text->setText(kit::translate(this, kTextKey) + QStringLiteral("\n\n") + kit::translate(this, kTextMoreKey));
    _comment->editor()->setPlaceholderText(kit::translate(this, kCommentKey));
    _exitLink->setText(kit::translate(this, kExitKey));
}
